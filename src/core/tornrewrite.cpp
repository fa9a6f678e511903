/*
 * Extends a failure text with how far the new content got, grouping the byte count's digits.
 */
#include "core/tornrewrite.h"

namespace tornrewrite {

namespace {

std::string withThousandsSeparators(std::int64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1441771 gets them at i =
        // 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

} // namespace

std::string withNote(const std::string& failure, std::int64_t newBytes, std::int64_t oldBytes) {
    return failure + "; the target now holds the first " + withThousandsSeparators(newBytes) +
           " bytes of the new content" +
           (oldBytes > newBytes ? " and the old content after them" : "");
}

} // namespace tornrewrite
