/*
 * Judges by sizes alone whether a source was cut off, and words that failure with grouped byte
 * counts.
 */
#include "core/platform/sourceend.h"

namespace platform {

bool endedEarly(const File& in, const std::string& path, std::int64_t read,
                std::int64_t sizeAtOpen) {
    if (read >= sizeAtOpen || !detail::sizeIsContentLength(in))
        return false;
    // Only a short read gets here, so a complete copy never looks the path up again.
    const FileIdentity now = identityOfPath(path);
    return !now.known() || now.size > read;
}

std::string endedEarlyReason(std::int64_t read, std::int64_t sizeAtOpen) {
    return "the file ended early: " + withThousandsSeparators(read) + " of " +
           withThousandsSeparators(sizeAtOpen) + " bytes read";
}

std::string withThousandsSeparators(std::int64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // With 1441771, six digits remain at index 1 and three at 4, giving 1,441,771.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

} // namespace platform
