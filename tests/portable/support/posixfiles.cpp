/*
 * Wraps POSIX calls so that tests get a plain value or a flag instead of errno handling. The
 * classes tie a descriptor, a mount or a server process to an object's lifetime: the constructor
 * acquires it and records success or a reason, and the destructor releases it. The mount classes
 * share the folder, flag and error text of their base, whose destructor detaches whatever is still
 * flagged as mounted. Constructors report failure through that state, so a test must ask before it
 * relies on the mount.
 */
#include "posixfiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace testfiles {

bool setMode(const std::string& path, mode_t mode) {
    return ::chmod(path.c_str(), mode) == 0;
}

mode_t modeOf(const std::string& path) {
    // Drops the file type bits: a regular file's 0100644 becomes 0644. A failed stat arrives as
    // zeros and so gives 0.
    return statOf(path).st_mode & 07777;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    // Follows symbolic links, so a link yields its target's facts and a dangling link yields
    // zeros.
    if (::stat(path.c_str(), &st) != 0)
        st = {};
    return st;
}

bool makeFifo(const std::string& path) {
    // The umask still applies: with 022 the FIFO gets 0644.
    return ::mkfifo(path.c_str(), 0666) == 0;
}

bool makeSymlink(const std::string& linkText, const std::string& path) {
    return ::symlink(linkText.c_str(), path.c_str()) == 0;
}

bool makeHardLink(const std::string& existing, const std::string& path) {
    return ::link(existing.c_str(), path.c_str()) == 0;
}

bool keepsUserAttributes(const std::string& folder) {
    const std::string probe = folder + "/.attribute-probe";
    // With O_EXCL a file already under the probe's name is left alone and the answer is false.
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool kept = ::fsetxattr(fd, "user.probe", "1", 1, 0) == 0;
    ::close(fd);
    ::unlink(probe.c_str());
    return kept;
}

FifoWatch::FifoWatch(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

FifoWatch::~FifoWatch() {
    if (fd_ >= 0)
        ::close(fd_);
}

int FifoWatch::bytesWaiting() const {
    int count = 0;
    // 0 means an empty FIFO, while -1 means it is not open or the count failed.
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
}

BoundSocket::BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (fd_ < 0)
        return;
    // A socket's path holds at most 107 bytes, and a deep TMPDIR is longer: the folder is
    // then named through a descriptor of it, a short path to the same place.
    std::string named = path;
    int folder = -1;
    const std::size_t slash = path.rfind('/');
    // The comparison keeps a byte for the terminating null: with a 108-byte sun_path, 107
    // characters fit and 108 take the detour.
    if (named.size() >= sizeof address.sun_path && slash != std::string::npos) {
        folder = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        // The substring keeps its slash, so descriptor 5 and a socket named s give
        // /proc/self/fd/5/s.
        named = "/proc/self/fd/" + std::to_string(folder) + path.substr(slash);
    }
    // A last component that is itself too long leaves bound_ false.
    if (named.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, named.data(), named.size());
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    if (folder >= 0)
        ::close(folder);
}

BoundSocket::~BoundSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

MountedFileSystem::~MountedFileSystem() {
    // MNT_DETACH lets the unmount succeed even while files on it are still open.
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

SmallFileSystem::SmallFileSystem(const std::string& folder, std::int64_t bytes)
    : MountedFileSystem(folder) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_)
        error_ = std::string("mount of a small tmpfs failed: ") + std::strerror(errno);
}

FuseFileSystem::FuseFileSystem(const std::string& server, const std::string& folder,
                               const std::vector<std::string>& arguments)
    : MountedFileSystem(folder) {
    const std::string backing = folder + ".backing";
    const std::string control = folder + ".control";
    if (::mkdir(backing.c_str(), 0755) != 0 || ::mkdir(control.c_str(), 0755) != 0) {
        error_ = std::string("mkdir beside the mount point: ") + std::strerror(errno);
        return;
    }
    std::vector<std::string> words = {"/usr/bin/python3", server, backing, folder, control};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers refer into words, so they are taken only after the insert above, which may move
    // the strings.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    server_ = ::fork();
    if (server_ == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const std::string ready = control + "/ready";
    // 2000 rounds of 10 ms give the server about 20 seconds.
    for (int i = 0; i < 2000 && server_ > 0; ++i) {
        struct stat st;
        if (::stat(ready.c_str(), &st) == 0) {
            mounted_ = true;
            return;
        }
        int status = 0;
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            // The process is already reaped here, so its id must not be signalled or waited for
            // again by the destructor.
            server_ = -1;
            break;
        }
        ::usleep(10000);
    }
    error_ = "the FUSE server " + server + " did not mount " + folder;
}

FuseFileSystem::~FuseFileSystem() {
    if (server_ <= 0)
        return;
    // Unmounting ends the server; one that never mounted is ended here.
    if (!mounted_)
        ::kill(server_, SIGTERM);
    ::umount2(folder_.c_str(), MNT_DETACH);
    // The base destructor runs next and would otherwise unmount the folder a second time.
    mounted_ = false;
    int status = 0;
    ::waitpid(server_, &status, 0);
}

namespace {

// Runs a program with its output thrown away; true when it ended with status 0.
bool runQuietly(const std::vector<std::string>& command) {
    // A program that cannot be executed ends the child with 127, so a missing tool reads as false,
    // like one that failed.
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        std::vector<char*> arguments;
        for (const std::string& word : command)
            arguments.push_back(const_cast<char*>(word.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

LoopFileSystem::LoopFileSystem(const std::string& type, const std::string& image,
                               const std::string& folder, std::int64_t bytes)
    : MountedFileSystem(folder) {
    const std::string mkfs = "mkfs." + type;
    // Emptying an old image first discards its contents; ftruncate below then extends it with
    // zeros. A missing image is fine, since open creates it.
    if (::truncate(image.c_str(), 0) != 0 && errno != ENOENT) {
        error_ = "cannot empty the image " + image;
        return;
    }
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, bytes) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!sized) {
        error_ = "cannot make the image " + image + ": " + std::strerror(errno);
        return;
    }
    if (!runQuietly({mkfs, "-f", image})) {
        error_ = mkfs + " failed or is missing (Debian: btrfs-progs for btrfs)";
        return;
    }
    // Checked only after mkfs, which works on a plain file, so a missing tool is reported ahead of
    // missing rights.
    if (::geteuid() != 0) {
        error_ = "mounting a loop device needs root";
        return;
    }
    mounted_ = runQuietly({"mount", "-t", type, "-o", "loop", image, folder});
    if (!mounted_)
        error_ = "the kernel refused to mount the " + type + " image through a loop device";
}

std::int64_t availableBytes(const std::string& path) {
    struct statvfs facts;
    if (::statvfs(path.c_str(), &facts) != 0)
        return -1;
    // f_bavail counts units of f_frsize: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_frsize);
}

} // namespace testfiles
