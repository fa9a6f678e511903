#include "core/platform/folders.h"

#include "core/platform/failures_win32.h"
#include "core/platform/files.h"

#include <windows.h>

namespace platform {

// FindFirstFileA lists what a link leads to; the walk never asks it of a link it found.
bool listFolder(const std::string& folder, std::vector<FolderItem>* items, bool) {
    items->clear();
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
        pattern.back() != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty folder still lists "." and ".."; a drive root may list nothing at all.
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        return win32::rememberLastError();
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        FolderItem item{name, FolderItem::Kind::File};
        const DWORD attributes = found.dwFileAttributes;
        // A symbolic link or a junction to a folder carries both marks: never entered.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            item.kind = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? FolderItem::Kind::FolderLink
                                                                  : FolderItem::Kind::Folder;
        items->push_back(std::move(item));
    } while (FindNextFileA(find, &found));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES)
        return win32::rememberFailure(error);
    return true;
}

// Windows keeps a folder's rights in the folder above it, which the new folder inherits:
// the source's rights belong to another place. Its attributes come from the source.
bool makeFolderLike(const std::string& path, const std::string& model) {
    if (CreateDirectoryExA(model.c_str(), path.c_str(), nullptr) ||
        CreateDirectoryA(path.c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && lookUpEntry(path) == EntryKind::Folder)
        return true;
    return win32::rememberFailure(error);
}

} // namespace platform
