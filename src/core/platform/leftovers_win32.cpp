// The temporaries that killed copies leave behind on Windows, and their removal.
#include "core/platform/failures_win32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

namespace platform::win32 {

namespace {

constexpr char kOwnPrefix[] = "~kestrin-partial-";
constexpr char kSuffix[] = ".tmp";
constexpr std::size_t kOwnDigits = 16;

// A 64-bit number that is unlikely to repeat in this process or another: the counter, the
// clock, the process and the thread, mixed (the exclusive create settles any clash, so the
// name needs no secret).
std::uint64_t freshNumber() {
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                      (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                      (static_cast<std::uint64_t>(GetCurrentThreadId()) << 16) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser: neighbouring inputs give unrelated names.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A network path: a UNC name, or a drive the system calls remote. A relative folder is that
// of the current folder.
bool isOnANetwork(const std::string& folder) {
    char full[MAX_PATH];
    const DWORD length =
        GetFullPathNameA(folder.empty() ? "." : folder.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return false;
    if (full[0] == '\\' && full[1] == '\\')
        return true;
    const char root[] = {full[0], ':', '\\', '\0'};
    return full[1] == ':' && GetDriveTypeA(root) == DRIVE_REMOTE;
}

// Last written more than a day ago, by this machine's clock.
bool olderThanADay(const FILETIME& written) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr std::uint64_t kDay = 24ull * 60 * 60 * 10000000; // in 100 ns
    return ticks(now) > ticks(written) && ticks(now) - ticks(written) > kDay;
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

std::string temporaryName(TemporaryForm form) {
    const std::uint64_t number = freshNumber();
    char name[64];
    if (form == TemporaryForm::Own)
        std::snprintf(name, sizeof name, "%s%016llx%s", kOwnPrefix,
                      static_cast<unsigned long long>(number), kSuffix);
    else
        std::snprintf(name, sizeof name, "~ks%04X%s", static_cast<unsigned>(number & 0xFFFF),
                      kSuffix);
    return name;
}

bool hasTemporaryNameForm(const char* name) {
    const std::size_t prefix = sizeof kOwnPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (std::strlen(name) != prefix + kOwnDigits + suffix ||
        std::strncmp(name, kOwnPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kOwnDigits, kSuffix) != 0)
        return false;
    for (std::size_t at = prefix; at < prefix + kOwnDigits; ++at) {
        const char c = name[at];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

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
    const HANDLE search = FindFirstFileA((folder + kOwnPrefix + "*" + kSuffix).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const bool network = isOnANetwork(folder);
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            hasTemporaryNameForm(found.cFileName) &&
            (!network || olderThanADay(found.ftLastWriteTime)))
            removeIfUnused(folder + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace platform::win32
