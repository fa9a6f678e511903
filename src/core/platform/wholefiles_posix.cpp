// POSIX backend for whole-file reads and safe rewrites.
#include "wholefiles.h"

#include "filecontent.h"
#include "files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t permissionsForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0644 & ~mask;
}

// A link is written through: renaming over it would replace the link.
std::string fileBehind(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

// Writes `content` to a new file beside `path` and renames it over `path`. The temporary
// file is removed again on every failure, so `path` is either the old or the new file.
bool replaceFile(const std::string& path, const std::string& content, const struct stat* old) {
    std::string temporary = path + ".XXXXXX";
    File file(::mkostemp(temporary.data(), O_CLOEXEC));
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
    written = file.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }

    // Make the rename itself durable; the file is already complete either way.
    File folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

    return replaceFile(target, change(content), exists ? &old : nullptr);
}

} // namespace platform
