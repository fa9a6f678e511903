// Runs a piece of a test in a forked child process: as an unprivileged user, with a limit on
// the size of the files it writes, or both. The child's rights and limits stay its own, so
// the test itself goes on with root's rights (CI runs as root) and without a limit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildOptions {
    // Run as the unprivileged user (kUnprivilegedId in unprivileged.h) when the test runs as
    // root, else as the current user. Root ignores file permission bits, so the child never
    // runs the body with root's rights: a permission case run so would prove nothing.
    bool unprivileged = false;
    // The most bytes a file may grow to in the child (RLIMIT_FSIZE), as on a disk that fills
    // up. SIGXFSZ does not end the child, as it does not end the program (which sets that
    // up at its start), so that a write past the limit fails with EFBIG as it would there.
    std::optional<std::uint64_t> fileSizeLimit;
    // Ends the child after this many seconds (SIGALRM), so that a body that hangs (a child
    // that talks to the X server over its parent's connection, say) fails the case in
    // seconds instead of holding the suite until its time-out. Every child has a limit.
    unsigned timeLimitSeconds = kDefaultTimeLimitSeconds;
    static constexpr unsigned kDefaultTimeLimitSeconds = 60;
};

// Runs `body` in a forked child set up as `options` say and waits for it. The child ends
// with the thread that started it, so a test that is killed leaves no child behind. Returns the
// child's answer; false with a reason in `*error` when the child could not run the body
// or did not finish normally. Files the body should reach as the unprivileged user must be
// accessible to that user (see giveToUnprivileged and TempFolder::Access::Everyone).
// For a body that must run while the test goes on (a lease holder, two racing processes)
// fork directly: this waits for the child before it returns.
bool runInChild(const ChildOptions& options, const std::function<bool()>& body,
                std::string* error = nullptr);

// In a child with a file-size limit: lifts the limit again, for a write after the one that
// failed. True when it could.
bool liftFileSizeLimit();

// Another program, started with more variables in its environment (e.g. a seam loaded with
// LD_PRELOAD), and killed at the end if it still runs.
class StartedProgram {
public:
    // `command`: the program's path and its arguments; `environment`: "NAME=value" words
    // added to this process's environment.
    StartedProgram(const std::vector<std::string>& command,
                   const std::vector<std::string>& environment);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool isStarted() const { return pid_ > 0; }
    bool hasEnded();
    // Waits up to `timeoutSeconds` for the end; its exit status, or -1 when it did not end
    // normally in that time.
    int exitStatus(unsigned timeoutSeconds = 30);

private:
    int pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace testsupport
