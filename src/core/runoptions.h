// The choices a run makes besides its files, in one value: filled by a window from its check
// boxes (anew for every file, so that a box changed during a run counts from the next file on)
// and by the command line, which overwrites without asking and tries once.
#pragma once

namespace copyrun {

// What one file's copy is to do besides copying. Taken into the copy's job when the job is
// made, so that a copy begun ahead of its entry does what held when it began, and handed to
// every call of the engine.
struct CopyOptions {
    bool verifyAfterCopy = false; // "Verify after copy": the copy read back and compared
};

struct RunOptions {
    bool overwriteWithoutAsking = false; // "Overwrite Files (dont ask)"
    bool repeatUntilAllDone = false;     // "repeat until all done"
    CopyOptions copy;                    // for each file's copy
};

// What the command line's copy of one file does: an existing target is rewritten without a
// question, and there is no second attempt.
constexpr RunOptions kCommandLineOptions{true, false, CopyOptions{}};

} // namespace copyrun
