// The program's side of the fault seam: no call ever fails on purpose and no read is slowed.
// Test programs link the real seam (faults.cpp) instead; see src/CMakeLists.txt.
#include "core/platform/faults.h"

namespace platform::faults::detail {

bool shouldFail(Call, int*) {
    return false;
}

void waitForRead(std::int64_t) {}

void countRead(std::int64_t) {}

} // namespace platform::faults::detail
