#include "core/platform/partialmark.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/random.h>
#include <sys/xattr.h>

namespace platform::detail {

namespace {

constexpr char kPartialPrefix[] = ".kestrin-partial-";
constexpr std::size_t kRandomDigits = 16;
// In the user's namespace, the one an unprivileged program may write on its own files.
constexpr char kMarkName[] = "user.kestrin.partial";
constexpr char kMarkValue[] = "1";

std::uint64_t randomNumber() {
    std::uint64_t number = 0;
    if (::getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number)
        return number;
    // Early in the boot, before the kernel's pool is ready: the name needs to be unlikely to
    // repeat, not secret (the exclusive create settles any clash).
    static std::mt19937_64 fallback{std::random_device{}()};
    return fallback();
}

bool marksUnsupported(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace

std::string newPartialName(const std::string& folder) {
    char digits[kRandomDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(randomNumber()));
    const bool separated = !folder.empty() && folder.back() == '/';
    return folder + (separated ? "" : "/") + kPartialPrefix + digits;
}

bool hasPartialNameForm(const char* name) {
    const std::size_t prefixLength = sizeof kPartialPrefix - 1;
    if (std::strncmp(name, kPartialPrefix, prefixLength) != 0)
        return false;
    const char* digits = name + prefixLength;
    std::size_t length = 0;
    for (; digits[length] != '\0'; ++length) {
        const char c = digits[length];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return length == kRandomDigits;
}

void markAsPartial(int fd) {
    // Without the mark (no room for it, a file system without marks) the file is still
    // written; where the system keeps marks, a killed copy's file then stays behind rather
    // than a user's file being put at risk.
    (void)::fsetxattr(fd, kMarkName, kMarkValue, sizeof kMarkValue - 1, 0);
}

void removePartialMark(int fd) {
    // A file system that kept no mark has none to take off (ENODATA, or no marks at all).
    (void)::fremovexattr(fd, kMarkName);
}

bool carriesPartialMark(int fd) {
    char value[sizeof kMarkValue] = {};
    const ssize_t length = ::fgetxattr(fd, kMarkName, value, sizeof value);
    if (length < 0)
        return marksUnsupported(errno);
    return static_cast<std::size_t>(length) == sizeof kMarkValue - 1 &&
           std::memcmp(value, kMarkValue, sizeof kMarkValue - 1) == 0;
}

} // namespace platform::detail
