// POSIX backend of the platform layer.
#include "core/platform/files.h"

#include "core/platform/faults.h"
#include "core/platform/keptcopy.h"
#include "core/platform/names.h"
#include "core/platform/posix_detail.h"
#include "core/platform/rewriteroom.h"
#include "core/platform/sourceend.h"
#include "core/platform/unnamedfile.h"
#include "core/platform/verify.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

namespace {
thread_local std::string lastFailureText;
thread_local bool failedReading = false; // the last failure was a read of a file's content
thread_local bool failedForRoom = false; // the last failure was a full disk or quota
} // namespace

void recordFailure(int error) {
    failedReading = false;
    failedForRoom = error == ENOSPC || error == EDQUOT;
    char buffer[256];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    lastFailureText = ::strerror_r(error, buffer, sizeof buffer);
    errno = error;
}

void recordFailure(int error, const char* reason) {
    failedReading = false;
    failedForRoom = error == ENOSPC || error == EDQUOT;
    lastFailureText = reason;
    errno = error;
}

int closeIgnoringInterrupts(int fd) {
    // On Linux the descriptor is gone even when close reports EINTR; retrying could close
    // a descriptor another part of the program has just been given.
    const int rc = ::close(fd);
    return (rc == 0 || errno == EINTR) ? 0 : -1;
}

std::string folderOf(const std::string& path) {
    const std::string folder = platform::folderPartOf(path);
    if (folder.empty())
        return ".";
    return folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
}

int openRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether the file system of `fd` is one other computers write too, or one whose locks may
// stay inside this machine: a network file system, or FUSE (sshfs, smbnetfs), whose server
// may pass no lock requests on. There a lock taken and a mark missing say nothing of a copy
// running elsewhere.
bool sharedWithOtherComputers(int fd) {
    constexpr long kShared[] = {0x65735546 /* FUSE */,
                                0x6969 /* NFS */,
                                0x517b /* smbfs */,
                                static_cast<long>(0xff534d42) /* CIFS */,
                                static_cast<long>(0xfe534d42) /* SMB2 */,
                                0x01021997 /* 9p */,
                                0x00c36400 /* Ceph */,
                                0x5346414f /* AFS */};
    struct statfs where;
    if (::fstatfs(fd, &where) != 0)
        return true;
    for (const long type : kShared) {
        if (static_cast<long>(where.f_type) == type)
            return true;
    }
    return false;
}

bool sizeIsContentLength(const File& file) {
    // The kernel's own views, whose files report a size of their own making.
    constexpr long kMadeUpSizes[] = {0x62656572 /* sysfs */,      0x9fa0 /* proc */,
                                     0x64626720 /* debugfs */,    0x74726163 /* tracefs */,
                                     0x73636673 /* securityfs */, 0x62656570 /* configfs */,
                                     0x27e0eb /* cgroup */,       0x63677270 /* cgroup2 */};
    struct statfs where;
    if (::fstatfs(file.handle(), &where) != 0)
        return true;
    for (const long type : kMadeUpSizes) {
        if (static_cast<long>(where.f_type) == type)
            return false;
    }
    return true;
}

} // namespace detail

bool writesCrossANetwork(const File& file) {
    return file.isOpen() && detail::sharedWithOtherComputers(file.handle());
}

namespace {

using detail::closeIgnoringInterrupts;
using detail::openRetrying;

constexpr const char* kNotRegular = "not a regular file";

// Keeps the reason of the failure that just happened; returns `result` for brevity.
template <typename T> T failWith(int error, T result) {
    detail::recordFailure(error);
    return result;
}

template <typename T> T failed(T result) {
    return failWith(errno, std::move(result));
}

template <typename T> T notRegular(T result) {
    detail::recordFailure(EINVAL, kNotRegular);
    return result;
}

// Opens a file that a copy reads or overwrites. Only regular files (or links to them) take
// part: a FIFO would block the open or the first read for good, and a device would be read
// or written for ever. The decision is made on the opened descriptor, so that nothing swapped
// in after a look at the name slips through; O_NONBLOCK lets the open of a FIFO return, and
// is cleared again for the copy.
File openRegularFile(const std::string& path, int access, struct stat* st) {
    struct stat named;
    const auto namesRegularFile = [&](bool regular) {
        return ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) == regular;
    };
    int fd = openRetrying(path.c_str(), access | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == EWOULDBLOCK && namesRegularFile(true)) {
        // Another process holds a lease on the file (a file server's, say): wait for it to
        // be released, as a plain open does.
        fd = openRetrying(path.c_str(), access | O_NOCTTY);
    }
    if (fd < 0) {
        // A socket cannot be opened at all, nor a device without its driver or one that is
        // busy; say what they are rather than what the open ran into.
        const int error = errno;
        if ((error == ENXIO || error == EWOULDBLOCK) && namesRegularFile(false))
            return notRegular(File());
        return failWith(error, File());
    }
    File file(fd);
    if (::fstat(fd, st) != 0)
        return failed(File());
    if (S_ISDIR(st->st_mode))
        return failWith(EISDIR, File());
    if (!S_ISREG(st->st_mode))
        return notRegular(File());
    if (::fcntl(fd, F_SETFL, 0) != 0)
        return failed(File());
    return file;
}

