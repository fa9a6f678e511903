#include "core/platform/durable.h"

#include "core/platform/failures_win32.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"

#include <windows.h>

#include <algorithm>
#include <system_error>
#include <thread>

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

// Flushes of many targets are made on a few threads at once: each waits for its disk on its
// own, and a disk (or a share's server) takes several of them as one write. A handful of
// targets is flushed in turn, on the caller's thread.
constexpr std::size_t kTargetsPerFlushThread = 32;
constexpr std::size_t kFlushThreads = 8;

} // namespace

std::vector<std::string> makeDurable(const std::vector<std::string>& targets) {
    std::vector<std::string> failures(targets.size());
    const std::size_t threads =
        std::min(kFlushThreads, std::max<std::size_t>(1, targets.size() / kTargetsPerFlushThread));
    const auto flushEvery = [&](std::size_t first) {
        for (std::size_t i = first; i < targets.size(); i += threads)
            failures[i] = flush(targets[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t first = 1; first < threads; ++first) {
        try {
            helpers.emplace_back(flushEvery, first);
        } catch (const std::system_error&) {
            flushEvery(first); // no thread to be had: those targets on this one
        }
    }
    flushEvery(0);
    for (std::thread& helper : helpers)
        helper.join();
    return failures;
}

} // namespace platform
