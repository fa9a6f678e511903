// The temporaries that killed copies leave behind on Windows, and their removal.
#include "core/platform/failures_win32.h"

#include <windows.h>

#include <mutex>
#include <set>

namespace platform::win32 {

namespace {

// "~ks", four capital hexadecimal digits, ".tmp": the names reserveTemporaryBeside makes,
// and nothing that merely resembles them.
bool isTemporaryName(const char* name) {
    const std::string text = name;
    if (text.size() != 11 || text.compare(0, 3, "~ks") != 0 || text.compare(7, 4, ".tmp") != 0)
        return false;
    for (std::size_t at = 3; at < 7; ++at) {
        const char c = text[at];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// Removes the file only when this is its only open: an open that shares nothing fails while
// a running copy holds it. A read-only attribute (carried over from a read-only source) is
// cleared first, through the same open.
void removeIfUnused(const std::string& path) {
    const HANDLE file =
        CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        if (basic.FileAttributes == 0)
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(file);
}

} // namespace

void HeldTemporary::hold(void* handle) {
    release();
    handle_ = handle;
}

void HeldTemporary::release() {
    if (handle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

void removeLeftoverTemporaries(const std::string& folder) {
    // Copies run on several threads; each folder is looked at by the first of them.
    static std::mutex guard;
    static std::set<std::string> cleaned;
    {
        std::lock_guard<std::mutex> lock(guard);
        if (!cleaned.insert(folder).second)
            return;
    }
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "~ks*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            isTemporaryName(found.cFileName))
            removeIfUnused(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace platform::win32
