#include "core/platform/unnamedfile.h"

#include "core/platform/faults.h"
#include "core/platform/partialmark.h"
#include "core/platform/posix_detail.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

int openAnonymousFile(const std::string& folder, mode_t permissions) {
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::AnonymousFile, &injected)) {
        errno = injected;
        return -1;
    }
    if (!anonymousFilesCanBeNamed()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Made with its final permissions: it has no name anyone else could open it by.
    return openRetrying(folder.c_str(), O_TMPFILE | O_RDWR | O_NOCTTY, permissions);
}

// The errors with which a file system (or a kernel) says it has no anonymous files.
bool refusesAnonymousFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

bool linkThroughProc(int fd, const std::string& target) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Names an anonymous file. Linking the descriptor itself saves the path walk through /proc,
// but kernels allow it only to privileged programs or (since 6.10) to the one that opened
// the file; the others answer ENOENT, as for a missing folder, and the name in /proc tells
// which it was. The answer stays the same for the whole process.
bool linkAnonymousFile(int fd, const std::string& target) {
    static std::atomic<bool> directLinkRefused{false};
    if (directLinkRefused.load(std::memory_order_relaxed))
        return linkThroughProc(fd, target);
    int injected = 0;
    const bool refusalInjected =
        faults::detail::shouldFail(faults::Call::DescriptorLink, &injected);
    if (refusalInjected)
        errno = injected;
    else if (::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if ((errno != ENOENT && errno != EPERM) || !linkThroughProc(fd, target))
        return false;
    // A refusal a test made up says nothing about this kernel.
    if (!refusalInjected)
        directLinkRefused.store(true, std::memory_order_relaxed);
    return true;
}

// The file systems that have answered that they cannot rename without replacing. Asking such
// a one again costs a share a request per file (the kernel looks the new name up, under the
// folder's lock, before it refuses), so the answer is kept for the process.
std::mutex noReplaceRenameLock;
std::set<dev_t> noReplaceRenameRefused;

bool refusesNoReplaceRename(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int renameWithoutReplacing(dev_t device, const std::string& from, const std::string& to) {
    {
        const std::lock_guard<std::mutex> guard(noReplaceRenameLock);
        if (noReplaceRenameRefused.count(device) != 0) {
            errno = EINVAL;
            return -1;
        }
    }
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::NoReplaceRename, &injected)) {
        // A refusal a test made up says nothing about this file system.
        errno = injected;
        return -1;
    }
    const int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && refusesNoReplaceRename(errno)) {
        const int error = errno;
        const std::lock_guard<std::mutex> guard(noReplaceRenameLock);
        noReplaceRenameRefused.insert(device);
        errno = error;
    }
    return rc;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Errors with which a share's client says that a request's answer never came (its link
// dropped): the request may have been carried out all the same.
bool answerLost(int error) {
    return error == EIO || error == ENOTCONN || error == ETIMEDOUT || error == ECONNRESET ||
           error == ECONNABORTED;
}

// Whether `other` is a second name of the file named `ours`, where the files' numbers cannot
// tell: a share's client may number its files by their path. `ours` is given a modification
// time no other file has, and `other`, looked at anew, must show that time at the same length.
// Then `ours` gets its own time back. Any doubt (a look answered from a cache) says no.
bool secondNameOf(const std::string& ours, const std::string& other) {
    struct stat before;
    if (::lstat(ours.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;
    // Whole seconds between 1980 and 2000: a share may keep no finer times, and no copy of
    // this program gives a file such a time by chance.
    std::random_device random;
    time_t probe = before.st_mtim.tv_sec;
    while (probe == before.st_mtim.tv_sec)
        probe = 315532800 + static_cast<time_t>(random() % 631152000u);
    const struct timespec marked[2] = {{0, UTIME_OMIT}, {probe, 0}};
    if (::utimensat(AT_FDCWD, ours.c_str(), marked, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Asked through a new open of it: a share's client may answer a look by the name from
    // what it learnt of that name before, and one by the open file from the server.
    File look(openRetrying(other.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct statx seen;
    const bool same = look.isOpen() &&
                      ::statx(look.handle(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                              STATX_TYPE | STATX_SIZE | STATX_MTIME, &seen) == 0 &&
                      S_ISREG(seen.stx_mode) && seen.stx_mtime.tv_sec == probe &&
                      static_cast<off_t>(seen.stx_size) == before.st_size;
    look.close();
    const struct timespec back[2] = {{0, UTIME_OMIT}, before.st_mtim};
    (void)::utimensat(AT_FDCWD, ours.c_str(), back, AT_SYMLINK_NOFOLLOW);
    return same;
}

enum class Lock { Taken, Busy, Unavailable };

Lock lockWithoutWaiting(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0)
        return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unavailable;
}

// The hidden files this process has made, by path: on a share another computer's live file
// looks abandoned to the lock and the mark, this process's own never does.
std::mutex ownHiddenFilesLock;
std::set<std::string> ownHiddenFiles;

bool isOwnHiddenFile(const std::string& path) {
    const std::lock_guard<std::mutex> guard(ownHiddenFilesLock);
    return ownHiddenFiles.count(path) != 0;
}

void forgetOwnHiddenFile(const std::string& path) {
    const std::lock_guard<std::mutex> guard(ownHiddenFilesLock);
    ownHiddenFiles.erase(path);
}

// A live copy writes to its hidden file all the time; one left alone for a day is abandoned.
bool untouchedForADay(const struct stat& st) {
    constexpr time_t kDay = 24 * 60 * 60;
    return st.st_mtime < ::time(nullptr) - kDay;
}

// Removes the hidden files that copies into `folder` left when they were killed: those of
// this program's own name form that carry its mark and that no running copy holds locked.
// On a file system shared with other computers, where neither the lock nor the mark reaches
// them, only files plainly abandoned go as well: untouched for a day, or made by this
// process. Once per folder and process, so that a batch into one folder reads the folder
// once, not once per file.
void removeLeftoversIn(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> cleaned;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (!cleaned.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    const std::string prefix = folder + (folder.back() == '/' ? "" : "/");
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!hasPartialNameForm(entry->d_name))
            continue;
        const std::string path = prefix + entry->d_name;
        File file(openRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat held;
        struct stat named;
        // Only a regular file of ours whose lock we got, still under that name: a copy that
        // is writing its file holds the lock, and one that failed to get it starts anew.
        if (!file.isOpen() || ::fstat(file.handle(), &held) != 0 || !S_ISREG(held.st_mode) ||
            !carriesPartialMark(file.handle()) ||
            lockWithoutWaiting(file.handle()) != Lock::Taken ||
            ::lstat(path.c_str(), &named) != 0 || !sameEntry(held, named))
            continue;
        if (sharedWithOtherComputers(file.handle()) && !untouchedForADay(held) &&
            !isOwnHiddenFile(path))
            continue;
        // Removed while it is locked, so that no copy can take it over meanwhile; a share
        // that refuses to remove an open file (SMB) removes it once it is closed.
        if (::unlink(path.c_str()) != 0 && errno == EBUSY) {
            file.close();
            ::unlink(path.c_str());
        }
        forgetOwnHiddenFile(path);
    }
    ::closedir(dir);
}

// A new file under a hidden name in `folder`, locked for as long as it is open, so that a
// later copy can tell it from what a killed copy left behind, and marked as this program's.
// Where the file system has no locks it goes on without one, as before.
int openHiddenFile(const std::string& folder, mode_t permissions, std::string* path,
                   struct stat* held) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = newPartialName(folder);
        const int fd = openRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                                    permissions);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        const Lock lock = lockWithoutWaiting(fd);
        struct stat named;
        // Another copy may have taken the new file for a leftover in the moment before the
        // lock: it then holds the lock or has removed the name, and this copy starts anew.
        if (lock == Lock::Busy || ::fstat(fd, held) != 0 ||
            (lock == Lock::Taken &&
             (::lstat(name.c_str(), &named) != 0 || !sameEntry(*held, named)))) {
            closeIgnoringInterrupts(fd);
            continue;
        }
        markAsPartial(fd);
        {
            const std::lock_guard<std::mutex> guard(ownHiddenFilesLock);
            ownHiddenFiles.insert(name);
        }
        *path = std::move(name);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

UnnamedFile::UnnamedFile(const std::string& target, mode_t permissions)
    : target_(target), permissions_(permissions) {
    const std::string folder = folderOf(target);
    struct stat made;
    int fd = openAnonymousFile(folder, permissions);
    if (fd >= 0 && ::fstat(fd, &made) != 0) {
        const int error = errno;
        closeIgnoringInterrupts(fd);
        errno = error;
        fd = -1;
    } else if (fd < 0 && refusesAnonymousFiles(errno)) {
        removeLeftoversIn(folder);
        // With the final permissions where they let the owner read and write it (a file
        // the complete copy shows to the same users anyway): on a share, changing them
        // later costs requests. Anything narrower is set once the content is complete.
        const mode_t ownerWrites = S_IRUSR | S_IWUSR;
        fd = openHiddenFile(folder,
                            (permissions & ownerWrites) == ownerWrites ? permissions : ownerWrites,
                            &temporaryPath_, &made);
    }
    if (fd < 0) {
        recordFailure(errno);
        return;
    }
    file_ = File(fd);
    device_ = made.st_dev;
    inode_ = made.st_ino;
    mode_ = made.st_mode & 07777;
}

bool UnnamedFile::isThisFile(const std::string& path) const {
    struct stat named;
    return ::lstat(path.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_;
}

UnnamedFile::~UnnamedFile() {
    discard();
}

void UnnamedFile::discard() {
    // A file kept open between attempts may have lost its name to someone else's file
    // meanwhile: only this file's own name goes. It is closed first: a share that refuses to
    // remove an open file (SMB) removes it then. A file already closed for its naming is
    // still known by its identity.
    const bool stillNamed = !temporaryPath_.empty() && inode_ != 0 && isThisFile(temporaryPath_);
    file_.close();
    if (stillNamed && ::unlink(temporaryPath_.c_str()) == 0)
        forgetOwnHiddenFile(temporaryPath_);
    temporaryPath_.clear();
}

bool UnnamedFile::reopenByName(std::int64_t length, std::int64_t modified) {
    if (temporaryPath_.empty())
        return false;
    File again(openRetrying(temporaryPath_.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY));
    struct stat st;
    if (!again.isOpen() || ::fstat(again.handle(), &st) != 0 || st.st_dev != device_ ||
        st.st_ino != inode_ || !S_ISREG(st.st_mode) || st.st_size > length)
        return false;
    // Shorter, its time is that of the last write the server kept, not the one left.
    if (st.st_size == length &&
        std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec != modified)
        return false;
    // The old handle's lock goes with it; the new one takes it over at once. A file whose
    // naming was taken back lost its mark there: it gets it again.
    file_.close();
    file_ = std::move(again);
    (void)lockWithoutWaiting(file_.handle());
    markAsPartial(file_.handle());
    return true;
}

void UnnamedFile::settle(const struct timespec& modified) {
    // The file is written straight through (nothing is held back for a later close), so its
    // content is complete here: the attributes come after it, so that no later write moves
    // the modification time. Attributes are carried over as far as the file system allows;
    // the copy is judged by its content alone. The umask must not narrow what the source
    // allowed.
    const int fd = file_.handle();
    if (mode_ != permissions_ && ::fchmod(fd, permissions_) == 0)
        mode_ = permissions_;
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    (void)::futimens(fd, times);
}

bool UnnamedFile::name() {
    const std::string hidden = temporaryPath_;
    if (!giveTargetName(file_.handle())) {
        // A share whose link dropped fails the naming itself too: the file, whole under its
        // hidden name, is left to the caller to keep. One that lost the name to an entry
        // that appeared meanwhile goes.
        struct stat named;
        if (temporaryPath_.empty() || ::lstat(target_.c_str(), &named) == 0 ||
            !isThisFile(temporaryPath_))
            discard();
        return false;
    }
    const bool closed = file_.close();
    if (!closed) {
        // The content may not have arrived after all: take the name back, if it is still
        // ours. A share whose link dropped fails the close through the old connection while
        // the file stands whole or in part on the server: it goes back under its hidden name
        // for the next attempt to prove and go on from, instead of being copied again.
        takeNameBack(hidden);
        return false;
    }
    if (!hidden.empty())
        forgetOwnHiddenFile(hidden);
    // The hidden name goes only now: removed while the file was open, a share would first
    // move the file aside under a name of its own, and remove that at the close.
    if (!secondName_.empty())
        ::unlink(std::exchange(secondName_, std::string()).c_str());
    return true;
}

void UnnamedFile::takeNameBack(const std::string& hidden) {
    if (!isThisFile(target_) && (secondName_.empty() || !secondNameOf(secondName_, target_)))
        return;
    if (!secondName_.empty()) {
        // Named by a second link: the hidden name still stands, only the target's goes.
        ::unlink(target_.c_str());
        temporaryPath_ = std::exchange(secondName_, std::string());
        return;
    }
    // The hidden name is of this program's random form: nothing else comes under it.
    if (!hidden.empty() && ::rename(target_.c_str(), hidden.c_str()) == 0) {
        temporaryPath_ = hidden;
        return;
    }
    ::unlink(target_.c_str());
    if (!hidden.empty())
        forgetOwnHiddenFile(hidden);
}

bool UnnamedFile::giveTargetName(int fd) {
    if (temporaryPath_.empty())
        return linkAnonymousFile(fd, target_) || failNaming(errno);
    removePartialMark(fd);
    if (renameWithoutReplacing(device_, temporaryPath_, target_) == 0) {
        temporaryPath_.clear();
        return true;
    }
    if (!refusesNoReplaceRename(errno))
        return failNaming(errno);
    // No such rename on this file system: a second link cannot replace anything either.
    const bool linked = ::link(temporaryPath_.c_str(), target_.c_str()) == 0;
    int lostAnswer = 0;
    if (faults::detail::shouldFail(faults::Call::LostLinkAnswer, &lostAnswer)) {
        errno = lostAnswer;
    } else if (linked) {
        secondName_ = std::exchange(temporaryPath_, std::string());
        return true;
    }
    // A share whose link dropped while the link was made may have made it, or met a file that
    // came under the name meanwhile: the name is ours only when it leads to this very file.
    // The naming then goes on as if the answer had come.
    if (answerLost(errno)) {
        const int error = errno;
        if (isThisFile(target_) || secondNameOf(temporaryPath_, target_)) {
            secondName_ = std::exchange(temporaryPath_, std::string());
            return true;
        }
        errno = error;
    }
    // Only EEXIST says something about the name. File systems without hard links answer
    // with all sorts of errors (EPERM on FAT, EROFS from a FUSE server that leaves link
    // out, EMLINK, ENOSYS); where the link failed for another reason, the rename below
    // meets the same reason and reports it.
    if (errno == EEXIST)
        return failNaming(errno);
    return renameOverClaim();
}

// Neither a rename that cannot replace nor a second link: the name is claimed by an
// exclusive create, which fails on anything that stands there, and the complete file is
// renamed over that empty claim. Both are closed first: a share that refuses to rename an
// open file or to replace one (SMB) would refuse the rename, and a close that fails must
// fail the copy before the file has a name. What remains open is the moment between the
// last look at the claim and the rename: a program that opens the claim as an existing
// file to overwrite it then, or renames its own file onto it, loses that write.
bool UnnamedFile::renameOverClaim() {
    if (!file_.close())
        return failNaming(errno);
    struct stat claimed;
    {
        File claim(openRetrying(target_.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                                0600));
        if (!claim.isOpen())
            return failNaming(errno);
        if (::fstat(claim.handle(), &claimed) != 0 || !claim.close())
            return failNaming(errno);
    }
    // Still the empty file of the claim under that name: else another program has taken
    // it over meanwhile, and it stays as that program left it.
    const auto stillOurClaim = [&] {
        struct stat named;
        return ::lstat(target_.c_str(), &named) == 0 && sameEntry(named, claimed) &&
               named.st_size == 0;
    };
    if (!stillOurClaim())
        return failNaming(EEXIST);
    if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (stillOurClaim())
            ::unlink(target_.c_str());
        return failNaming(error);
    }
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
