#include "core/platform/copycontrol.h"

#include "core/platform/keptcopy.h"

namespace platform {

const char* const kCopyAbandoned = "copy abandoned";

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
    // Asleep until told: watching for the decision would burn a processor that the window's
    // thread or another copy could use.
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
