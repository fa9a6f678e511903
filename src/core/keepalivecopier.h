// Runs the run's copies on threads of a pool of their own, the file being shown and those
// copied ahead alike, while the window's thread waits and stays alive: it repaints and answers
// the desktop however long a single read blocks. Every copy is a handle that goes start, target
// checked, confirm, finish. The threads and the hand-off are the same for every window; how a
// window waits is its own.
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

    // One job on a thread of the pool, from its start to its finish. The job is kept until it
    // ends, so it must hold what it uses (an abandoned job outlives the caller's frame).
    struct Copy;
    using Handle = std::shared_ptr<Copy>;

    // The first thread starts here and serves the file being shown until the object goes: one
    // thread for a whole run, not one per file.
    explicit KeepAliveCopier(CopyWait& wait);
    ~KeepAliveCopier();
    KeepAliveCopier(const KeepAliveCopier&) = delete;
    KeepAliveCopier& operator=(const KeepAliveCopier&) = delete;

    // The copy of the file being shown, on the first thread, which no copy ahead takes: it
    // begins at once. One at a time: each is finished before the next starts.
    Handle start(Job job);
    // A copy begun ahead of the one the window's thread waits for, on one of at most `threads`
    // further threads (made as needed).
    Handle startAhead(Job job, int threads);
    // Waits as finish() does, but only until the copy has looked at its target (its job calls
    // the control's reportTargetChecked()) or has ended. False when the copier was abandoned,
    // or the copy was given up unanswered (then `*unanswered` is set, when given).
    bool awaitTargetChecked(const Handle& copy, bool* unanswered = nullptr);
    // Whether a new file that the job makes may get its name: a system copy given the job's
    // control waits for that before naming, and leaves nothing behind when told no. A copy
    // dropped, abandoned, or still unconfirmed when the copier goes never names its file.
    void confirm(const Handle& copy, bool keep);
    // A copy no longer wanted: it stops at its next piece, as an abandoned one does, and
    // leaves nothing behind. (Told only "no name", it would go on writing the whole file
    // first, and on a full disk take the room the copies after it need.)
    void drop(const Handle& copy);
    // True once the copy has ended: finish() then returns at once.
    static bool ended(const Handle& copy);
    // Waits as finish() does until the copy has ended, and leaves its outcome to finish().
    void awaitEnded(const Handle& copy);
    // Waits for the copy's end; meanwhile the window waits through its CopyWait.
    Outcome finish(const Handle& copy, const ProgressView& showProgress = nullptr);
    // A copy of the file being shown with nothing to decide between its start and its end (a
    // rewrite in place): started, confirmed and awaited at once.
    Outcome run(Job job, const ProgressView& showProgress = nullptr);

    // Called on the window's thread while a job runs: every later finish() returns abandoned
    // at once, and the jobs are left to their threads. A copy given its job's control stops at
    // its next piece and never names a new file; one that stalls in a read keeps its thread
    // until the program ends, which no longer waits for it.
    void abandon();
    // Called on the window's thread while a job runs: every copy stops at its next piece and
    // keeps what arrived (platform::CopyControl::interrupt); finish() waits for the job's end,
    // but no longer than `patience` from now: a copy blocked in a call that does not return
    // (a share that hangs) is then abandoned alone, and finish() returns unanswered. Its
    // thread is left to end on its own, which no one waits for, not even the copier's end;
    // the first thread, once left so, takes no further job (start()'s copies answer
    // abandoned).
    void interrupt(std::chrono::milliseconds patience);
    // True from the start of the shown file's copy until its finish, and while the window's
    // thread waits for any copy: abandon() would end it now.
    bool busy() const { return busy_; }

private:
    struct Shared;
    Handle begin(Job job, int lane, int threads);
    // True when an interrupted copy has had its patience: abandons that copy's control.
    bool giveUpOnInterrupted(platform::CopyControl& control);
    std::shared_ptr<Shared> shared_;
    CopyWait& wait_;
    bool busy_ = false;
};

} // namespace copyrun
