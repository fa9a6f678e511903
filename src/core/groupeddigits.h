// Byte counts as people read them: digits grouped by three.
#pragma once

#include <cstdint>
#include <string>

namespace groupeddigits {

// `value` with `separator` between each group of three digits: "16,777,216". The reasons a
// run gives use ","; the tooltips pass the window's locale's (",", ".", a narrow space, ...).
std::string groupedDigits(std::int64_t value, const std::string& separator = ",");

} // namespace groupeddigits
