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
    Running, // handed to the pool; the window has not started to wait
    Waiting, // the window waits and must be woken
    Done,    // the job has ended; its outcome is ready
};

// The file being shown has a thread of its own, which no copy ahead takes: it never waits in
// a queue behind them.
enum Lane : int { kShownLane, kAheadLane, kLanes };

using Clock = std::chrono::steady_clock;

// How long an abandoned copy may take to stop and clean up before the copier lets it go.
constexpr auto kAbandonedGrace = std::chrono::seconds(1);

} // namespace

struct KeepAliveCopier::Copy {
    Job job;
    std::shared_ptr<platform::CopyControl> control;
    int lane = kShownLane;
    std::atomic<int> state{Running};
    std::atomic<std::int64_t> copied{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> targetChecked{false};
    // Someone waits for the target to be checked (awaitTargetChecked): only then is the news
    // worth a wake-up of the window, which otherwise waits for the copy's end alone.
    std::atomic<bool> targetAwaited{false};
    Outcome outcome; // written before state becomes Done
};

struct KeepAliveCopier::Shared {
    // The copies not yet begun, the threads that take them, and whether one of those threads
    // was given up on (a copy that did not answer).
    struct Queue {
        std::deque<Handle> waiting;
        std::condition_variable wake;
        std::vector<std::thread> threads;
        bool lost = false; // on the window's thread only
    };

    std::mutex mutex; // the queues and `live`
    Queue lanes[kLanes];
    // Every copy that has not yet ended, so that an abandon, an interrupt or the copier's end
    // reaches it.
    std::vector<std::weak_ptr<Copy>> live;
    std::atomic<bool> quit{false};

    // Set once by abandon(); read by the copy's thread and by the system copies on it. The
    // window's CopyWait may be gone after that: a thread wakes it only under wakeMutex and
    // only while this is false.
    std::atomic<bool> abandoned{false};
    std::mutex wakeMutex;
    // Set on the window's thread by interrupt(patience): when a wait gives up on its copy.
    bool interrupted = false;
    Clock::time_point giveUpAt;

    std::atomic<int> running{0}; // threads that have not left their loop
    // Told whenever `running` changes: the copier's end waits on it.
    std::mutex endMutex;
    std::condition_variable endWake;

    // On the window's thread: waits, the window alive, until `copy` has ended or the copier
    // was abandoned. The copying thread wakes the wait when it finds the state Waiting as it
    // ends. `enough` ends the wait before the copy's end; the state is then Running again (or
    // Done), so that a later wait works the same.
    void awaitEnd(Copy& copy, CopyWait& wait, const ProgressView& showProgress,
                  const std::function<bool()>& enough) {
        const auto done = [&copy, &enough] {
            return copy.state.load(std::memory_order_acquire) == Done || enough();
        };
        // Every wait sleeps in the window's own wait until woken: a copy that ends within
        // microseconds is not watched for, which would keep a processor busy for nothing.
        int expected = Running;
        if (done() ||
            !copy.state.compare_exchange_strong(expected, Waiting, std::memory_order_acq_rel))
            return;
        const std::function<void()> progress = [&] {
            if (showProgress)
                showProgress(copy.copied.load(std::memory_order_relaxed),
                             copy.total.load(std::memory_order_relaxed));
        };
        wait.keepAliveUntil([&] { return done() || abandoned.load(); }, progress);
        expected = Waiting;
        copy.state.compare_exchange_strong(expected, Running, std::memory_order_acq_rel);
    }

    // The copy's end, on the thread that ran it: wakes the window when it waits for it.
    void ended(Copy& copy, CopyWait* waiter) {
        if (copy.state.exchange(Done, std::memory_order_acq_rel) == Waiting)
            wakeWindow(waiter);
    }

    void wakeWindow(CopyWait* waiter) {
        std::lock_guard<std::mutex> lock(wakeMutex);
        if (!abandoned.load())
            waiter->wakeFromCopy();
    }

