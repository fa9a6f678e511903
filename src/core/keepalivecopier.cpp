#include "core/keepalivecopier.h"

#include "core/platform/files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace copyrun {

namespace {

enum State : int {
    Idle,    // no job
    Running, // the copy's thread has a job; the window has not started to wait
    Waiting, // the window waits and must be woken
    Done,    // the job has ended; its outcome is ready
};

using Clock = std::chrono::steady_clock;

// How long an abandoned copy may take to stop and clean up before the copier lets it go.
constexpr auto kAbandonedGrace = std::chrono::seconds(1);

// On the window's thread: waits, the window alive, until the copy whose `state` this is has
// ended or the copier was abandoned. The copying thread wakes the wait when it finds the state
// Waiting as it ends.
// `enough`, when given, ends the wait before the copy's end; the state is then Running again
// (or Done), so that a later wait works the same.
void awaitEnd(std::atomic<int>& state, const std::atomic<std::int64_t>& copied,
              const std::atomic<std::int64_t>& total, const std::atomic<bool>& abandoned,
              CopyWait& wait, const KeepAliveCopier::ProgressView& showProgress,
              const std::function<bool()>& enough = nullptr) {
    const auto done = [&state, &enough] {
        return state.load(std::memory_order_acquire) == Done || (enough && enough());
    };
    // Every wait sleeps in the window's own wait until woken: a copy that ends within
    // microseconds is not watched for, which would keep a processor busy for nothing.
    int expected = Running;
    if (done() || !state.compare_exchange_strong(expected, Waiting, std::memory_order_acq_rel))
        return;
    const std::function<void()> progress = [&] {
        if (showProgress)
            showProgress(copied.load(std::memory_order_relaxed),
                         total.load(std::memory_order_relaxed));
    };
    wait.keepAliveUntil([&] { return done() || abandoned.load(); }, progress);
    expected = Waiting;
    state.compare_exchange_strong(expected, Running, std::memory_order_acq_rel);
}

} // namespace

// A copy begun ahead: its job, its control and what it reports, apart from every other copy.
struct KeepAliveCopier::Ahead {
    Job job;
    std::shared_ptr<platform::CopyControl> control;
    std::atomic<int> state{Running};
    std::atomic<std::int64_t> copied{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> targetChecked{false};
    Outcome outcome; // written before state becomes Done
};

// A job with the control its copies report to, kept together for as long as the thread may
// run it.
struct Task {
    KeepAliveCopier::Job job;
    std::shared_ptr<platform::CopyControl> control;
};

struct KeepAliveCopier::Shared {
    Task current; // the task handed over last
    std::atomic<Task*> job{nullptr};
    std::atomic<bool> quit{false};
    // The copy's thread sleeps on `wake`; the window's thread then must notify it. Set and
    // read in sequentially consistent order with `job`, so that a job is never left unseen.
    std::atomic<bool> asleep{false};
    std::mutex mutex;
    std::condition_variable wake;

    std::atomic<int> state{Idle};
    std::atomic<std::int64_t> copied{0};
    std::atomic<std::int64_t> total{0};
    Outcome outcome; // written by the copy's thread before state becomes Done

    // Set once by abandon(); read by the copy's thread and by the system copies on it. The
    // window's CopyWait may be gone after that: the thread wakes it only under wakeMutex
    // and only while this is false.
    std::atomic<bool> abandoned{false};
    std::mutex wakeMutex;
    // Set on the window's thread by interrupt(patience): when the wait gives up on the job.
    bool interrupted = false;
    Clock::time_point giveUpAt;
    bool lost = false;      // the copier's own thread did not answer: it is left to itself
    bool aheadLost = false; // so was a copy begun ahead, on its thread of the pool
    std::atomic<bool> finished{false}; // the thread has left its loop
    // Told whenever `finished` or `aheadRunning` changes: the copier's end waits on it.
    std::mutex endMutex;
    std::condition_variable endWake;

    std::thread thread;

    // The pool of the copies begun ahead: the copies not yet begun, and every copy that has not
    // yet ended, so that an abandon, an interrupt or the copier's end reaches it.
    std::mutex aheadMutex;
    std::condition_variable aheadWake;
    std::deque<std::shared_ptr<Ahead>> aheadQueue;
    std::vector<std::weak_ptr<Ahead>> aheadLive;
    std::vector<std::thread> aheadThreads;
    std::atomic<int> aheadRunning{0}; // pool threads that have not left their loop