// The source of a copy, at its start.
File openSource(const std::string& path, struct stat* st) {
    File file = openRegularFile(path, O_RDONLY, st);
    // Sources are read once from start to end: a wider read-ahead keeps the disk busy while
    // the copy writes (an uncached large file otherwise copies about a tenth slower than cp,
    // which asks the same). Only a hint; where it is refused nothing changes. A file within
    // the usual read-ahead (128 KiB) is read in one go without it.
    constexpr off_t kReadAhead = 128 * 1024;
    if (file.isOpen() && st->st_size > kReadAhead)
        (void)::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

// Hands `first` and then `second` to the system at the file's position, looping over partial
// writes: true when all bytes were accepted.
bool writeToSystem(int fd, const char* first, size_t firstSize, const char* second,
                   size_t secondSize) {
    struct iovec parts[2] = {{const_cast<char*>(first), firstSize},
                             {const_cast<char*>(second), secondSize}};
    struct iovec* rest = parts;
    int restCount = 2;
    const auto consume = [&](size_t bytes) {
        while (restCount > 0 && bytes >= rest->iov_len) {
            bytes -= rest->iov_len;
            ++rest;
            --restCount;
        }
        if (restCount > 0) {
            rest->iov_base = static_cast<char*>(rest->iov_base) + bytes;
            rest->iov_len -= bytes;
        }
    };
    consume(0);
    while (restCount > 0) {
        int injected = 0;
        if (faults::detail::shouldFail(faults::Call::Write, &injected))
            return failWith(injected, false);
        const ssize_t n = ::writev(fd, rest, restCount);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(false);
        }
        if (n == 0)
            return failWith(ENOSPC, false);
        consume(static_cast<size_t>(n));
    }
    return true;
}

std::int32_t systemPageSize() {
    static const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 && size <= INT32_MAX ? static_cast<std::int32_t>(size) : 0;
}

struct Progress {
    CopyControl& control;
    std::int64_t total;
    std::int64_t copied = 0; // from where the copy went on, when it went on from a kept file

    void add(std::int64_t bytes) {
        copied += bytes;
        control.reportProgress(copied, total);
    }
    // Whether the caller gave the copy up; then the reason is kept and it goes no further.
    bool abandoned() const {
        if (!control.abandoned())
            return false;
        detail::recordFailure(ECANCELED, kCopyAbandoned);
        return true;
    }
};

// Keeps the failure just recorded in `control`, with the side it happened on.
bool failedOn(CopyControl& control, FailedSide side) {
    control.fail(side, detail::lastFailureText, detail::failedForRoom);
    return false;
}

// Copies the rest of `in` to `out` through a buffer, looping over short transfers; what is
// read goes into `sourceRead` as well, when given.
bool copyByReadWrite(File& in, File& out, Progress& progress, ContentHash* sourceRead) {
    std::vector<char> buffer(128 * 1024);
    const auto size = static_cast<std::int32_t>(buffer.size());
    for (;;) {
        if (progress.abandoned())
            return false;
        const std::int32_t n = in.read(buffer.data(), size);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (sourceRead)
            sourceRead->add(buffer.data(), static_cast<std::size_t>(n));
        if (out.write(buffer.data(), n) != n)
            return false;
        progress.add(n);
        if (progress.abandoned())
            return false;
        if (n < size)
            return true;
    }
}

