// Files only POSIX systems have, or facts of files only they tell, for the tests of what the
// copy does with them: permission bits, identities, FIFOs that tell whether anything was
// written into them, a Unix socket in the file system, and a small file system that fills up.
#pragma once

#ifdef _WIN32
#error "posixfiles.h is for the POSIX build's tests only"
#endif

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace testfiles {

bool setMode(const std::string& path, mode_t mode);

// The permission bits (07777) of the file, or 0 when it cannot be examined.
mode_t modeOf(const std::string& path);

// What stat() tells of the file (identity, mode, size, ...); all zero when it cannot be
// examined.
struct stat statOf(const std::string& path);

bool makeFifo(const std::string& path);
bool makeSymlink(const std::string& linkText, const std::string& path);
bool makeHardLink(const std::string& existing, const std::string& path);

// True when the file system of `folder` keeps extended attributes of the user's namespace
// ("user."); tried on a probe file made there and removed again.
bool keepsUserAttributes(const std::string& folder);

// Holds a FIFO open for reading without blocking, so that bytes written into it stay there
// to be counted, and a reader is present for a writer that would wait for one.
class FifoWatch {
public:
    explicit FifoWatch(const std::string& path);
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
    explicit BoundSocket(const std::string& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
    bool isBound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// A file system mounted on an existing folder for as long as the object lives, detached
// from it when the object goes. Mounting needs root (CI runs as root); mountError() says
// why it failed otherwise.
class MountedFileSystem {
public:
    ~MountedFileSystem();
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;
    bool isMounted() const { return mounted_; }
    const std::string& mountError() const { return error_; }

protected:
    explicit MountedFileSystem(const std::string& folder) : folder_(folder) {}

    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// A tmpfs of `bytes`.
class SmallFileSystem : public MountedFileSystem {
public:
    SmallFileSystem(const std::string& folder, std::int64_t bytes);
};

// A file system of `type` made by `mkfs.<type> -f` in an image file of `bytes`, through a
// loop device that frees itself when the file system is let go. Needs a kernel that knows
// the type as well.
class LoopFileSystem : public MountedFileSystem {
public:
    LoopFileSystem(const std::string& type, const std::string& image, const std::string& folder,
                   std::int64_t bytes);
};

// A FUSE file system served by the Python program `server` (tests/support/*.py, run by
// /usr/bin/python3) as `server BACKING FOLDER CONTROL arguments...`, with BACKING and CONTROL
// beside `folder`; it is mounted once the server makes CONTROL/ready. Needs root and
// python3-fusepy.
class FuseFileSystem : public MountedFileSystem {
public:
    FuseFileSystem(const std::string& server, const std::string& folder,
                   const std::vector<std::string>& arguments);
    ~FuseFileSystem();

private:
    pid_t server_ = -1;
};

// The bytes of the file system under `path` that an unprivileged user may still take; -1
// when that cannot be told.
std::int64_t availableBytes(const std::string& path);

} // namespace testfiles
