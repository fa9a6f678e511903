#include "core/platform/unnamedfile.h"

#include "core/platform/faults.h"
#include "core/platform/posix_detail.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::detail {

namespace {

constexpr const char* kAppearedMeanwhile = "a file appeared under this name during the copy";

// An anonymous file is named through its entry in /proc, which a chroot may lack.
bool anonymousFilesCanBeNamed() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

int openAnonymousFile(const std::string& folder) {
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::AnonymousFile, &injected)) {
        errno = injected;
        return -1;
    }
    if (!anonymousFilesCanBeNamed()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return openRetrying(folder.c_str(), O_TMPFILE | O_RDWR | O_NOCTTY, 0600);
}

// The errors with which a file system (or a kernel) says it has no anonymous files.
bool refusesAnonymousFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::NoReplaceRename, &injected)) {
        errno = injected;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

bool entryExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

UnnamedFile::UnnamedFile(const std::string& target) : target_(target) {
    const std::string folder = folderOf(target);
    int fd = openAnonymousFile(folder);
    if (fd < 0 && refusesAnonymousFiles(errno)) {
        std::string path = folder + (folder.back() == '/' ? "" : "/") + ".kestrin-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            temporaryPath_ = std::move(path);
    }
    if (fd < 0) {
        recordFailure(errno);
        return;
    }
    file_ = File(fd);
}

UnnamedFile::~UnnamedFile() {
    discard();
}

void UnnamedFile::discard() {
    file_.close();
    if (!temporaryPath_.empty())
        ::unlink(std::exchange(temporaryPath_, std::string()).c_str());
}

bool UnnamedFile::finish(mode_t permissions, const struct timespec& modified) {
    // The file is written straight through (nothing is held back for a later close), so its
    // content is complete here: the attributes first, so that no later write moves the
    // modification time, then the name, then the close.
    const int fd = file_.handle();
    // Attributes are carried over as far as the file system allows; the copy is judged by
    // its content alone. The umask must not narrow what the source allowed.
    (void)::fchmod(fd, permissions);
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    (void)::futimens(fd, times);

    struct stat made;
    if (::fstat(fd, &made) != 0) {
        recordFailure(errno);
        discard();
        return false;
    }
    if (!giveTargetName(fd)) {
        discard();
        return false;
    }
    if (!file_.close()) {
        // The content may not have arrived after all: take the name back, if it is still ours.
        struct stat named;
        if (::lstat(target_.c_str(), &named) == 0 && named.st_dev == made.st_dev &&
            named.st_ino == made.st_ino)
            ::unlink(target_.c_str());
        return false;
    }
    return true;
}

bool UnnamedFile::giveTargetName(int fd) {
    if (temporaryPath_.empty()) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        return ::linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
               failNaming(errno);
    }
    if (renameWithoutReplacing(temporaryPath_, target_) == 0) {
        temporaryPath_.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return failNaming(errno);
    // No such rename on this file system: a second link cannot replace anything either.
    if (::link(temporaryPath_.c_str(), target_.c_str()) == 0) {
        ::unlink(std::exchange(temporaryPath_, std::string()).c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return failNaming(errno);
    // Neither: a look just before a plain rename is the closest that such a file system
    // allows.
    if (entryExists(target_))
        return failNaming(EEXIST);
    if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0)
        return failNaming(errno);
    temporaryPath_.clear();
    return true;
}

bool UnnamedFile::failNaming(int error) {
    struct stat st;
    if (error == EEXIST && ::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        recordFailure(EISDIR);
    else if (error == EEXIST)
        recordFailure(EEXIST, kAppearedMeanwhile);
    else
        recordFailure(error);
    return false;
}

} // namespace platform::detail
