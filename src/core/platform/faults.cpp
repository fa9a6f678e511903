#include "core/platform/faults.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform::faults {

namespace {

constexpr int kCalls = static_cast<int>(Call::Count);

// One lock for every slot: the count down, its error and its re-arm change together, so that
// calls from several threads (copies ahead run at once) each count exactly once, and an
// arming is seen whole or not at all.
struct Pending {
    int countdown = 0; // 0: nothing armed
    int error = 0;
    int period = 0; // armed again after each failure, when not 0
};

std::mutex lock;
Pending pending[kCalls];
// Lets the program's calls pass without the lock while nothing is armed.
std::atomic<bool> anyArmed{false};

void arm(Call call, int nth, int error, bool again) {
    const int calls = nth > 0 ? nth : 1;
    const std::lock_guard<std::mutex> guard(lock);
    Pending& slot = pending[static_cast<int>(call)];
    slot.countdown = calls;
    slot.error = error;
    slot.period = again ? calls : 0;
    anyArmed.store(true);
}
std::atomic<std::int64_t> readRate{0};
std::atomic<std::int64_t> readCount{0};

} // namespace

void failCall(Call call, int nth, int error) {
    arm(call, nth, error, false);
}

void failEvery(Call call, int nth, int error) {
    arm(call, nth, error, true);
}

void setReadRate(std::int64_t bytesPerSecond) {
    readRate.store(bytesPerSecond > 0 ? bytesPerSecond : 0);
}

std::int64_t bytesRead() {
    return readCount.load();
}

void reset() {
    readCount.store(0);
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (Pending& slot : pending)
            slot = Pending();
        anyArmed.store(false);
    }
    readRate.store(0);
}

namespace detail {

bool shouldFail(Call call, int* error) {
    if (!anyArmed.load(std::memory_order_relaxed))
        return false;
    const std::lock_guard<std::mutex> guard(lock);
    Pending& slot = pending[static_cast<int>(call)];
    if (slot.countdown == 0 || --slot.countdown > 0)
        return false;
    *error = slot.error;
    slot.countdown = slot.period;
    return true;
}

void waitForRead(std::int64_t bytes) {
    const std::int64_t rate = readRate.load(std::memory_order_relaxed);
    if (rate <= 0 || bytes <= 0)
        return;
    // Multiplying first keeps the fraction: 500 bytes at 1000 per second give 500000 microseconds,
    // where dividing first would give 0.
    std::this_thread::sleep_for(std::chrono::microseconds(bytes * 1000000 / rate));
}

void countRead(std::int64_t bytes) {
    readCount.fetch_add(bytes, std::memory_order_relaxed);
}

} // namespace detail

} // namespace platform::faults
