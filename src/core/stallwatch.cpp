/*
 * Measures by polling how long a byte count has stood still: start() arms the watch, justStalled()
 * compares each count with the previous one, and stop() disarms it.
 */
#include "core/stallwatch.h"

namespace copyrun {

void StallWatch::start() {
    watching_ = true;
    stalled_ = false;
    copied_ = 0;
    lastProgress_ = Clock::now();
}

void StallWatch::stop() {
    watching_ = false;
    stalled_ = false;
}

bool StallWatch::justStalled(std::int64_t copied) {
    if (!watching_)
        return false;
    const Clock::time_point now = Clock::now();
    // Any change also re-arms the report, so a copy that resumes and hangs again is reported
    // again.
    if (copied != copied_) {
        copied_ = copied;
        lastProgress_ = now;
        stalled_ = false;
        return false;
    }
    if (stalled_ || now - lastProgress_ < limit_)
        return false;
    stalled_ = true;
    return true;
}

} // namespace copyrun
