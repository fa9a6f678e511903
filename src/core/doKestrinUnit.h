// The copy engine: copies one file to one target path, as every caller makes it, the window's
// run and the command line alike: a new target by the system copy, an existing one, where the
// options or the user allow, by the block copy in place; a failure with its side in front of
// its reason. Plain functions; what a broken-off copy leaves for the next attempt goes in and
// out through its control (platform/keptcopy.h), never kept here.
#pragma once

#include "core/platform/copycontrol.h"
#include "core/runoptions.h"

#include <functional>
#include <string>

// Told, on the copying thread, how many bytes have reached the target so far and how large
// the source was when the copy began (0 when unknown). Only for showing progress: the copy
// never depends on it.
using CopyProgress = platform::ProgressFunction;

// Rewrites the target in place from its start in blocks, then cuts it to the copied length.
// The target keeps its identity (inode, permissions, links). A target that does not exist
// (any more) is made by the system copy instead. `control` takes the progress, may give up a
// new file (an existing one is always rewritten to its end) and learns a failure's side.
bool BlockCopyFile(const std::string& source, const std::string& target,
                   const copyrun::CopyOptions& options, platform::CopyControl& control);

// The system copy for a new target: the content goes into a new file that gets the target's
// name only when complete, never in place of a file that appeared under it meanwhile.
// Abandoned through `control` from another thread, it stops at its next piece of data, fails
// with platform::kCopyAbandoned and removes its unfinished file, so that nothing is left under
// the target's name or beside it. A piece already under way ends first: a source whose read
// stalls holds the copy until that read returns.
bool SystemCopyFile(const std::string& source, const std::string& target,
                    const copyrun::CopyOptions& options, platform::CopyControl& control);

// True when an entry of that path exists and is not a folder.
bool IsExistingFile(const std::string& path);

namespace doKestrinUnit {

enum class Outcome {
    Copied,
    Failed,
    TargetExists, // not copied: the target exists and may only be rewritten when allowed
};

struct Result {
    Outcome outcome = Outcome::Failed;
    std::string reason; // with its side ("source: ..."), when the copy failed
};

// The first half, which needs no one's leave: the existence test, then the system copy when the
// target is new. An existing target is left alone (TargetExists).
// `checked`, when given, hears the existence test's answer as soon as it is known (true: the
// target exists), on the copying thread.
Result copyIfNew(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control,
                 const std::function<void(bool exists)>& checked = nullptr);
// The second half, once an existing target may be rewritten: the block copy in place.
Result overwrite(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control);
// Both halves at once, for a caller with no question to ask between them: an existing target
// is rewritten when the options say so without asking, else left (TargetExists).
Result copyFile(const std::string& source, const std::string& target,
                const copyrun::RunOptions& options, platform::CopyControl& control);

} // namespace doKestrinUnit
