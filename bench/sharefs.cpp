// Serves a folder read-write through FUSE as a network share would: every request waits a
// fixed time before it is answered, and every request is counted by its kind.
//
//     sharefs BACKING MOUNTPOINT CONTROL LATENCY_MS [--serial-lookups]
//
// Written against libfuse 3's low-level interface, so that what is delayed and counted is each
// request the kernel sends, as a share's client sends one message per request, and answered
// on as many threads as there are requests in flight (a share answers them at once). The
// kernel is told that lookups in one folder may run at once, as the clients of NFS and SMB
// look names up in parallel; making, linking, renaming and removing names in one folder still
// take turns, as on every Linux file system. --serial-lookups leaves that out, so that the
// kernel looks up one name of a folder at a time (as over a libfuse 2 server). A rename that
// must not replace (RENAME_NOREPLACE) is answered, as an SMB server's rename without "replace
// if exists" is. Entries and attributes are cached for 1 s, missing names not at all.
//
// Once mounted it creates CONTROL/ready. When CONTROL/dump appears, it writes the counts since
// the last dump to CONTROL/counts (one "kind number" line each, written under another name and
// renamed, so a reader never sees half of it), starts counting anew and removes CONTROL/dump.
// Runs in the foreground until the mount point is unmounted; needs root (or fusermount3).

#define FUSE_USE_VERSION FUSE_MAKE_VERSION(3, 12)

#include <fuse_lowlevel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr double kCacheSeconds = 1.0;

enum Kind {
    Lookup,
    Getattr,
    Setattr,
    Create,
    Open,
    Read,
    Write,
    Flush,
    Fsync,
    Release,
    Unlink,
    Link,
    Rename,
    Mkdir,
    Rmdir,
    Opendir,
    Readdir,
    Releasedir,
    Getxattr,
    Setxattr,
    Listxattr,
    Removexattr,
    Statfs,
    KindCount
};
const char* const kKindNames[KindCount] = {
    "lookup",  "getattr",    "setattr",  "create",   "open",      "read",        "write", "flush",
    "fsync",   "release",    "unlink",   "link",     "rename",    "mkdir",       "rmdir", "opendir",
    "readdir", "releasedir", "getxattr", "setxattr", "listxattr", "removexattr", "statfs"};

// A file or folder of the backing folder the kernel knows, held open by an O_PATH descriptor
// for as long as the kernel keeps it (its lookups minus its forgets).
struct Inode {
    int fd = -1;
    dev_t device = 0;
    ino_t number = 0;
    std::uint64_t lookups = 0;
};

struct Share {
    std::chrono::microseconds latency{1000};
    bool serialLookups = false;
    Inode root;
    std::mutex inodesLock;
    std::map<std::pair<dev_t, ino_t>, Inode*> inodes;
    std::array<std::atomic<long>, KindCount> counts{};
};

Share share;

FILE* trace = nullptr; // SHAREFS_TRACE names a file that gets each request as it comes
std::mutex traceLock;

// Every answered request waits the share's latency first and is counted.
void request(Kind kind) {
    share.counts[kind].fetch_add(1, std::memory_order_relaxed);
    if (trace != nullptr) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const std::lock_guard<std::mutex> guard(traceLock);
        std::fprintf(trace, "%lld %ld %s\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                     static_cast<long>(::gettid()), kKindNames[kind]);
    }
    std::this_thread::sleep_for(share.latency);
}

Inode& inodeOf(fuse_ino_t ino) {
    return ino == FUSE_ROOT_ID ? share.root : *reinterpret_cast<Inode*>(ino);
}

