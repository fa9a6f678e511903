// Which side a failed copy failed on. "No such file or directory" alone does not tell
// whether the file to copy or the folder to copy into is missing; the reason shown for a
// file (its tooltip, the command line's console text) names the side.
#pragma once

#include "core/platform/copycontrol.h"

#include <string>

namespace failureside {

extern const char* const kSource;       // "source: "
extern const char* const kTarget;       // "target: " (an existing file under the target's name)
extern const char* const kTargetFolder; // "target folder: "

// The reason of a failed copy with its side in front, as the copy recorded it where it failed.
std::string reasonWithSide(const platform::CopyFailure& failure);

} // namespace failureside