    // The copy's end, on whichever thread ran it: wakes the window when it waits for it.
    void ended(std::atomic<int>& copyState, CopyWait* waiter) {
        if (copyState.exchange(Done, std::memory_order_acq_rel) == Waiting) {
            std::lock_guard<std::mutex> lock(wakeMutex);
            if (!abandoned.load())
                waiter->wakeFromCopy();
        }
    }

    void serveAhead(CopyWait* waiter) {
        for (;;) {
            std::shared_ptr<Ahead> copy;
            {
                std::unique_lock<std::mutex> lock(aheadMutex);
                aheadWake.wait(lock, [this] { return quit.load() || !aheadQueue.empty(); });
                if (aheadQueue.empty())
                    break;
                copy = std::move(aheadQueue.front());
                aheadQueue.pop_front();
            }
            Outcome result;
            result.succeeded = copy->job(*copy->control);
            if (!result.succeeded)
                result.failure = copy->control->failure();
            copy->job = nullptr; // its captures go now, not with the last look at the copy
            copy->outcome = std::move(result);
            ended(copy->state, waiter);
        }
        tellEnd([this] { aheadRunning.fetch_sub(1); });
    }

    // Changes what the copier's end waits for, under its lock, so that the end cannot miss it.
    template <typename Change> void tellEnd(const Change& change) {
        {
            std::lock_guard<std::mutex> lock(endMutex);
            change();
        }
        endWake.notify_all();
    }

    template <typename Ready> bool awaitThreads(Clock::time_point until, const Ready& ready) {
        std::unique_lock<std::mutex> lock(endMutex);
        return endWake.wait_until(lock, until, ready);
    }

    // Calls `act` with the control of every copy begun ahead that may still run.
    template <typename Act> void forEachAhead(const Act& act) {
        std::lock_guard<std::mutex> lock(aheadMutex);
        for (const std::weak_ptr<Ahead>& weak : aheadLive)
            if (const std::shared_ptr<Ahead> copy = weak.lock())
                act(*copy->control);
    }

    // On the copy's thread: sleeps until woken to `ready`.
    template <typename Ready> void await(const Ready& ready) {
        if (ready())
            return;
        std::unique_lock<std::mutex> lock(mutex);
        asleep.store(true);
        wake.wait(lock, ready);
        asleep.store(false);
    }

    Task* nextJob() {
        Task* next = nullptr;
        await([&] {
            return (next = job.exchange(nullptr, std::memory_order_acquire)) || quit.load();
        });
        return next;
    }

    void hand(Task* next) {
        job.store(next);
        wakeCopier();
    }

    void wakeCopier() {
        if (asleep.load()) {
            { std::lock_guard<std::mutex> lock(mutex); }
            wake.notify_one();
        }
    }
};

KeepAliveCopier::KeepAliveCopier(CopyWait& wait)
    : shared_(std::make_shared<Shared>()), wait_(wait) {
    CopyWait* waiter = &wait_;
    // The thread holds the shared state itself: after abandon() it may outlive this object.
    shared_->thread = std::thread([shared = shared_, waiter] {
        while (Task* task = shared->nextJob()) {
            Outcome outcome;
            outcome.succeeded = task->job(*task->control);
            if (!outcome.succeeded)
                outcome.failure = task->control->failure();
            shared->outcome = std::move(outcome);
            shared->ended(shared->state, waiter);
        }
        shared->tellEnd([&shared] { shared->finished.store(true); });
    });
}

KeepAliveCopier::~KeepAliveCopier() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit.store(true);
    }
    shared_->wake.notify_one();
    if (shared_->lost) {
        // A thread that does not answer must not wake a window that may be gone by then.
        std::lock_guard<std::mutex> lock(shared_->wakeMutex);
        shared_->abandoned.store(true);
    }
    const bool abandoned = shared_->abandoned.load();
    // One moment for every copy given up: a close must end the program within it.
    const Clock::time_point graceEnd = Clock::now() + kAbandonedGrace;
    endAheadCopies(graceEnd);
    if (!abandoned) {
        shared_->thread.join();
        return;
    }
    if (shared_->lost) {
        // Its job did not answer: waiting for it would only take the moment below.
        shared_->thread.detach();
        return;
    }
    // An abandoned job stops at its next piece and removes its unfinished file. The program
    // may end right after this (a window that closed), which would end the thread before that
    // clean-up: it gets a moment. A read that stalls is not waited for; that thread ends with
    // its job, or with the program.
    if (shared_->awaitThreads(graceEnd, [this] { return shared_->finished.load(); })) {
        shared_->thread.join();
        return;
    }
    // Its file goes now; the thread, when its call returns, finds nothing left to remove.
    if (control_)
        platform::removeHiddenFileOf(*control_);
    shared_->thread.detach();
}

