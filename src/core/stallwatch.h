// Tells when a copy has made no progress for a while: a source on a share that hung, or a
// FUSE server that stopped answering, holds a read for good. An in-place rewrite cannot be
// dropped like a new file, so the user must learn that waiting will not help.
#pragma once

#include <chrono>
#include <cstdint>

namespace copyrun {

class StallWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallWatch(Clock::duration limit) : limit_(limit) {}

    // A copy begins: nothing copied yet, as of now.
    void start();
    // The copy has ended; stalled() is false again.
    void stop();
    // Told the bytes copied so far, about every progress interval. True on the one call that
    // finds no progress for the whole limit, so that the caller tells it once.
    bool justStalled(std::int64_t copied);
    // A copy is being watched and has made no progress for the limit.
    bool stalled() const { return stalled_; }

private:
    Clock::duration limit_;
    bool watching_ = false;
    bool stalled_ = false;
    std::int64_t copied_ = 0;
    Clock::time_point lastProgress_;
};

} // namespace copyrun
