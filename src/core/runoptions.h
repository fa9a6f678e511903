// The choices a copy makes besides its files, in one value: filled by a window from its check
// boxes (anew for every file, so that a box changed during a run counts from the next file on)
// and by the command line, which overwrites without asking and tries once.
#pragma once

namespace copyrun {

struct RunOptions {
    bool overwriteWithoutAsking = false; // "Overwrite Files (dont ask)"
    bool repeatUntilAllDone = false;     // "repeat until all done"
    bool verifyAfterCopy = false;        // "Verify after copy": each copy read back and compared
};

// What the command line's copy of one file does: an existing target is rewritten without a
// question, and there is no second attempt.
constexpr RunOptions kCommandLineOptions{true, false};

} // namespace copyrun
