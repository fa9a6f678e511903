#include "core/platform/names.h"

#include <windows.h>

#include <cstring>
#include <string>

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

std::string nameKey(const std::string& name) {
    // Through UTF-16, where the system's own case mapping works for every code page.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0)
        return name;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), &wide[0], length);
    CharUpperBuffW(&wide[0], static_cast<DWORD>(length));
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string key(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &key[0], bytes, nullptr, nullptr);
    return key;
}

} // namespace platform
