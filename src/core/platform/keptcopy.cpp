/*
 * Loads the stretch before an offset from both files into memory and compares the two.
 */
#include "core/platform/keptcopy.h"

#include <algorithm>
#include <vector>

namespace platform {

bool readTheSameBefore(File& a, File& b, std::int64_t offset) {
    // Near the start the stretch shrinks: offset 100 gives start 0 and count 100.
    const std::int64_t start = std::max<std::int64_t>(0, offset - kResumeCheckBytes);
    const auto count = static_cast<std::int32_t>(offset - start);
    if (count == 0)
        return true;
    std::vector<char> fromA(static_cast<std::size_t>(count));
    std::vector<char> fromB(static_cast<std::size_t>(count));
    // A read that returns less than count yields false, even if the bytes read agree.
    return a.readAt(start, fromA.data(), count) == count &&
           b.readAt(start, fromB.data(), count) == count && fromA == fromB;
}

} // namespace platform
