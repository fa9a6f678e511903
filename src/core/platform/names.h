// Where the names in a path text begin, counted in characters of the system's encoding rather
// than in bytes: in a double-byte code page such as 932 (Japanese), the second byte of a
// character may be the byte of the backslash, and cutting there would give another name.
#pragma once

#include "core/platform/files.h"

#include <string>

namespace platform {

#ifdef _WIN32
// The position of the last name boundary (kNameBoundaries) in `path` that is a character of
// its own in the process's code page, or npos when there is none.
std::size_t lastNameBoundary(const std::string& path);
#else
// UTF-8 and the other encodings of POSIX systems never use the byte of '/' inside a character.
inline std::size_t lastNameBoundary(const std::string& path) {
    return path.find_last_of(kNameBoundaries);
}
#endif

#ifdef _WIN32
// The form under which the file system tells two names in one folder apart: Windows' file
// systems ignore case, so the name in capitals (as the system maps the process's code page).
std::string nameKey(const std::string& name);
#else
inline std::string nameKey(const std::string& name) {
    return name;
}
#endif

// The path up to and including its last name boundary (a separator, or a drive's colon on
// Windows), or empty when it holds none. The one place that cuts the folder off a path.
inline std::string folderPartOf(const std::string& path) {
    const std::size_t cut = lastNameBoundary(path);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// True when `path` ends in a name boundary that is a character of its own.
inline bool endsInNameBoundary(const std::string& path) {
    return !path.empty() && lastNameBoundary(path) == path.size() - 1;
}

} // namespace platform