enum class KernelCopy { Done, Failed, Unsupported };

// Lets the kernel move the data without a trip through user space. Some file systems and
// pairs of file systems refuse; the caller then falls back to read and write from where
// the kernel stopped (the offsets of both files have moved with what was copied).
KernelCopy copyInKernel(int in, int out, Progress& progress) {
    // Pieces small enough to report progress often, large enough to cost nothing.
    constexpr size_t kPiece = 8 << 20;
    bool first = true;
    for (;;) {
        if (progress.abandoned())
            return KernelCopy::Failed;
        faults::detail::waitForRead(kPiece);
        int injected = 0;
        if (faults::detail::shouldFail(faults::Call::Read, &injected)) {
            const KernelCopy result = failWith(injected, KernelCopy::Failed);
            detail::failedReading = true;
            return result;
        }
        if (faults::detail::shouldFail(faults::Call::Write, &injected))
            return failWith(injected, KernelCopy::Failed);
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
        if (n > 0) {
            faults::detail::countRead(n);
            // A file that came whole in one piece, shorter than asked for, has ended: the
            // call that would say so is saved, a system call per small file. A piece of
            // another length (a file that grew since, or whose size was out of date) reads
            // on to the end.
            const bool wholeAtOnce = first && n == progress.total && size_t(n) < kPiece;
            first = false;
            progress.add(n);
            if (progress.abandoned())
                return KernelCopy::Failed;
            if (wholeAtOnce)
                return KernelCopy::Done;
            continue;
        }
        if (n == 0) {
            // Files such as those in /proc claim to be empty to the kernel copy but have
            // content when read: an immediate end is confirmed by a read.
            return first ? KernelCopy::Unsupported : KernelCopy::Done;
        }
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM || errno == ETXTBSY)
            return KernelCopy::Unsupported;
        return failed(KernelCopy::Failed);
    }
}

} // namespace

void File::takeOver(File& other) noexcept {
    handle_ = std::exchange(other.handle_, kNoHandle);
    wholePages_ = std::exchange(other.wholePages_, false);
    sendFailure_ = std::exchange(other.sendFailure_, 0);
    position_ = std::exchange(other.position_, 0);
    pageSize_ = std::exchange(other.pageSize_, 0);
    held_ = std::exchange(other.held_, 0);
    std::memcpy(heldBytes_, other.heldBytes_, static_cast<size_t>(held_));
}

void File::writeInWholePages() {
    const std::int32_t page = systemPageSize();
    if (!isOpen() || wholePages_ || page <= 0 || page > kHoldRoom)
        return;
    const off_t position = ::lseek(handle_, 0, SEEK_CUR);
    if (position < 0)
        return;
    wholePages_ = true;
    pageSize_ = page;
    position_ = position;
}

bool File::sendHeldBack() {
    if (sendFailure_ != 0)
        return failWith(sendFailure_, false);
    if (held_ == 0)
        return true;
    if (!writeToSystem(handle_, heldBytes_, static_cast<size_t>(held_), nullptr, 0)) {
        // Where the system stopped is unknown: nothing more may be written behind it.
        sendFailure_ = errno;
        held_ = 0;
        return false;
    }
    position_ += held_;
    held_ = 0;
    return true;
}

std::int32_t File::read(char* buffer, std::int32_t count) {
    // What was written comes first, also for reading it back.
    if (held_ > 0 && !sendHeldBack())
        return -1;
    std::int32_t total = 0;
    while (total < count) {
        faults::detail::waitForRead(count - total);
        int injected = 0;
        if (faults::detail::shouldFail(faults::Call::Read, &injected)) {
            const std::int32_t result = failWith(injected, -1);
            detail::failedReading = true;
            return result;
        }
        const ssize_t n = ::read(handle_, buffer + total, static_cast<size_t>(count - total));
        if (n > 0)
            faults::detail::countRead(n);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::int32_t result = failed(-1);
            detail::failedReading = true;
            return result;
        }
        if (n == 0)
            break;
        total += static_cast<std::int32_t>(n);
        if (wholePages_)
            position_ += n;
    }
    return total;
}

