// Folders as a copy of a whole tree needs them: what one folder holds, and a folder made on
// the target side.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderItem {
    enum class Kind {
        File,       // a regular file, a link to one, or a dangling link
        Folder,     // a folder itself, never a link to one
        FolderLink, // a link (or a junction) that leads to a folder: never followed
        Special,    // a FIFO, a socket or a device
    };
    std::string name;
    Kind kind = Kind::File;
};

// The entries of `folder`, "." and ".." left out, in the order the system lists them. False,
// with the reason in lastFailure(), when the folder cannot be read. `mayBeLink`: `folder`
// itself may be a link to a folder (one the user named); otherwise a link is refused.
bool listFolder(const std::string& folder, std::vector<FolderItem>* items, bool mayBeLink);

// Makes the folder `path` whose parent exists, with the permissions of `model` (the source
// folder it stands for) where the system has them; the owner always keeps the right to write
// into it, or none of its files could follow. A folder already there is left as it is. False,
// with the reason in lastFailure(), when it cannot be made or something else has that name.
bool makeFolderLike(const std::string& path, const std::string& model);

} // namespace platform
