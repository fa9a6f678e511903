#include "core/platform/coarsetimes.h"

#include <sys/vfs.h>

namespace platform {

namespace {

// The file system types of statfs (linux/magic.h and the file systems' own sources) whose
// times or file numbers cannot be trusted to change with the content.
constexpr unsigned long kUntrusted[] = {
    0x4d44,     // FAT (msdos, vfat)
    0x2011BAB0, // exFAT
    0x65735546, // FUSE: sshfs, smbnetfs, fusefat, ... (times and numbers are the server's)
    0x6969,     // NFS
    0x517B,     // SMB (the old smbfs)
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2 and later
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x73757245, // Coda
    0x564C,     // NCP
};

} // namespace

bool identityTellsChanges(const File& file) {
    struct statfs fs;
    if (!file.isOpen() || ::fstatfs(file.handle(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
    for (const unsigned long untrusted : kUntrusted)
        if (type == untrusted)
            return false;
    return true;
}

} // namespace platform