std::int32_t File::write(const char* buffer, std::int32_t count) {
    if (count <= 0)
        return 0;
    if (!wholePages_)
        return writeToSystem(handle_, buffer, static_cast<size_t>(count), nullptr, 0) ? count : -1;
    if (sendFailure_ != 0)
        return failWith(sendFailure_, -1);

    // Everything up to the last page boundary goes out now, the rest waits.
    const std::int64_t end = position_ + held_ + count;
    const std::int64_t sendEnd = end - end % pageSize_;
    if (sendEnd <= position_) {
        std::memcpy(heldBytes_ + held_, buffer, static_cast<size_t>(count));
        held_ += count;
        return count;
    }
    const auto sentOfBuffer = static_cast<std::int32_t>(sendEnd - position_ - held_);
    if (!writeToSystem(handle_, heldBytes_, static_cast<size_t>(held_), buffer,
                       static_cast<size_t>(sentOfBuffer))) {
        sendFailure_ = errno;
        held_ = 0;
        return -1;
    }
    position_ = sendEnd;
    held_ = count - sentOfBuffer;
    std::memcpy(heldBytes_, buffer + sentOfBuffer, static_cast<size_t>(held_));
    return count;
}

bool File::cutHere() {
    if (wholePages_ && !sendHeldBack())
        return false;
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::Cut, &injected))
        return failWith(injected, false);
    const off_t position = ::lseek(handle_, 0, SEEK_CUR);
    if (position < 0)
        return failed(false);
    int rc;
    do {
        rc = ::ftruncate(handle_, position);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 || failed(false);
}

bool File::seekTo(std::int64_t offset) {
    return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) == offset || failed(false);
}

std::int32_t File::readAt(std::int64_t offset, char* buffer, std::int32_t count) {
    if (held_ > 0 && !sendHeldBack())
        return -1;
    std::int32_t total = 0;
    while (total < count) {
        const ssize_t n = ::pread(handle_, buffer + total, static_cast<size_t>(count - total),
                                  static_cast<off_t>(offset + total));
        if (n > 0)
            faults::detail::countRead(n);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::int32_t result = failed(-1);
            detail::failedReading = true;
            return result;
        }
        if (n == 0)
            break;
        total += static_cast<std::int32_t>(n);
    }
    return total;
}

namespace {
FileIdentity identityOf(const struct stat& st) {
    FileIdentity identity;
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.file = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::int64_t>(st.st_size);
    identity.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                        static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    identity.changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 +
                       static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return identity;
}
} // namespace

FileIdentity File::identity() const {
    struct stat st;
    if (!isOpen() || ::fstat(handle_, &st) != 0)
        return FileIdentity();
    return identityOf(st);
}

FileIdentity identityOfPath(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return FileIdentity();
    return identityOf(st);
}

bool File::reserve(std::int64_t bytes) {
    if (!isOpen() || bytes <= 0)
        return true;
    // Where the reservation holds nothing for the blocks a rewrite replaces (copy-on-write),
    // the free space must cover them.
    if (!detail::roomToRewrite(handle_, bytes))
        return false;
    int rc;
    do {
        rc = ::fallocate(handle_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    } while (rc < 0 && errno == EINTR);
    // Only a missing room is an answer; a file system that cannot reserve (EOPNOTSUPP,
    // ENOSYS) or will not for this file leaves it to the writes, as without the reservation.
    if (rc < 0 && (errno == ENOSPC || errno == EDQUOT))
        return failed(false);
    return true;
}

std::int64_t File::size() const {
    struct stat st;
    if (!isOpen() || ::fstat(handle_, &st) != 0)
        return 0;
    return std::max<std::int64_t>(st.st_size, position_ + held_);
}

bool File::flushToDisk() {
    if (held_ > 0 && !sendHeldBack())
        return false;
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::Sync, &injected))
        return failWith(injected, false);
    int rc;
    do {
        rc = ::fdatasync(handle_);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 || failed(false);
}

void File::dropCachedContent() {
    if (isOpen())
        (void)::posix_fadvise(handle_, 0, 0, POSIX_FADV_DONTNEED);
}

bool File::close() {
    if (!isOpen())
        return true;
    const bool sent = held_ == 0 || sendHeldBack();
    const int fd = std::exchange(handle_, kNoHandle);
    wholePages_ = false;
    sendFailure_ = 0;
    held_ = 0;
    // The first failure is the one to tell.
    int injected = 0;
    if (faults::detail::shouldFail(faults::Call::Close, &injected)) {
        closeIgnoringInterrupts(fd);
        return sent && failWith(injected, false);
    }
    if (closeIgnoringInterrupts(fd) == 0)
        return sent;
    return sent && failed(false);
}

