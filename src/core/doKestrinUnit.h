// The copy engine: copies one file to one target path and answers whether the whole
// content arrived. Plain functions; nothing is kept between calls.
#pragma once

#include "core/platform/copycontrol.h"
#include "core/runoptions.h"

#include <cstdint>
#include <functional>
#include <string>

// Told, on the copying thread, how many bytes have reached the target so far and how large
// the source was when the copy began (0 when unknown). Only for showing progress: the copy
// never depends on it.
using CopyProgress = platform::ProgressFunction;

// Picks the copy by whether the target exists: the block copy over an existing target,
// the system copy for a new one.
bool CopyOneFile(const std::string& source, const std::string& target);

// Rewrites the target in place from its start in blocks, then cuts it to the copied length.
// The target keeps its identity (inode, permissions, links). A target that does not exist
// (any more) is made by the system copy instead. `control` takes the progress, may give up a
// new file (an existing one is always rewritten to its end) and learns a failure's side.
bool BlockCopyFile(const std::string& source, const std::string& target,
                   const copyrun::CopyOptions& options, platform::CopyControl& control);
bool BlockCopyFile(const std::string& source, const std::string& target,
                   const CopyProgress& progress = nullptr);

// The system copy for a new target: the content goes into a new file that gets the target's
// name only when complete, never in place of a file that appeared under it meanwhile.
// Abandoned through `control` from another thread, it stops at its next piece of data, fails
// with platform::kCopyAbandoned and removes its unfinished file, so that nothing is left under
// the target's name or beside it. A piece already under way ends first: a source whose read
// stalls holds the copy until that read returns.
bool SystemCopyFile(const std::string& source, const std::string& target,
                    const copyrun::CopyOptions& options, platform::CopyControl& control);
bool SystemCopyFile(const std::string& source, const std::string& target,
                    const CopyProgress& progress = nullptr);

// True when an entry of that path exists and is not a folder.
bool IsExistingFile(const std::string& path);

// Why the last copy on this thread failed, in words for the user ("No space left on device",
// "not a regular file", ...). Meaningful only right after a copy that returned false.
std::string LastCopyFailure();
