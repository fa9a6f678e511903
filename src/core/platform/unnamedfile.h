// The new file of a system copy, which no one sees under the target's name before it is
// complete. Part of the POSIX platform layer; not for use outside it.
#pragma once

#include "core/platform/files.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <sys/types.h>

namespace platform::detail {

// A new file in the target's folder without a name there (O_TMPFILE) or, where the file
// system has no such files, under a hidden temporary name ".kestrin-partial-" and sixteen
// random hexadecimal digits, marked as this program's (partialmark.h) and locked while it is
// open; the first such file in a folder removes the unlocked marked ones that killed copies
// left there. Only name() gives it the target's name, and never in place of an entry that
// has come under that name meanwhile. Destroyed before that, or when name() fails, it
// leaves nothing behind; a process killed meanwhile leaves nothing under the target's name
// (but for the instant of an empty claim on a file system without hard links and without
// a rename that cannot replace, see renameOverClaim).
class UnnamedFile {
public:
    // `permissions` are those the file is meant to have; an anonymous file is made with them
    // (as far as the umask allows), so that settle() rarely has to change them.
    UnnamedFile(const std::string& target, mode_t permissions);
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // False when the file could not be made; the reason is kept.
    bool isOpen() const { return file_.isOpen(); }
    File& file() { return file_; }
    // The hidden name the file has until name(); empty for an anonymous file.
    const std::string& hiddenPath() const { return temporaryPath_; }

    // Opens the hidden file again by its name in place of the handle it was written through,
    // which may have died with a share's connection (every further read or write of it
    // fails; a new open works). True when the name still leads to this very file, of
    // `length` bytes and last modified at `modified` (nanoseconds) as it was left, or shorter
    // (writes the share confirmed but lost at a drop), now open and locked; false, with the
    // old handle kept, otherwise. Always false for an anonymous file, which has no name to be
    // opened by.
    bool reopenByName(std::int64_t length, std::int64_t modified);

    // Gives the complete file its permission bits and the modification time, on the open
    // file: nothing under the target's name changes, so this may come before the decision to
    // name it.
    void settle(const struct timespec& modified);
    // Gives the settled file the target's name, then closes it. False, with the reason kept
    // and nothing left under the target's name, when a step fails or an entry of the
    // target's name appeared during the copy. A file whose naming failed for another reason,
    // or whose close failed once it had its name, is under its hidden name where it had one
    // (hiddenPath() then names it), for the caller to keep or drop; otherwise nothing is left
    // behind.
    bool name();

private:
    bool giveTargetName(int fd);
    bool renameOverClaim();
    bool failNaming(int error);
    void takeNameBack(const std::string& hidden);
    bool isThisFile(const std::string& path) const;
    void discard();

    std::string target_;
    mode_t permissions_;
    std::string temporaryPath_; // empty for an anonymous file
    // The hidden name given to the file by a second link, which goes once the file is closed:
    // removed while the file is open, a share may first have to move it aside.
    std::string secondName_;
    File file_; // written straight through: never asked to hold back page tails
    // Which file this is (st_dev, st_ino), taken once when it was opened: a share then need not
    // be asked again before the name is taken back.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    mode_t mode_ = 0; // the permission bits the file has now
};

} // namespace platform::detail
