// What a user must be told when an in-place rewrite of an existing file ends midway: the
// file then holds the new content up to that point and its old content after it, which no
// one could tell from the reason for the failure alone.
#pragma once

#include <cstdint>
#include <string>

namespace tornrewrite {

// `failure` with the note "; the target now holds the first N bytes of the new content and
// the old content after them", N written with thousands separators ("1,441,771"). Where the
// old content was no longer than that, nothing of it is left to mention.
std::string withNote(const std::string& failure, std::int64_t newBytes, std::int64_t oldBytes);

} // namespace tornrewrite
