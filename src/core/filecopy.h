// One file's copy as every caller makes it, the window's run and the command line alike: a new
// target by the system copy, an existing one, where the options or the user allow, by the block
// copy in place; a failure with its side in front of its reason.
#pragma once

#include "core/platform/copycontrol.h"
#include "core/runoptions.h"

#include <functional>
#include <string>

namespace filecopy {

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

} // namespace filecopy