    void serve(Queue& queue, CopyWait* waiter) {
        for (;;) {
            Handle copy;
            {
                std::unique_lock<std::mutex> lock(mutex);
                queue.wake.wait(lock, [&] { return quit.load() || !queue.waiting.empty(); });
                if (queue.waiting.empty())
                    break;
                copy = std::move(queue.waiting.front());
                queue.waiting.pop_front();
            }
            Outcome result;
            result.succeeded = copy->job(*copy->control);
            if (!result.succeeded)
                result.failure = copy->control->failure();
            copy->job = nullptr; // its captures go now, not with the last look at the copy
            copy->outcome = std::move(result);
            ended(*copy, waiter);
        }
        {
            std::lock_guard<std::mutex> lock(endMutex);
            running.fetch_sub(1);
        }
        endWake.notify_all();
    }

    // A thread more for `lane`; under `mutex`.
    void addThread(Lane lane, const std::shared_ptr<Shared>& self, CopyWait* waiter) {
        running.fetch_add(1);
        lanes[lane].threads.emplace_back(
            [self, lane, waiter] { self->serve(self->lanes[lane], waiter); });
    }

    // Calls `act` with the control of every copy that may still run.
    template <typename Act> void forEachLive(const Act& act) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::weak_ptr<Copy>& weak : live)
            if (const Handle copy = weak.lock())
                act(*copy);
    }
};

KeepAliveCopier::KeepAliveCopier(CopyWait& wait)
    : shared_(std::make_shared<Shared>()), wait_(wait) {
    // The threads hold the shared state themselves: after abandon() they may outlive this
    // object.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->addThread(kShownLane, shared_, &wait_);
}

KeepAliveCopier::~KeepAliveCopier() {
    Shared& shared = *shared_;
    {
        // Copies not yet begun never are.
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.quit.store(true);
        for (Shared::Queue& queue : shared.lanes)
            queue.waiting.clear();
    }
    for (Shared::Queue& queue : shared.lanes)
        queue.wake.notify_all();
    const bool shownLost = shared.lanes[kShownLane].lost;
    if (shownLost) {
        // A thread that does not answer must not wake a window that may be gone by then.
        std::lock_guard<std::mutex> lock(shared.wakeMutex);
        shared.abandoned.store(true);
    }
    // The copies still under way were abandoned or not confirmed in time: they are given up,
    // never named. Each gets a moment to stop at its next piece and remove its unfinished
    // file: the program may end right after this (a window that closed), which would end the
    // threads before that clean-up. One moment for every copy given up: a close must end the
    // program within it. A thread whose copy did not answer will not in that moment either.
    shared.forEachLive([](Copy& copy) { copy.control->abandon(); });
    const Clock::time_point end =
        shared.lanes[kAheadLane].lost ? Clock::now() : Clock::now() + kAbandonedGrace;
    const int stuck = shownLost ? 1 : 0;
    {
        std::unique_lock<std::mutex> lock(shared.endMutex);
        shared.endWake.wait_until(lock, end, [&] { return shared.running.load() <= stuck; });
    }
    // What the copies still under way write goes now, before the program may end; the threads,
    // when their calls return, find nothing left to remove. Not that of the shown file's copy
    // that did not answer: its own call may block on the same share.
    shared.forEachLive([shownLost](Copy& copy) {
        if (copy.state.load() != Done && !(shownLost && copy.lane == kShownLane))
            platform::removeHiddenFileOf(*copy.control);
    });
    {
        // No thread left running wakes a window that may be gone.
        std::lock_guard<std::mutex> lock(shared.wakeMutex);
        shared.abandoned.store(true);
    }
    const bool allEnded = shared.running.load() == 0;
    for (Shared::Queue& queue : shared.lanes)
        for (std::thread& thread : queue.threads)
            allEnded ? thread.join() : thread.detach();
}

KeepAliveCopier::Handle KeepAliveCopier::start(Job job) {
    Shared& shared = *shared_;
    if (shared.abandoned.load() || shared.lanes[kShownLane].lost) {
        // Its thread is gone or no one waits for it: finish() answers abandoned.
        auto refused = std::make_shared<Copy>();
        refused->control = std::make_shared<platform::CopyControl>();
        refused->outcome.abandoned = true;
        refused->state.store(Done);
        return refused;
    }
    busy_ = true;
    return begin(std::move(job), kShownLane, 1);
}

KeepAliveCopier::Handle KeepAliveCopier::startAhead(Job job, int threads) {
    return begin(std::move(job), kAheadLane, threads);
}