File openForReading(const std::string& path) {
    struct stat st;
    return openSource(path, &st);
}

File openExistingForReadWrite(const std::string& path) {
    struct stat st;
    return openRegularFile(path, O_RDWR, &st);
}

struct KeptCopy::Partial {
    std::unique_ptr<detail::UnnamedFile> file;
};

KeptCopy::KeptCopy() = default;
KeptCopy::~KeptCopy() = default;

namespace {

// A hidden unfinished file is opened again by its name, of the identity, length and time it
// was left with: the handle of the last attempt may have died with a share's connection, and a
// share whose link came back answers a new open while it fails every read and write of the
// old one. Found so, no one removed or replaced it. An unnamed one is only ever this handle.
bool stillNamed(detail::UnnamedFile& file, const KeptCopy& kept) {
    if (file.hiddenPath().empty())
        return true;
    return file.reopenByName(kept.bytes, kept.targetAsLeft.modified);
}

// The unfinished file of an earlier attempt, when the resume rule lets this attempt go on
// from it; both files then stand at `*offset`. Otherwise none, with the source at its start;
// false when the source could not be put back there.
bool resumable(std::unique_ptr<KeptCopy> kept, const std::string& target, File& in,
               const FileIdentity& sourceNow, const CopyControl& control,
               std::unique_ptr<detail::UnnamedFile>* resumed, std::int64_t* offset) {
    CopyStart start;
    start.target = target;
    start.source = &in;
    start.sourceNow = sourceNow;
    if (kept && kept->partial) {
        detail::UnnamedFile& partial = *kept->partial->file;
        // First: the reopening replaces the handle the rule then reads through.
        start.writtenStillNamed = stillNamed(partial, *kept);
        start.written = &partial.file();
    }
    const ResumePoint point = resumeOffset(kept.get(), start);
    if (point.sourceChanged)
        control.reportBegunAnew();
    const std::int64_t at = point.offset;
    *offset = std::max<std::int64_t>(at, 0);
    if (at > 0)
        *resumed = std::move(kept->partial->file);
    return at >= 0 || in.seekTo(0);
}

// Keeps what a failed copy wrote for the next attempt, as long as the file still answers
// (one closed for its naming answers by its hidden name).
void keepWhatArrived(CopyControl& control, std::unique_ptr<detail::UnnamedFile> out,
                     const std::string& target, const FileIdentity& source) {
    const FileIdentity written = out->file().isOpen()        ? out->file().identity()
                                 : out->hiddenPath().empty() ? FileIdentity{}
                                                             : identityOfPath(out->hiddenPath());
    if (!written.known() || written.size <= 0)
        return;
    auto kept = std::make_unique<KeptCopy>();
    kept->target = target;
    kept->bytes = written.size;
    kept->total = source.size;
    kept->sourceAsCopied = source;
    kept->targetAsLeft = written;
    kept->partial = std::make_unique<KeptCopy::Partial>();
    kept->partial->file = std::move(out);
    control.keep(std::move(kept));
}

} // namespace

