// Which side a failed copy failed on. "No such file or directory" alone does not tell
// whether the file to copy or the folder to copy into is missing; the reason shown for a
// file (its tooltip, the command line's console text) names the side.
#pragma once

#include <string>

namespace failureside {

extern const char* const kSource;       // "source: "
extern const char* const kTarget;       // "target: " (an existing file under the target's name)
extern const char* const kTargetFolder; // "target folder: "

// `failure` (LastCopyFailure() of a failed copy of `source` to `target`) with its side in
// front. A copy fails on the source's side when the source cannot be opened for reading (it
// is missing, not readable, not a regular file); with the source readable, the failure was
// the target's: the existing file under its name, or else the folder it goes into.
// Call it on the thread that copied, right after the failure: it opens the source again.
std::string reasonWithSide(const std::string& source, const std::string& target,
                           const std::string& failure);

} // namespace failureside
