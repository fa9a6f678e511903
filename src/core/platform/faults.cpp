/*
 * Counts file calls down to a failure armed by a test: the backend asks shouldFail() before a
 * system call and reports the armed error instead of making it. The state is process-wide and
 * atomic, so threads share one countdown per kind of call.
 */
#include "core/platform/faults.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform::faults {

namespace {

constexpr int kCalls = static_cast<int>(Call::Count);

struct Pending {
    std::atomic<int> countdown{0}; // 0: nothing armed
    std::atomic<int> error{0};
    std::atomic<int> period{0}; // armed again after each failure, when not 0
};

Pending pending[kCalls];
std::atomic<bool> anyArmed{false};
std::atomic<std::int64_t> readRate{0};
std::atomic<std::int64_t> readCount{0};

} // namespace

void failCall(Call call, int nth, int error) {
    Pending& slot = pending[static_cast<int>(call)];
    slot.period.store(0);
    slot.error.store(error);
    slot.countdown.store(nth > 0 ? nth : 1);
    anyArmed.store(true);
}

void failEvery(Call call, int nth, int error) {
    failCall(call, nth, error);
    // failCall() clears the period, so it has to be set afterwards.
    pending[static_cast<int>(call)].period.store(nth > 0 ? nth : 1);
}

void setReadRate(std::int64_t bytesPerSecond) {
    readRate.store(bytesPerSecond > 0 ? bytesPerSecond : 0);
}

std::int64_t bytesRead() {
    return readCount.load();
}

void reset() {
    readCount.store(0);
    // Old errors and periods may stay: they are read only when a countdown runs out, and
    // failCall() rewrites both.
    for (Pending& slot : pending)
        slot.countdown.store(0);
    anyArmed.store(false);
    readRate.store(0);
}

namespace detail {

bool shouldFail(Call call, int* error) {
    if (!anyArmed.load(std::memory_order_relaxed))
        return false;
    Pending& slot = pending[static_cast<int>(call)];
    int left = slot.countdown.load();
    while (left > 0) {
        // A lost exchange reloads `left`, so one call takes each count: armed with 3, two calls
        // pass and the third fails.
        if (slot.countdown.compare_exchange_weak(left, left - 1)) {
            if (left != 1)
                return false;
            *error = slot.error.load();
            if (const int period = slot.period.load())
                slot.countdown.store(period);
            return true;
        }
    }
    return false;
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
