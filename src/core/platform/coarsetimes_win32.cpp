#include "core/platform/coarsetimes.h"

#include <windows.h>

#include <cwchar>

namespace platform {

bool identityTellsChanges(const File& file) {
    if (!file.isOpen())
        return false;
    const auto handle = static_cast<HANDLE>(file.handle());
    // A file on a share: the client's answers are the server's, perhaps cached.
    FILE_REMOTE_PROTOCOL_INFO remote{};
    if (GetFileInformationByHandleEx(handle, FileRemoteProtocolInfo, &remote, sizeof remote))
        return false;
    wchar_t type[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, type,
                                       MAX_PATH + 1))
        return false;
    // FAT keeps times in steps of two seconds, and neither it nor exFAT keeps a change time.
    return std::wcscmp(type, L"FAT") != 0 && std::wcscmp(type, L"FAT32") != 0 &&
           std::wcscmp(type, L"exFAT") != 0;
}

} // namespace platform
