#include "core/keepalivecopier.h"

#include "core/platform/files.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace copyrun {

namespace {

enum State : int {
    Idle,    // no job
    Running, // the copy's thread has a job; the window has not started to wait
    Waiting, // the window waits and must be woken
    Done,    // the job has ended; its outcome is ready
};

using Clock = std::chrono::steady_clock;

// A run over many small files hands a job over every few tens of microseconds. Waking a
// sleeping thread costs about as much as such a copy, so each side first watches for the
// other for a short while before it goes to sleep: the copy's thread for the next job, the
// window's thread for the end of a short copy. Both stay far below what a user could notice.
constexpr auto kCopierWatch = std::chrono::microseconds(300);
constexpr auto kWindowWatch = std::chrono::microseconds(1000);
// How long an abandoned copy may take to stop and clean up before the copier lets it go.
constexpr auto kAbandonedGrace = std::chrono::seconds(1);

template <typename Ready> bool watchFor(Clock::duration span, const Ready& ready) {
    const Clock::time_point end = Clock::now() + span;
    while (!ready()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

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
    std::atomic<bool> finished{false}; // the thread has left its loop

    std::thread thread;

    // On the copy's thread: watches for `ready` a while, then sleeps until woken to it.
    template <typename Ready> void await(const Ready& ready) {
        if (watchFor(kCopierWatch, ready))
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

    bool done() const { return state.load(std::memory_order_acquire) == Done; }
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
            if (shared->state.exchange(Done, std::memory_order_acq_rel) == Waiting) {
                std::lock_guard<std::mutex> lock(shared->wakeMutex);
                if (!shared->abandoned.load())
                    waiter->wakeFromCopy();
            }
        }
        shared->finished.store(true);
    });
}

KeepAliveCopier::~KeepAliveCopier() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit.store(true);
    }
    shared_->wake.notify_one();
    if (!shared_->abandoned.load()) {
        shared_->thread.join();
        return;
    }
    // An abandoned job stops at its next piece and removes its unfinished file. The program
    // may end right after this (a window that closed), which would end the thread before that
    // clean-up: it gets a moment. A read that stalls is not waited for; that thread ends with
    // its job, or with the program.
    const Clock::time_point end = Clock::now() + kAbandonedGrace;
    while (!shared_->finished.load() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (shared_->finished.load())
        shared_->thread.join();
    else
        shared_->thread.detach();
}

void KeepAliveCopier::abandon() {
    {
        std::lock_guard<std::mutex> lock(shared_->wakeMutex);
        shared_->abandoned.store(true);
    }
    if (control_)
        control_->abandon(); // its copy may wait for a verdict that never comes
    wait_.wakeFromCopy();
}

KeepAliveCopier::Outcome KeepAliveCopier::run(Job job, const ProgressView& showProgress) {
    start(std::move(job));
    confirm(true);
    return finish(showProgress);
}

void KeepAliveCopier::interrupt() {
    if (control_ && busy_)
        control_->interrupt();
}

void KeepAliveCopier::confirm(bool keep) {
    if (control_)
        control_->decideNaming(keep);
}

void KeepAliveCopier::start(Job job) {
    Shared& shared = *shared_;
    if (shared.abandoned.load())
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
    if (shared.abandoned.load()) {
        busy_ = false;
        return abandoned;
    }
    const bool quick = watchFor(kWindowWatch, [&shared] { return shared.done(); });
    int expected = Running;
    if (!quick &&
        shared.state.compare_exchange_strong(expected, Waiting, std::memory_order_acq_rel)) {
        const std::function<void()> progress = [&shared, &showProgress] {
            if (showProgress)
                showProgress(shared.copied.load(std::memory_order_relaxed),
                             shared.total.load(std::memory_order_relaxed));
        };
        wait_.keepAliveUntil([&shared] { return shared.done() || shared.abandoned.load(); },
                             progress);
    }
    busy_ = false;
    if (shared.abandoned.load())
        return abandoned;
    // Done now (seen with acquire order): the copy's outcome is visible to this thread.
    Outcome outcome = std::move(shared.outcome);
    shared.state.store(Idle, std::memory_order_relaxed);
    return outcome;
}

} // namespace copyrun
