// The files below a folder as entries of a copy run: each goes to the target folder under the
// path from the walked folder's parent, so that "photos/2024/a.jpg" lands in
// TARGET/photos/2024/a.jpg. Names are sorted (by their bytes), the files of a folder come
// before its subfolders, and the order is the same every time. A link to a folder is never
// followed: no loops, nothing read outside the tree. No toolkit: the window and the command
// line walk alike.
#pragma once

#include "core/filelist.h"

#include <cstddef>
#include <string>
#include <vector>

namespace folderwalk {

// Why a link to a folder inside the tree is not copied.
extern const char* const kFolderLinkRefused; // "source: a link to a folder, not followed"

// The walk of one folder, in steps: a window adds a large tree to its list a part at a time
// and stays answering meanwhile.
class FolderWalk {
public:
    explicit FolderWalk(const std::string& folder);

    // Adds up to about `most` entries to `out`; false once the walk is complete. A folder
    // with nothing in it becomes an entry of its own (its copy makes it); one that cannot be
    // read becomes an entry that fails with the reason; a FIFO, a socket or a device is an
    // entry like a file, whose copy fails at once.
    bool next(std::size_t most, std::vector<copyrun::Entry>* out);
    bool complete() const { return stack_.empty(); }

private:
    struct Level {
        std::string source;                  // the folder's path
        std::string target;                  // its path under the target folder
        std::vector<std::string> subfolders; // sorted, still to walk
        std::size_t nextSubfolder = 0;
    };
    // `dropped`: the folder the user named, which may be a link to one.
    void enter(std::string source, std::string target, bool dropped,
               std::vector<copyrun::Entry>* out);

    std::vector<Level> stack_;
    std::string root_;
    bool started_ = false;
};

// Makes the folders an entry's copy into `folder` needs, each like the source folder it
// stands for: those of its target name's path, and for an empty folder's entry that folder
// too. A folder already there costs one look. False, with the reason ("target folder: ..."),
// when one cannot be made; `folder` itself is never made.
bool makeTargetFolders(const std::string& folder, const copyrun::Entry& entry, std::string* reason);

// The whole tree at once.
std::vector<copyrun::Entry> walkFolder(const std::string& folder);

} // namespace folderwalk
