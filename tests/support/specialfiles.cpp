/*
 * Makes the unusual files and mounts that tests need, directly through system calls. The classes
 * hold a descriptor or mount and release it in their destructors; their constructors don't throw
 * on a failed call but remember the outcome.
 */
#include "specialfiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
}

// Without O_NONBLOCK, opening a FIFO to read would wait for a writer.
FifoWatch::FifoWatch(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

FifoWatch::~FifoWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Counts unread bytes without consuming them; -1 means the open or the query failed.
int FifoWatch::bytesWaiting() const {
    int count = 0;
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
}

BoundSocket::BoundSocket(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    const QByteArray name = QFile::encodeName(path);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The name must be shorter than sun_path, so that a zero byte from the cleared struct still
    // ends it.
    if (fd_ < 0 || static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

BoundSocket::~BoundSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

SmallFileSystem::SmallFileSystem(const QString& folder, qint64 bytes) : folder_(folder) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                       options.constData()) == 0;
    if (!mounted_)
        error_ = QStringLiteral("mount of a small tmpfs failed: ") +
                 QString::fromLocal8Bit(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH unmounts even while files in there are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

QStringList entriesOf(const QString& folder) {
    // QDir::System is needed to list FIFOs, sockets and dangling links.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace testsupport
