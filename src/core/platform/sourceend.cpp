#include "core/platform/sourceend.h"

#include "core/groupeddigits.h"

namespace platform {

bool endedEarly(const File& in, const std::string& path, std::int64_t read,
                std::int64_t sizeAtOpen) {
    if (read >= sizeAtOpen || !detail::sizeIsContentLength(in))
        return false;
    const FileIdentity now = identityOfPath(path);
    return !now.known() || now.size > read;
}

std::string endedEarlyReason(std::int64_t read, std::int64_t sizeAtOpen) {
    return "the file ended early: " + groupeddigits::groupedDigits(read) + " of " +
           groupeddigits::groupedDigits(sizeAtOpen) + " bytes read";
}

} // namespace platform
