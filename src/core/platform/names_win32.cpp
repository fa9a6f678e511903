#include "core/platform/names.h"

#include <windows.h>

#include <cstring>

namespace platform {

std::size_t lastNameBoundary(const std::string& path) {
    // UTF-8 (the code page the program's manifest asks for) and the single-byte code pages
    // never use a boundary's byte inside a character; the double-byte ones do, as the second
    // byte of a lead byte's pair.
    CPINFO info;
    const bool doubleByte = GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
    std::size_t last = std::string::npos;
    for (std::size_t at = 0; at < path.size(); ++at) {
        const char c = path[at];
        if (doubleByte && IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(c))) {
            ++at; // the trail byte belongs to this character
            continue;
        }
        if (c != '\0' && std::strchr(kNameBoundaries, c) != nullptr)
            last = at;
    }
    return last;
}

} // namespace platform