bool systemCopy(const std::string& source, const std::string& target, CopyControl& control,
                bool verify) {
    struct stat st;
    File in = openSource(source, &st);
    if (!in.isOpen())
        return failedOn(control, FailedSide::Source);
    const FileIdentity sourceNow = identityOf(st);

    std::int64_t offset = 0;
    std::unique_ptr<detail::UnnamedFile> out;
    if (!resumable(control.takeKept(), target, in, sourceNow, control, &out, &offset))
        return failedOn(control, FailedSide::Source);
    if (!out) {
        out = std::make_unique<detail::UnnamedFile>(target, st.st_mode & 0777);
        if (!out->isOpen())
            return failedOn(control, FailedSide::TargetFolder);
    }
    // Once this returns, the file is named, removed or kept by the caller's KeptCopy.
    struct Noted {
        CopyControl& control;
        ~Noted() { control.noteHiddenFile(std::string()); }
    } noted{control};
    control.noteHiddenFile(out->hiddenPath());
    // The proof needs every byte of the source in hand: no kernel copy, and a resumed copy
    // reads the kept part again.
    ContentHash sourceRead;
    if (verify && offset > 0 && (!sourceRead.addFrom(in, 0, offset) || !in.seekTo(offset)))
        return failedOn(control, FailedSide::Source);
    Progress progress{control, sourceNow.size, offset};
    if (offset > 0)
        control.reportProgress(offset, sourceNow.size);

    detail::failedReading = false;
    bool ok;
    switch (verify ? KernelCopy::Unsupported
                   : copyInKernel(in.handle(), out->file().handle(), progress)) {
    case KernelCopy::Done:
        ok = true;
        break;
    case KernelCopy::Unsupported:
        ok = copyByReadWrite(in, out->file(), progress, verify ? &sourceRead : nullptr);
        break;
    default:
        ok = false;
        break;
    }
    // A failed copy leaves nothing under the target's name: what arrived is kept for the next
    // attempt, unless the copy was given up for good.
    if (!ok || progress.abandoned()) {
        const FailedSide side = control.abandoned()     ? FailedSide::None
                                : detail::failedReading ? FailedSide::Source
                                                        : FailedSide::TargetFolder;
        failedOn(control, side);
        if (!control.abandoned() || control.keepsWhatArrived())
            keepWhatArrived(control, std::move(out), target, sourceNow);
        return false;
    }
    // A source that ended before the size it had at the open, without having shrunk, broke
    // off: a share whose link dropped answers the read in flight with zeros and an end of
    // file, and the kernel's copy ends there as quietly as a read. A failing close of the
    // source says the same of what it delivered. Either fails the copy like a failed read.
    std::string sourceFault;
    if (endedEarly(in, source, progress.copied, sourceNow.size))
        sourceFault = endedEarlyReason(progress.copied, sourceNow.size);
    // The proof reads the source again to name the first byte that differs: before its close.
    std::string proof;
    if (verify && sourceFault.empty())
        proof = verifyCopy(in, out->file(), sourceRead);
    if (!in.close() && sourceFault.empty())
        sourceFault = detail::lastFailureText;
    if (!sourceFault.empty()) {
        control.fail(FailedSide::Source, std::move(sourceFault));
        keepWhatArrived(control, std::move(out), target, sourceNow);
        return false;
    }
    // A copy that does not read back as the source is never named, and nothing of it is kept:
    // the next attempt begins at byte 0.
    if (!proof.empty()) {
        control.fail(FailedSide::None, proof);
        return false;
    }
    // The attributes are set while the copy waits for its name to be confirmed: on a share
    // their requests then cost the run no time.
    out->settle(st.st_mtim);
    if (!control.mayName()) {
        detail::recordFailure(ECANCELED, kCopyAbandoned);
        failedOn(control, FailedSide::None);
        if (control.keepsWhatArrived())
            keepWhatArrived(control, std::move(out), target, sourceNow);
        return false;
    }
    if (out->name())
        return true;
    // A file that appeared under the target's name is the target's side; anything else
    // went wrong in the folder the file was to be named in.
    failedOn(control, lookUpEntry(target) == EntryKind::File ? FailedSide::Target
                                                             : FailedSide::TargetFolder);
    // A file back under its hidden name after its naming failed is whole as far as this
    // copy knows: the next attempt proves it and names it.
    if (!out->hiddenPath().empty())
        keepWhatArrived(control, std::move(out), target, sourceNow);
    return false;
}

void removeHiddenFileOf(CopyControl& control) {
    // The name is of the program's own random form, made by this copy: nothing else is under
    // it. Should the copy come back after all, it finds its name gone and removes nothing.
    const std::string path = control.hiddenFile();
    if (!path.empty())
        ::unlink(path.c_str());
}

EntryKind lookUpEntry(const std::string& path) {
    if (path.empty())
        return EntryKind::None;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::None;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            return EntryKind::Folder;
    }
    return EntryKind::File;
}

std::string lastFailure() {
    return detail::lastFailureText;
}

bool lastFailureWasNoRoom() {
    return detail::failedForRoom;
}

std::int64_t freeSpaceIn(const std::string& folder) {
    struct statvfs space;
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &space) != 0)
        return -1;
    return static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
}

std::string programPath() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
