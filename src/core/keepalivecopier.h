// Runs one file's copy at a time on a thread of its own, while the window's thread waits and
// stays alive: it repaints and answers the desktop however long a single read blocks. The
// thread and the hand-off are the same for every window; how a window waits is its own.
#pragma once

#include "core/doKestrinUnit.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace copyrun {

// The window's half of a copy off its thread.
class CopyWait {
public:
    virtual ~CopyWait() = default;
    // Called on the copy's thread as a copy ends, and by the run when a stop or a close
    // ends a wait early: makes keepAliveUntil look at `ended` again soon. Safe from any
    // thread; may come before the wait has begun, or after it has ended.
    virtual void wakeFromCopy() = 0;
    // Keeps the window alive, for a copy or for the pause between passes: handles its events
    // (repaints, the desktop's requests, timers, and the user's clicks, keys and drops at
    // once) until `ended` is true, and calls `showProgress` about every kProgressIntervalMs
    // meanwhile. `ended` may also turn true by itself (a pause that reaches its end): the wait
    // looks at it again at least with every progress call.
    virtual void keepAliveUntil(const std::function<bool()>& ended,
                                const std::function<void()>& showProgress) = 0;
};

class KeepAliveCopier {
public:
    // One file's work, handed the control its copies report to and are steered by. Runs on
    // the copy's thread, so it must touch nothing of the window.
    using Job = std::function<bool(platform::CopyControl& control)>;
    // Called on the window's thread while a job runs that long.
    using ProgressView = std::function<void(std::int64_t copied, std::int64_t total)>;

    static constexpr int kProgressIntervalMs = 50;

    struct Outcome {
        bool succeeded = false;
        bool abandoned = false; // abandon() ended the wait; the job's end is no one's business
        // The job was interrupted and did not answer in time (a call blocked on a share that
        // hangs): it was abandoned and left to its thread (abandoned is set too).
        bool unanswered = false;
        platform::CopyFailure failure; // where and why a failed job's copy failed
    };

    // The thread starts here and serves every job until the object goes: one thread for a
    // whole run, not one per file.
    explicit KeepAliveCopier(CopyWait& wait);
    ~KeepAliveCopier();
    KeepAliveCopier(const KeepAliveCopier&) = delete;
    KeepAliveCopier& operator=(const KeepAliveCopier&) = delete;

    // Runs `job` on the copy's thread and returns when it has ended; meanwhile the window
    // waits through its CopyWait. Not reentrant. The job is kept until it ends, so it must
    // hold what it uses (an abandoned job outlives the caller's frame).
    Outcome run(Job job, const ProgressView& showProgress = nullptr);

    // run() in parts, so that the window's thread can handle its events while the job runs
    // and only then decide on it: start() hands the job over and returns at once; confirm()
    // tells whether a new file that the job makes may get its name (a system copy given the
    // job's control waits for that before naming, and leaves nothing behind when told no);
    // finish() waits for the job's end. Every start() is followed by one confirm() and then
    // one finish().
    void start(Job job);
    void confirm(bool keep);
    Outcome finish(const ProgressView& showProgress = nullptr);

    // Called on the window's thread while a job runs (between start() and the end of
    // finish()): finish() returns at once, abandoned, and the job is left to its thread. A
    // copy given the job's control stops at its next piece and never names a new file; one that
    // stalls in a read keeps its thread until the program ends, which no longer waits for it. Every
    // later run() or finish() returns abandoned at once.
    void abandon();
    // Called on the window's thread while a job runs: its copies stop at their next piece and
    // keep what arrived (platform::CopyControl::interrupt); finish() waits for the job's end,
    // but no longer than `patience` from now: a copy blocked in a call that does not return
    // (a share that hangs) is then abandoned alone, and finish() returns unanswered. Its
    // thread is left to end on its own, which no one waits for, not even the copier's end;
    // the copier's own thread, once left so, takes no further job (start() and finish()
    // answer abandoned). Copies begun ahead are given up the same way, each on its own.
    void interrupt(std::chrono::milliseconds patience);
    // True while a job runs that the window's thread has not yet seen end: abandon() would
    // end it now.
    bool busy() const { return busy_; }

    // Copies begun ahead of the one the window's thread waits for, each on a thread of a small
    // pool of its own (at most `threads` threads, made as needed). A new file such a job makes
    // waits for confirm() before it gets its name; a copy dropped, abandoned, or still
    // unconfirmed when the copier goes never names its file and leaves nothing behind.
    // interrupt() and abandon() reach these copies too.
    struct Ahead;
    using AheadCopy = std::shared_ptr<Ahead>;
    AheadCopy startAhead(Job job, int threads);
    void confirm(const AheadCopy& copy, bool keep);
    void drop(const AheadCopy& copy);
    // Waits as finish() does, but only until the copy has looked at its target (its job calls
    // the control's reportTargetChecked()) or has ended. False when the copier was abandoned,
    // or the copy was given up unanswered (then `*unanswered` is set, when given).
    bool awaitTargetChecked(const AheadCopy& copy, bool* unanswered = nullptr);
    // True once the copy has ended: finish() then returns at once.
    static bool ended(const AheadCopy& copy);
    // Waits for the copy's end as finish() does.
    Outcome finish(const AheadCopy& copy, const ProgressView& showProgress = nullptr);

private:
    struct Shared;
    void endAheadCopies(std::chrono::steady_clock::time_point graceEnd);
    // True when an interrupted copy has had its patience: abandons that copy's control.
    bool giveUpOnInterrupted(platform::CopyControl& control);
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<platform::CopyControl> control_; // the job's that was started last
    CopyWait& wait_;
    bool busy_ = false;
};

} // namespace copyrun
