#include "core/platform/durable.h"

#include "core/platform/failures_win32.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"

#include <windows.h>

namespace platform {

namespace {

// The target flushed: empty, or the reason it was not.
std::string flush(const std::string& target) {
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::Sync, &injected)) {
        win32::rememberFailure(ERROR_WRITE_FAULT);
        return lastFailure();
    }
    // Flushing needs write access; it shares everything, so no other program is kept out.
    const HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A read-only target (the copy carries the attribute over) cannot be opened for
        // writing at all: the system writes it back as it writes any closed file.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return std::string();
        win32::rememberLastError();
        return lastFailure();
    }
    const bool flushed = FlushFileBuffers(file) != 0;
    if (!flushed)
        win32::rememberLastError();
    CloseHandle(file);
    return flushed ? std::string() : lastFailure();
}

} // namespace

std::vector<std::string> makeDurable(const std::vector<std::string>& targets) {
    std::vector<std::string> failures;
    failures.reserve(targets.size());
    for (const std::string& target : targets)
        failures.push_back(flush(target));
    return failures;
}

} // namespace platform