// The copies begun ahead that are still under way were not confirmed in time: they are given
// up, never named, and their threads get the same moment as an abandoned job to clean up.
void KeepAliveCopier::endAheadCopies(Clock::time_point graceEnd) {
    Shared& shared = *shared_;
    {
        std::lock_guard<std::mutex> lock(shared.aheadMutex);
        shared.aheadQueue.clear();
    }
    shared.aheadWake.notify_all();
    shared.forEachAhead([](platform::CopyControl& control) { control.abandon(); });
    if (shared.aheadThreads.empty())
        return;
    // A copy that did not answer will not in the moment below either.
    const Clock::time_point end = shared.aheadLost ? Clock::now() : graceEnd;
    shared.awaitThreads(end, [&shared] { return shared.aheadRunning.load() == 0; });
    // What the copies still under way write goes now, before the program may end.
    {
        std::lock_guard<std::mutex> lock(shared.aheadMutex);
        for (const std::weak_ptr<Ahead>& weak : shared.aheadLive)
            if (const std::shared_ptr<Ahead> copy = weak.lock())
                if (copy->state.load() != Done)
                    platform::removeHiddenFileOf(*copy->control);
    }
    {
        // No thread left running wakes a window that may be gone.
        std::lock_guard<std::mutex> lock(shared.wakeMutex);
        shared.abandoned.store(true);
    }
    const bool allEnded = shared.aheadRunning.load() == 0;
    for (std::thread& thread : shared.aheadThreads)
        allEnded ? thread.join() : thread.detach();
}

void KeepAliveCopier::abandon() {
    {
        std::lock_guard<std::mutex> lock(shared_->wakeMutex);
        shared_->abandoned.store(true);
    }
    if (control_)
        control_->abandon(); // its copy may wait for a verdict that never comes
    shared_->forEachAhead([](platform::CopyControl& control) { control.abandon(); });
    wait_.wakeFromCopy();
}

KeepAliveCopier::Outcome KeepAliveCopier::run(Job job, const ProgressView& showProgress) {
    start(std::move(job));
    confirm(true);
    return finish(showProgress);
}

void KeepAliveCopier::interrupt(std::chrono::milliseconds patience) {
    if (control_ && busy_)
        control_->interrupt();
    shared_->forEachAhead([](platform::CopyControl& control) { control.interrupt(); });
    if (!shared_->interrupted) {
        shared_->interrupted = true;
        shared_->giveUpAt = Clock::now() + patience;
    }
}

bool KeepAliveCopier::giveUpOnInterrupted(platform::CopyControl& control) {
    const Shared& shared = *shared_;
    if (!shared.interrupted || Clock::now() < shared.giveUpAt)
        return false;
    // Removes its unfinished file when its call returns, if it ever does.
    control.dropWhatArrived();
    return true;
}

void KeepAliveCopier::confirm(bool keep) {
    if (control_)
        control_->decideNaming(keep);
}

void KeepAliveCopier::start(Job job) {
    Shared& shared = *shared_;
    if (shared.abandoned.load() || shared.lost)
        return; // finish() answers abandoned
    shared.copied.store(0, std::memory_order_relaxed);
    shared.total.store(0, std::memory_order_relaxed);
    // Each job gets a control of its own: a decision or an abandon meant for one copy never
    // reaches another.
    const CopyProgress progress = [raw = &shared](std::int64_t copied, std::int64_t total) {
        raw->total.store(total, std::memory_order_relaxed);
        raw->copied.store(copied, std::memory_order_relaxed);
    };
    control_ = std::make_shared<platform::CopyControl>(progress);
    control_->awaitNamingDecision();
    // The last job goes only once the next one runs: its captures are freed meanwhile.
    Task last =
        std::exchange(shared.current, Task{std::move(job), control_}); // the thread has none now
    shared.state.store(Running, std::memory_order_release);
    busy_ = true;
    shared.hand(&shared.current);
}