KeepAliveCopier::Handle KeepAliveCopier::begin(Job job, int lane, int threads) {
    Shared& shared = *shared_;
    auto copy = std::make_shared<Copy>();
    copy->job = std::move(job);
    copy->lane = lane;
    // Each copy gets a control of its own: a decision or an abandon meant for one copy never
    // reaches another.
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
        if (raw->targetAwaited.load() && raw->state.load() == Waiting)
            shared->wakeWindow(waiter);
    });
    if (shared.abandoned.load())
        copy->control->abandon();
    Shared::Queue& queue = shared.lanes[lane];
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Copies that have ended need no reach any more.
        shared.live.erase(std::remove_if(shared.live.begin(), shared.live.end(),
                                         [](const std::weak_ptr<Copy>& weak) {
                                             const Handle live = weak.lock();
                                             return !live || live->state.load() == Done;
                                         }),
                          shared.live.end());
        shared.live.push_back(copy);
        queue.waiting.push_back(copy);
        if (static_cast<int>(queue.threads.size()) < threads)
            shared.addThread(static_cast<Lane>(lane), shared_, &wait_);
    }
    queue.wake.notify_one();
    return copy;
}

void KeepAliveCopier::abandon() {
    {
        std::lock_guard<std::mutex> lock(shared_->wakeMutex);
        shared_->abandoned.store(true);
    }
    // Their copies may wait for a verdict that never comes.
    shared_->forEachLive([](Copy& copy) { copy.control->abandon(); });
    wait_.wakeFromCopy();
}

KeepAliveCopier::Outcome KeepAliveCopier::run(Job job, const ProgressView& showProgress) {
    const Handle copy = start(std::move(job));
    confirm(copy, true);
    return finish(copy, showProgress);
}

void KeepAliveCopier::interrupt(std::chrono::milliseconds patience) {
    shared_->forEachLive([](Copy& copy) { copy.control->interrupt(); });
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

void KeepAliveCopier::confirm(const Handle& copy, bool keep) {
    copy->control->decideNaming(keep);
}

void KeepAliveCopier::drop(const Handle& copy) {
    copy->control->abandon();
    confirm(copy, false);
}

bool KeepAliveCopier::ended(const Handle& copy) {
    return copy->state.load(std::memory_order_acquire) == Done;
}

bool KeepAliveCopier::awaitTargetChecked(const Handle& copy, bool* unanswered) {
    if (shared_->abandoned.load())
        return false;
    busy_ = true;
    copy->targetAwaited.store(true);
    bool gaveUp = false;
    shared_->awaitEnd(*copy, wait_, nullptr, [&, raw = copy.get()] {
        return raw->targetChecked.load() || (gaveUp = gaveUp || giveUpOnInterrupted(*raw->control));
    });
    busy_ = false;
    if (gaveUp && !copy->targetChecked.load() && copy->state.load() != Done) {
        shared_->lanes[copy->lane].lost = true;
        if (unanswered)
            *unanswered = true;
        return false;
    }
    return !shared_->abandoned.load();
}

void KeepAliveCopier::awaitEnded(const Handle& copy) {
    if (shared_->abandoned.load())
        return;
    const bool wasBusy = std::exchange(busy_, true);
    shared_->awaitEnd(*copy, wait_, nullptr, [&] { return giveUpOnInterrupted(*copy->control); });
    busy_ = wasBusy;
}

KeepAliveCopier::Outcome KeepAliveCopier::finish(const Handle& copy,
                                                 const ProgressView& showProgress) {
    Outcome abandoned;
    abandoned.abandoned = true;
    // Once abandoned, the job and its outcome stay with its thread.
    if (shared_->abandoned.load()) {
        busy_ = false;
        return abandoned;
    }
    busy_ = true;
    bool gaveUp = false;
    shared_->awaitEnd(*copy, wait_, showProgress,
                      [&] { return gaveUp = gaveUp || giveUpOnInterrupted(*copy->control); });
    busy_ = false;
    if (gaveUp && copy->state.load(std::memory_order_acquire) != Done) {
        shared_->lanes[copy->lane].lost = true;
        abandoned.unanswered = true;
        return abandoned;
    }
    if (shared_->abandoned.load())
        return abandoned;
    // Done now (seen with acquire order): the copy's outcome is visible to this thread.
    return std::move(copy->outcome);
}

} // namespace copyrun
