/*
 * Inserts separators from the right end, so positions still to visit never shift.
 */
#include "core/groupeddigits.h"

namespace groupeddigits {

std::string groupedDigits(std::int64_t value, const std::string& separator) {
    std::string digits = std::to_string(value);
    const std::size_t first = value < 0 ? 1 : 0;
    // With -123456, `first` is 1: one insertion at 4, none after the sign.
    for (std::size_t at = digits.size(); at > first + 3;) {
        at -= 3;
        digits.insert(at, separator);
    }
    return digits;
}

} // namespace groupeddigits
