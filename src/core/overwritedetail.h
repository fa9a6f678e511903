// The line under the overwrite question that tells the two files apart: "Existing: 0.6 MB,
// 2017-05-03 14:22 — New: 4.0 MB, 2024-08-01 09:10", its numbers and times in the user's
// locale, which the window knows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace overwritedetail {

struct FileFacts {
    bool known = false;
    std::int64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970, UTC
};

struct Facts {
    FileFacts existing; // the target that would be overwritten
    FileFacts incoming; // the source that would replace it
};

// The two files as they are now.
Facts factsOf(const std::string& source, const std::string& target);

// How the window's locale writes a number with a fixed count of decimals, and a local date
// and time to the minute; both in UTF-8.
struct LocaleFormat {
    std::function<std::string(double value, int decimals)> number;
    std::function<std::string(std::int64_t secondsSince1970)> dateTime;
};

// A size as a file manager shows it: bytes below one KB, else KB, MB or GB (of 1,024) with
// one decimal, so that 0.6 MB and 4.0 MB stand side by side.
std::string sizeText(std::int64_t bytes, const LocaleFormat& format);

// The whole line, in UTF-8; a file whose facts are unknown shows as "?".
std::string detailText(const Facts& facts, const LocaleFormat& format);

} // namespace overwritedetail
