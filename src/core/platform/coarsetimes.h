// Whether a file's identity (file number, size, times) changes whenever its content does.
// Where it may not, a copy that goes on from what an earlier attempt kept must look at the
// content itself before it trusts the kept part.
#pragma once

#include "core/platform/files.h"

namespace platform {

// False where the file system keeps times in steps of seconds (FAT, exFAT: a rewrite within
// one step leaves every field the same), or where a client caches the times or makes up the
// file numbers (FUSE, network shares: a file replaced on the server keeps its old number and
// time for a while). False too when the system would not say what the file lies on.
bool identityTellsChanges(const File& file);

} // namespace platform
