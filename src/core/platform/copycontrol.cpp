#include "core/platform/copycontrol.h"

#include "core/platform/keptcopy.h"

#include <chrono>
#include <thread>

namespace platform {

const char* const kCopyAbandoned = "copy abandoned";

namespace {
// In a run of small files the decision comes a few microseconds after the copy is complete;
// waking a sleeping thread costs about as much as such a copy, so the copy watches for it a
// short while before it sleeps.
constexpr auto kWatchForDecision = std::chrono::microseconds(300);
} // namespace

CopyControl::CopyControl() = default;
CopyControl::CopyControl(ProgressFunction progress) : progress_(std::move(progress)) {}
CopyControl::~CopyControl() = default;

void CopyControl::keep(std::unique_ptr<KeptCopy> kept) {
    kept_ = std::move(kept);
}

std::unique_ptr<KeptCopy> CopyControl::takeKept() {
    return std::move(kept_);
}

void CopyControl::interrupt() {
    keepWhatArrived_.store(true);
    abandon();
}

void CopyControl::abandon() {
    abandoned_.store(true);
    wakeWaiter();
}

void CopyControl::decideNaming(bool keep) {
    verdict_.store(keep ? kKeep : kDrop);
    wakeWaiter();
}

void CopyControl::wakeWaiter() {
    // Sequentially consistent with the waiter's `asleep_` and its look at the verdict: either
    // it sees the news before it sleeps, or this sees it asleep and wakes it.
    if (asleep_.load()) {
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }
}

bool CopyControl::mayName() {
    const auto decided = [this] { return verdict_.load() != kPending || abandoned_.load(); };
    const auto end = std::chrono::steady_clock::now() + kWatchForDecision;
    while (decisionSoon_ && !decided() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    if (!decided()) {
        std::unique_lock<std::mutex> lock(mutex_);
        asleep_.store(true);
        wake_.wait(lock, decided);
        asleep_.store(false);
    }
    const int verdict = verdict_.load();
    return (verdict == kGranted || verdict == kKeep) && !abandoned_.load();
}

} // namespace platform