KeepAliveCopier::Outcome KeepAliveCopier::finish(const ProgressView& showProgress) {
    Shared& shared = *shared_;
    Outcome abandoned;
    abandoned.abandoned = true;
    // Once abandoned, the job and its outcome stay with the thread.
    if (shared.abandoned.load() || shared.lost || !control_) {
        busy_ = false;
        return abandoned;
    }
    bool gaveUp = false;
    awaitEnd(shared.state, shared.copied, shared.total, shared.abandoned, wait_, showProgress,
             [&] { return gaveUp = gaveUp || giveUpOnInterrupted(*control_); });
    busy_ = false;
    if (gaveUp && shared.state.load(std::memory_order_acquire) != Done) {
        shared.lost = true;
        abandoned.unanswered = true;
        return abandoned;
    }
    if (shared.abandoned.load())
        return abandoned;
    // Done now (seen with acquire order): the copy's outcome is visible to this thread.
    Outcome outcome = std::move(shared.outcome);
    shared.state.store(Idle, std::memory_order_relaxed);
    return outcome;
}

KeepAliveCopier::AheadCopy KeepAliveCopier::startAhead(Job job, int threads) {
    Shared& shared = *shared_;
    auto copy = std::make_shared<Ahead>();
    copy->job = std::move(job);
    copy->control = std::make_shared<platform::CopyControl>(
        [raw = copy.get()](std::int64_t copied, std::int64_t total) {
            raw->total.store(total, std::memory_order_relaxed);
            raw->copied.store(copied, std::memory_order_relaxed);
        });
    copy->control->awaitNamingDecision();
    // Sequentially consistent with the wait's state: either the wait sees the news before it
    // sleeps, or this sees it waiting and wakes it.
    copy->control->onTargetChecked([raw = copy.get(), shared = shared_.get(), waiter = &wait_] {
        raw->targetChecked.store(true);
        if (raw->state.load() == Waiting) {
            std::lock_guard<std::mutex> lock(shared->wakeMutex);
            if (!shared->abandoned.load())
                waiter->wakeFromCopy();
        }
    });
    if (shared.abandoned.load())
        copy->control->abandon();
    {
        std::lock_guard<std::mutex> lock(shared.aheadMutex);
        // Copies that have ended need no reach any more.
        shared.aheadLive.erase(std::remove_if(shared.aheadLive.begin(), shared.aheadLive.end(),
                                              [](const std::weak_ptr<Ahead>& weak) {
                                                  const auto live = weak.lock();
                                                  return !live || live->state.load() == Done;
                                              }),
                               shared.aheadLive.end());
        shared.aheadLive.push_back(copy);
        shared.aheadQueue.push_back(copy);
        if (static_cast<int>(shared.aheadThreads.size()) < threads) {
            shared.aheadRunning.fetch_add(1);
            shared.aheadThreads.emplace_back(
                [shared = shared_, waiter = &wait_] { shared->serveAhead(waiter); });
        }
    }
    shared.aheadWake.notify_one();
    return copy;
}

void KeepAliveCopier::confirm(const AheadCopy& copy, bool keep) {
    copy->control->decideNaming(keep);
}

bool KeepAliveCopier::awaitTargetChecked(const AheadCopy& copy, bool* unanswered) {
    if (shared_->abandoned.load())
        return false;
    busy_ = true;
    bool gaveUp = false;
    awaitEnd(copy->state, copy->copied, copy->total, shared_->abandoned, wait_, nullptr,
             [&, raw = copy.get()] {
                 return raw->targetChecked.load() ||
                        (gaveUp = gaveUp || giveUpOnInterrupted(*raw->control));
             });
    busy_ = false;
    if (gaveUp && !copy->targetChecked.load() && copy->state.load() != Done) {
        shared_->aheadLost = true;
        if (unanswered)
            *unanswered = true;
        return false;
    }
    return !shared_->abandoned.load();
}

bool KeepAliveCopier::ended(const AheadCopy& copy) {
    return copy->state.load(std::memory_order_acquire) == Done;
}

void KeepAliveCopier::drop(const AheadCopy& copy) {
    copy->control->abandon();
}

KeepAliveCopier::Outcome KeepAliveCopier::finish(const AheadCopy& copy,
                                                 const ProgressView& showProgress) {
    Outcome abandoned;
    abandoned.abandoned = true;
    if (shared_->abandoned.load())
        return abandoned;
    busy_ = true;
    bool gaveUp = false;
    awaitEnd(copy->state, copy->copied, copy->total, shared_->abandoned, wait_, showProgress,
             [&] { return gaveUp = gaveUp || giveUpOnInterrupted(*copy->control); });
    busy_ = false;
    if (shared_->abandoned.load())
        return abandoned;
    if (gaveUp && copy->state.load(std::memory_order_acquire) != Done) {
        shared_->aheadLost = true;
        abandoned.unanswered = true;
        return abandoned;
    }
    return std::move(copy->outcome);
}

} // namespace copyrun