// The path through /proc by which calls that take no descriptor reach an inode.
std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Looks `name` up in `parent` and takes one more lookup of its inode for the kernel.
int enter(fuse_ino_t parent, const char* name, fuse_entry_param* entry) {
    std::memset(entry, 0, sizeof *entry);
    const int fd = ::openat(inodeOf(parent).fd, name, O_PATH | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    if (::fstatat(fd, "", &entry->attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    Inode* inode = nullptr;
    {
        const std::lock_guard<std::mutex> guard(share.inodesLock);
        Inode*& known = share.inodes[{entry->attr.st_dev, entry->attr.st_ino}];
        if (known == nullptr)
            known = new Inode{fd, entry->attr.st_dev, entry->attr.st_ino, 0};
        else
            ::close(fd);
        ++known->lookups;
        inode = known;
    }
    entry->ino = reinterpret_cast<fuse_ino_t>(inode);
    entry->attr_timeout = kCacheSeconds;
    entry->entry_timeout = kCacheSeconds;
    return 0;
}

void replyEntry(fuse_req_t req, fuse_ino_t parent, const char* name) {
    fuse_entry_param entry;
    const int error = enter(parent, name, &entry);
    if (error != 0)
        fuse_reply_err(req, error);
    else
        fuse_reply_entry(req, &entry);
}

void forgetOne(fuse_ino_t ino, std::uint64_t count) {
    if (ino == FUSE_ROOT_ID)
        return;
    Inode* inode = &inodeOf(ino);
    const std::lock_guard<std::mutex> guard(share.inodesLock);
    inode->lookups -= std::min(count, inode->lookups);
    if (inode->lookups == 0) {
        share.inodes.erase({inode->device, inode->number});
        ::close(inode->fd);
        delete inode;
    }
}

void replyError(fuse_req_t req, int error) {
    fuse_reply_err(req, error);
}

void replyErrno(fuse_req_t req, int rc) {
    fuse_reply_err(req, rc == 0 ? 0 : errno);
}

void replyAttr(fuse_req_t req, fuse_ino_t ino) {
    struct stat st;
    if (::fstatat(inodeOf(ino).fd, "", &st, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_attr(req, &st, kCacheSeconds);
}

void shareInit(void*, fuse_conn_info* conn) {
    if (share.serialLookups)
        conn->want &= ~FUSE_CAP_PARALLEL_DIROPS;
}

void shareLookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
    request(Lookup);
    replyEntry(req, parent, name);
}

void shareForget(fuse_req_t req, fuse_ino_t ino, std::uint64_t count) {
    forgetOne(ino, count);
    fuse_reply_none(req);
}

void shareForgetMulti(fuse_req_t req, std::size_t count, fuse_forget_data* forgets) {
    for (std::size_t i = 0; i < count; ++i)
        forgetOne(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

void shareGetattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
    request(Getattr);
    replyAttr(req, ino);
}

void shareSetattr(fuse_req_t req, fuse_ino_t ino, struct stat* attr, int valid,
                  fuse_file_info* fi) {
    request(Setattr);
    const std::string path = procPath(inodeOf(ino).fd);
    const int fd = fi != nullptr ? static_cast<int>(fi->fh) : -1;
    int rc = 0;
    if (valid & FUSE_SET_ATTR_MODE)
        rc = fd >= 0 ? ::fchmod(fd, attr->st_mode) : ::chmod(path.c_str(), attr->st_mode);
    if (rc == 0 && (valid & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)))
        rc = ::fchownat(inodeOf(ino).fd, "",
                        (valid & FUSE_SET_ATTR_UID) ? attr->st_uid : static_cast<uid_t>(-1),
                        (valid & FUSE_SET_ATTR_GID) ? attr->st_gid : static_cast<gid_t>(-1),
                        AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
    if (rc == 0 && (valid & FUSE_SET_ATTR_SIZE))
        rc = fd >= 0 ? ::ftruncate(fd, attr->st_size) : ::truncate(path.c_str(), attr->st_size);
    if (rc == 0 && (valid & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME))) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if (valid & FUSE_SET_ATTR_ATIME_NOW)
            times[0].tv_nsec = UTIME_NOW;
        else if (valid & FUSE_SET_ATTR_ATIME)
            times[0] = attr->st_atim;
        if (valid & FUSE_SET_ATTR_MTIME_NOW)
            times[1].tv_nsec = UTIME_NOW;
        else if (valid & FUSE_SET_ATTR_MTIME)
            times[1] = attr->st_mtim;
        rc = fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    if (rc != 0)
        fuse_reply_err(req, errno);
    else
        replyAttr(req, ino);
}

void shareCreate(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode,
                 fuse_file_info* fi) {
    request(Create);
    const int fd = ::openat(inodeOf(parent).fd, name, (fi->flags | O_CREAT) & ~O_NOFOLLOW, mode);
    if (fd < 0)
        return replyError(req, errno);
    fuse_entry_param entry;
    const int error = enter(parent, name, &entry);
    if (error != 0) {
        ::close(fd);
        return replyError(req, error);
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    fuse_reply_create(req, &entry, fi);
}

void shareOpen(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    request(Open);
    const int fd = ::open(procPath(inodeOf(ino).fd).c_str(), fi->flags & ~(O_NOFOLLOW | O_CREAT));
    if (fd < 0)
        return replyError(req, errno);
    fi->fh = static_cast<std::uint64_t>(fd);
    fuse_reply_open(req, fi);
}

void shareRead(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
    request(Read);
    std::vector<char> buffer(size);
    const ssize_t got = ::pread(static_cast<int>(fi->fh), buffer.data(), size, offset);
    if (got < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_buf(req, buffer.data(), static_cast<std::size_t>(got));
}

void shareWrite(fuse_req_t req, fuse_ino_t, const char* data, std::size_t size, off_t offset,
                fuse_file_info* fi) {
    request(Write);
    const ssize_t put = ::pwrite(static_cast<int>(fi->fh), data, size, offset);
    if (put < 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_write(req, static_cast<std::size_t>(put));
}

void shareFlush(fuse_req_t req, fuse_ino_t, fuse_file_info*) {
    request(Flush);
    fuse_reply_err(req, 0);
}

void shareFsync(fuse_req_t req, fuse_ino_t, int dataOnly, fuse_file_info* fi) {
    request(Fsync);
    const int fd = static_cast<int>(fi->fh);
    replyErrno(req, dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

void shareRelease(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    request(Release);
    ::close(static_cast<int>(fi->fh));
    fuse_reply_err(req, 0);
}

void shareUnlink(fuse_req_t req, fuse_ino_t parent, const char* name) {
    request(Unlink);
    replyErrno(req, ::unlinkat(inodeOf(parent).fd, name, 0));
}

void shareRmdir(fuse_req_t req, fuse_ino_t parent, const char* name) {
    request(Rmdir);
    replyErrno(req, ::unlinkat(inodeOf(parent).fd, name, AT_REMOVEDIR));
}

void shareMkdir(fuse_req_t req, fuse_ino_t parent, const char* name, mode_t mode) {
    request(Mkdir);
    if (::mkdirat(inodeOf(parent).fd, name, mode) != 0)
        return replyError(req, errno);
    replyEntry(req, parent, name);
}

void shareLink(fuse_req_t req, fuse_ino_t ino, fuse_ino_t newParent, const char* newName) {
    request(Link);
    if (::linkat(AT_FDCWD, procPath(inodeOf(ino).fd).c_str(), inodeOf(newParent).fd, newName,
                 AT_SYMLINK_FOLLOW) != 0)
        return replyError(req, errno);
    replyEntry(req, newParent, newName);
}

void shareRename(fuse_req_t req, fuse_ino_t parent, const char* name, fuse_ino_t newParent,
                 const char* newName, unsigned int flags) {
    request(Rename);
    if (flags & ~RENAME_NOREPLACE)
        return replyError(req, EINVAL);
    replyErrno(req, ::renameat2(inodeOf(parent).fd, name, inodeOf(newParent).fd, newName, flags));
}

struct Folder {
    DIR* dir = nullptr;
    off_t offset = 0;
};

void shareOpendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
    request(Opendir);
    const int fd = ::openat(inodeOf(ino).fd, ".", O_RDONLY | O_DIRECTORY);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return replyError(req, error);
    }
    fi->fh = reinterpret_cast<std::uint64_t>(new Folder{dir, 0});
    fuse_reply_open(req, fi);
}

void shareReaddir(fuse_req_t req, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* fi) {
    request(Readdir);
    Folder& folder = *reinterpret_cast<Folder*>(fi->fh);
    if (offset != folder.offset) {
        ::seekdir(folder.dir, offset);
        folder.offset = offset;
    }
    std::vector<char> buffer(size);
    std::size_t used = 0;
    while (true) {
        const long before = ::telldir(folder.dir);
        errno = 0;
        const dirent* entry = ::readdir(folder.dir);
        if (entry == nullptr)
            break;
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        const std::size_t length = fuse_add_direntry(req, buffer.data() + used, size - used,
                                                     entry->d_name, &st, entry->d_off);
        if (length > size - used) {
            ::seekdir(folder.dir, before);
            break;
        }
        used += length;
        folder.offset = entry->d_off;
    }
    fuse_reply_buf(req, buffer.data(), used);
}

void shareReleasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
    request(Releasedir);
    Folder* folder = reinterpret_cast<Folder*>(fi->fh);
    ::closedir(folder->dir);
    delete folder;
    fuse_reply_err(req, 0);
}

void shareStatfs(fuse_req_t req, fuse_ino_t) {
    request(Statfs);
    struct statvfs st;
    if (::fstatvfs(share.root.fd, &st) != 0)
        fuse_reply_err(req, errno);
    else
        fuse_reply_statfs(req, &st);
}

// An answer of `got` bytes (or an error) to a request for `size` bytes of an attribute list or
// value: a request for 0 bytes asks for the length alone.
void replyXattr(fuse_req_t req, std::size_t size, ssize_t got, const std::vector<char>& buffer) {
    if (got < 0)
        fuse_reply_err(req, errno);
    else if (size == 0)
        fuse_reply_xattr(req, static_cast<std::size_t>(got));
    else
        fuse_reply_buf(req, buffer.data(), static_cast<std::size_t>(got));
}

void shareGetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, std::size_t size) {
    request(Getxattr);
    std::vector<char> buffer(size);
    replyXattr(req, size, ::getxattr(procPath(inodeOf(ino).fd).c_str(), name, buffer.data(), size),
               buffer);
}

void shareListxattr(fuse_req_t req, fuse_ino_t ino, std::size_t size) {
    request(Listxattr);
    std::vector<char> buffer(size);
    replyXattr(req, size, ::listxattr(procPath(inodeOf(ino).fd).c_str(), buffer.data(), size),
               buffer);
}

void shareSetxattr(fuse_req_t req, fuse_ino_t ino, const char* name, const char* value,
                   std::size_t size, int flags) {
    request(Setxattr);
    replyErrno(req, ::setxattr(procPath(inodeOf(ino).fd).c_str(), name, value, size, flags));
}

void shareRemovexattr(fuse_req_t req, fuse_ino_t ino, const char* name) {
    request(Removexattr);
    replyErrno(req, ::removexattr(procPath(inodeOf(ino).fd).c_str(), name));
}

// Writes the counts when CONTROL/dump appears (see the top of the file).
void serveDumps(const std::string& control) {
    const std::string dump = control + "/dump";
    const std::string staged = control + "/counts.new";
    const std::string counts = control + "/counts";
    while (true) {
        if (::access(dump.c_str(), F_OK) == 0) {
            if (FILE* out = std::fopen(staged.c_str(), "w")) {
                for (int kind = 0; kind < KindCount; ++kind)
                    if (const long n = share.counts[kind].exchange(0); n != 0)
                        std::fprintf(out, "%s %ld\n", kKindNames[kind], n);
                std::fclose(out);
                std::rename(staged.c_str(), counts.c_str());
            }
            ::unlink(dump.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Every known inode holds a descriptor: a run over many files needs more than the default.
void raiseDescriptorLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: sharefs BACKING MOUNTPOINT CONTROL LATENCY_MS [--serial-lookups]\n");
        return 2;
    }
    share.latency = std::chrono::microseconds(static_cast<long>(std::atof(argv[4]) * 1000));
    share.serialLookups = argc > 5 && std::strcmp(argv[5], "--serial-lookups") == 0;
    raiseDescriptorLimit();
    if (const char* path = std::getenv("SHAREFS_TRACE"))
        trace = std::fopen(path, "w");
    share.root.fd = ::open(argv[1], O_PATH | O_DIRECTORY);
    if (share.root.fd < 0) {
        std::perror(argv[1]);
        return 1;
    }

    fuse_lowlevel_ops ops{};
    ops.init = shareInit;
    ops.lookup = shareLookup;
    ops.forget = shareForget;
    ops.forget_multi = shareForgetMulti;
    ops.getattr = shareGetattr;
    ops.setattr = shareSetattr;
    ops.create = shareCreate;
    ops.open = shareOpen;
    ops.read = shareRead;
    ops.write = shareWrite;
    ops.flush = shareFlush;
    ops.fsync = shareFsync;
    ops.release = shareRelease;
    ops.unlink = shareUnlink;
    ops.rmdir = shareRmdir;
    ops.mkdir = shareMkdir;
    ops.link = shareLink;
    ops.rename = shareRename;
    ops.opendir = shareOpendir;
    ops.readdir = shareReaddir;
    ops.releasedir = shareReleasedir;
    ops.statfs = shareStatfs;
    ops.getxattr = shareGetxattr;
    ops.listxattr = shareListxattr;
    ops.setxattr = shareSetxattr;
    ops.removexattr = shareRemovexattr;

    char program[] = "sharefs";
    char option[] = "-o";
    char names[] = "fsname=sharefs,subtype=sharefs";
    char* args[] = {program, option, names, nullptr};
    fuse_args fuseArgs = FUSE_ARGS_INIT(3, args);
    fuse_session* session = fuse_session_new(&fuseArgs, &ops, sizeof ops, nullptr);
    if (session == nullptr || fuse_set_signal_handlers(session) != 0 ||
        fuse_session_mount(session, argv[2]) != 0) {
        std::fprintf(stderr, "sharefs: could not mount %s\n", argv[2]);
        return 1;
    }
    const std::string control = argv[3];
    std::thread(serveDumps, control).detach();
    if (FILE* ready = std::fopen((control + "/ready").c_str(), "w"))
        std::fclose(ready);

    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, 64);
    fuse_loop_cfg_set_idle_threads(loop, 64);
    const int rc = fuse_session_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_session_unmount(session);
    fuse_remove_signal_handlers(session);
    fuse_session_destroy(session);
    return rc == 0 ? 0 : 1;
}
