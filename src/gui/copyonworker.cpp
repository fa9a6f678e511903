#include "gui/copyonworker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

enum State : int {
    Idle,    // no job
    Running, // the worker has a job; the window's thread has not started to wait in a loop
    Waiting, // the window's thread waits in an event loop and must be woken
    Done,    // the job has ended; its outcome is ready
};

using Clock = std::chrono::steady_clock;

// A run over many small files hands a job over every few tens of microseconds. Waking a
// sleeping thread costs about as much as such a copy, so each side first watches for the
// other for a short while before it goes to sleep: the worker for the next job, the window's
// thread for the end of a short copy. Both stay far below what a user could notice.
constexpr auto kWorkerWatch = std::chrono::microseconds(300);
constexpr auto kWindowWatch = std::chrono::microseconds(1000);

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

struct CopyOnWorker::Shared {
    std::atomic<const Job*> job{nullptr};
    std::atomic<bool> quit{false};
    // The worker sleeps on `wake`; the window's thread then must notify it. Set and read
    // in sequentially consistent order with `job`, so that a job is never left unseen.
    std::atomic<bool> asleep{false};
    std::mutex mutex;
    std::condition_variable wake;

    std::atomic<int> state{Idle};
    std::atomic<std::int64_t> copied{0};
    std::atomic<std::int64_t> total{0};
    Outcome outcome; // written by the worker before state becomes Done

    std::thread thread;

    const Job* nextJob() {
        const auto take = [this] { return job.exchange(nullptr, std::memory_order_acquire); };
        const Job* next = nullptr;
        if (watchFor(kWorkerWatch, [&] { return (next = take()) || quit.load(); }))
            return next;
        std::unique_lock<std::mutex> lock(mutex);
        asleep.store(true);
        wake.wait(lock, [&] { return job.load() || quit.load(); });
        asleep.store(false);
        return take();
    }

    void hand(const Job* next) {
        job.store(next);
        if (asleep.load()) {
            { std::lock_guard<std::mutex> lock(mutex); }
            wake.notify_one();
        }
    }
};

CopyOnWorker::CopyOnWorker() : shared_(std::make_shared<Shared>()), waker_(new QObject) {
    Shared* shared = shared_.get();
    QObject* waker = waker_.get();
    shared->thread = std::thread([shared, waker, this] {
        const CopyProgress progress = [shared](std::int64_t copied, std::int64_t total) {
            shared->total.store(total, std::memory_order_relaxed);
            shared->copied.store(copied, std::memory_order_relaxed);
        };
        while (const Job* job = shared->nextJob()) {
            Outcome outcome;
            outcome.succeeded = (*job)(progress);
            // The reason belongs to this thread: it must be read here, before anything else
            // on this thread can fail.
            if (!outcome.succeeded)
                outcome.failure = LastCopyFailure();
            shared->outcome = std::move(outcome);
            if (shared->state.exchange(Done, std::memory_order_acq_rel) == Waiting) {
                // Posted to an object of the window's thread: the wait ends there. The waker
                // outlives this thread (the destructor joins it first).
                QMetaObject::invokeMethod(
                    waker,
                    [this] {
                        if (loop_)
                            loop_->quit();
                    },
                    Qt::QueuedConnection);
            }
        }
    });
}

CopyOnWorker::~CopyOnWorker() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->quit.store(true);
    }
    shared_->wake.notify_one();
    shared_->thread.join();
}

CopyOnWorker::Outcome CopyOnWorker::run(const Job& job, const ProgressView& showProgress) {
    Shared& shared = *shared_;
    shared.copied.store(0, std::memory_order_relaxed);
    shared.total.store(0, std::memory_order_relaxed);
    shared.state.store(Running, std::memory_order_release);
    shared.hand(&job);

    const bool quick = watchFor(
        kWindowWatch, [&shared] { return shared.state.load(std::memory_order_acquire) == Done; });
    int expected = Running;
    if (!quick &&
        shared.state.compare_exchange_strong(expected, Waiting, std::memory_order_acq_rel))
        waitInEventLoop(showProgress);
    // Done now (seen with acquire order): the worker's outcome is visible to this thread.
    Outcome outcome = std::move(shared.outcome);
    shared.state.store(Idle, std::memory_order_relaxed);
    return outcome;
}

void CopyOnWorker::waitInEventLoop(const ProgressView& showProgress) {
    Shared& shared = *shared_;
    QEventLoop loop;
    QTimer progressTimer;
    if (showProgress) {
        QObject::connect(&progressTimer, &QTimer::timeout, [&shared, &showProgress] {
            showProgress(shared.copied.load(std::memory_order_relaxed),
                         shared.total.load(std::memory_order_relaxed));
        });
        progressTimer.start(kProgressIntervalMs);
    }
    loop_ = &loop;
    const auto done = [&shared] { return shared.state.load(std::memory_order_acquire) == Done; };
    if (!done())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // An application that is quitting ends every event loop at once; the wait goes on
    // handling events without one until the copy has ended.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    loop_ = nullptr;
}
