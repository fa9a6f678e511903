#include "core/platform/folders.h"

#include "core/platform/files.h"
#include "core/platform/posix_detail.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// What the entry `name` of the open folder is; the link itself is looked at first, so that a
// link to a folder is told as such and never entered.
FolderItem::Kind kindOf(int folderFd, const char* name, unsigned char type) {
    struct stat st;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return FolderItem::Kind::File; // gone meanwhile: its copy tells why
        type = S_ISLNK(st.st_mode)   ? DT_LNK
               : S_ISDIR(st.st_mode) ? DT_DIR
               : S_ISREG(st.st_mode) ? DT_REG
                                     : DT_FIFO;
    }
    switch (type) {
    case DT_DIR:
        return FolderItem::Kind::Folder;
    case DT_REG:
        return FolderItem::Kind::File;
    case DT_LNK:
        return ::fstatat(folderFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)
                   ? FolderItem::Kind::FolderLink
                   : FolderItem::Kind::File;
    default:
        return FolderItem::Kind::Special;
    }
}

} // namespace

bool listFolder(const std::string& folder, std::vector<FolderItem>* items, bool mayBeLink) {
    items->clear();
    // O_NOFOLLOW: the walk never enters a folder through a link, even one that was swapped
    // in after the folder above was listed.
    const int fd =
        detail::openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | (mayBeLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        detail::recordFailure(errno);
        return false;
    }
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        detail::recordFailure(errno);
        detail::closeIgnoringInterrupts(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) {
                detail::recordFailure(errno);
                return false;
            }
            return true;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        items->push_back({name, kindOf(fd, entry->d_name, entry->d_type)});
    }
}

bool makeFolderLike(const std::string& path, const std::string& model) {
    struct stat source;
    const mode_t mode =
        ::stat(model.c_str(), &source) == 0 ? (source.st_mode & 07777) | S_IRWXU : mode_t(0777);
    if (::mkdir(path.c_str(), S_IRWXU) != 0) {
        const int error = errno;
        if (error == EEXIST && lookUpEntry(path) == EntryKind::Folder)
            return true;
        detail::recordFailure(error);
        return false;
    }
    // Made private first, then given the source's bits exactly: the user's umask would
    // otherwise decide them, and no one else could slip a file in before they are set.
    if (::chmod(path.c_str(), mode) != 0) {
        detail::recordFailure(errno);
        return false;
    }
    return true;
}

} // namespace platform
