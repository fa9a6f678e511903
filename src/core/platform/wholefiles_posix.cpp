// POSIX backend for whole-file reads and safe rewrites.
#include "core/platform/wholefiles.h"

#include "core/platform/filecontent.h"
#include "core/platform/files.h"
#include "core/platform/posix_detail.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

mode_t permissionsForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// A link is written through, a dangling one too: the store creates the file it names.
// Renaming over the link itself would replace it by a plain file.
std::string fileBehind(const std::string& path) {
    constexpr int kMaxLinks = 40; // as the kernel's own limit; a loop then fails to open
    std::string current = path;
    for (int links = 0; links < kMaxLinks; ++links) {
        struct stat info;
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
            return current;
        const std::string named(target, static_cast<std::size_t>(n));
        current = named.front() == '/' ? named : detail::folderOf(current) + '/' + named;
    }
    return current;
}

// Waits a little for another program's store to finish. False only when it takes too long;
// where the file system has no locks, the store goes on without one.
bool lockExclusively(int fd) {
    constexpr int kAttempts = 500; // 5 s: a store of a small file takes milliseconds
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        ::usleep(10000);
    }
    return false;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes what stands under `name` and cannot serve as the temporary, once no store of
// another program is writing it. Only a file we could open is locked first.
void removeStranger(const std::string& name) {
    File file(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.isOpen() && !lockExclusively(file.handle()))
        return;
    ::unlink(name.c_str());
}

// The one temporary file beside the file to store, `name`, opened empty and locked. A store
// that was killed leaves it behind and the next store takes it over, so that kills never
// pile up temporaries. Two programs storing at once take turns: each holds the lock from
// opening the temporary until it has been renamed over the file, and a program that waited
// for the lock starts again when the name no longer leads to the file it opened.
File lockedTemporary(const std::string& name) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        File file(
            ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!file.isOpen()) {
            // A link or a file of another user under the name is never written through.
            if (errno != ELOOP && errno != EACCES && errno != EPERM)
                return File();
            removeStranger(name);
            continue;
        }
        if (!lockExclusively(file.handle()))
            return File();
        struct stat held;
        struct stat named;
        if (::fstat(file.handle(), &held) != 0)
            return File();
        if (::lstat(name.c_str(), &named) != 0 || !sameEntry(held, named))
            continue; // the store before this one renamed or removed it meanwhile
        if (!S_ISREG(held.st_mode) || held.st_nlink != 1) {
            // Not a temporary a store left behind (a device, another file's second name).
            ::unlink(name.c_str());
            continue;
        }
        if (::ftruncate(file.handle(), 0) != 0)
            return File();
        return file;
    }
    return File();
}

// Rewrites an existing file where it stands, for a folder the user may not add a file to
// (a portable copy in a folder of root's, with a Kestrin.ini the user may write). The new
// content is written whole over the old before the file is cut to its length, so that a
// write failing midway leaves the file no shorter than it was: new bytes, then old ones.
// Stores of other programs into the same file take turns through the file's lock.
bool rewriteInPlace(const std::string& path, const std::string& content) {
    File file(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file.isOpen() || ::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !lockExclusively(file.handle()))
        return false;
    return writeWhole(file, content) &&
           ::ftruncate(file.handle(), static_cast<off_t>(content.size())) == 0 &&
           ::fsync(file.handle()) == 0 && file.close();
}

bool mayAddFileTo(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Writes `content` to the temporary beside `path` and renames it over `path`. The temporary
// is removed again on every failure, so `path` is either the old or the new file.
bool replaceFile(const std::string& path, const std::string& content, const struct stat* old) {
    const std::string temporary = path + ".tmp";
    File file = lockedTemporary(temporary);
    if (!file.isOpen())
        return false;

    bool written = writeWhole(file, content);
    if (written) {
        if (old != nullptr) {
            // Keep the file's owner where the rights allow it (root writing a user's file).
            if (old->st_uid != ::geteuid() || old->st_gid != ::getegid())
                (void)::fchown(file.handle(), old->st_uid, old->st_gid);
            written = ::fchmod(file.handle(), old->st_mode & 07777) == 0;
        } else {
            written = ::fchmod(file.handle(), permissionsForNewFile()) == 0;
        }
    }
    written = written && ::fsync(file.handle()) == 0;
    // The lock is held until the rename is done: close only afterwards.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The content is on disk already (fsync above): a failing close changes nothing.
    (void)file.close();

    // Make the rename itself durable; the file is already complete either way.
    File folder(::open(detail::folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen())
        (void)::fsync(folder.handle());
    return true;
}

} // namespace

WholeFileRead readWholeFile(const std::string& path, std::string* content) {
    content->clear();
    File file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen())
        return errno == ENOENT ? WholeFileRead::Missing : WholeFileRead::Failed;
    struct stat info;
    if (::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode))
        return WholeFileRead::Failed;
    return readToEnd(file, content) ? WholeFileRead::Read : WholeFileRead::Failed;
}

bool rewriteWholeFile(const std::string& path,
                      const std::function<std::string(const std::string&)>& change) {
    const std::string target = fileBehind(path);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return false;
    // Renaming in a writable folder would succeed even over a write-protected file, but
    // the user protected it so that it is not changed.
    if (exists &&
        (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0))
        return false;

    std::string content;
    const WholeFileRead read = readWholeFile(target, &content);
    if (read == WholeFileRead::Failed || (exists && read == WholeFileRead::Missing))
        return false;

    if (exists && !mayAddFileTo(detail::folderOf(target)))
        return rewriteInPlace(target, change(content));
    return replaceFile(target, change(content), exists ? &old : nullptr);
}

} // namespace platform
