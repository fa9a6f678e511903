/*
 * Moves whole contents in pieces that fit the 32-bit counts of File, relying on its rule that a
 * read falls short only at the end of the file.
 */
#include "core/platform/filecontent.h"

#include <algorithm>

namespace platform {

bool readToEnd(File& file, std::string* content) {
    char buffer[64 * 1024];
    for (;;) {
        const std::int32_t n = file.read(buffer, static_cast<std::int32_t>(sizeof buffer));
        if (n < 0)
            return false;
        content->append(buffer, static_cast<std::size_t>(n));
        // A file of exactly 64 KiB needs a second read, which delivers 0 bytes and ends the loop.
        if (n < static_cast<std::int32_t>(sizeof buffer))
            return true;
    }
}

bool writeWhole(File& file, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        // A File moves at most 2 GiB per call.
        const std::size_t chunk = std::min<std::size_t>(content.size() - done, 1 << 30);
        const auto size = static_cast<std::int32_t>(chunk);
        if (file.write(content.data() + done, size) != size)
            return false;
        done += chunk;
    }
    return true;
}

} // namespace platform
