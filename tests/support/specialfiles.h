// What tests need to show that a copy leaves special files alone and fails cleanly: FIFOs that
// tell whether anything was written into them, a Unix socket in the file system, and a small
// file system that fills up.
#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

bool makeFifo(const QString& path);

// Holds a FIFO open for reading without blocking, so that bytes written into it stay there
// to be counted, and a reader is present for a writer that would wait for one.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The bytes written into the FIFO so far and not read; -1 when that cannot be told.
    int bytesWaiting() const;

private:
    int fd_ = -1;
};

// A Unix socket bound to a path, for as long as the object lives.
class BoundSocket {
public:
    explicit BoundSocket(const QString& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool isBound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// A tmpfs of `bytes` mounted on an existing folder, unmounted again when the object goes.
// Mounting needs root (CI runs as root); mountError() says why it failed otherwise.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool isMounted() const { return mounted_; }
    QString mountError() const { return error_; }

private:
    QString folder_;
    bool mounted_ = false;
    QString error_;
};

// The names in a folder, hidden ones included, sorted: to see that nothing was left behind.
QStringList entriesOf(const QString& folder);

} // namespace testsupport
