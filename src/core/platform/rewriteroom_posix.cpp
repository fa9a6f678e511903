#include "core/platform/rewriteroom.h"

#include "core/platform/posix_detail.h"

#include <cerrno>
#include <sys/statfs.h>

namespace platform::detail {

const char* const kNoRoomToRewrite = "not enough free space to rewrite it in place";

namespace {

// The copy-on-write file systems, by the magic numbers statfs gives them (linux/magic.h and
// the file systems' own sources).
constexpr long kCopyOnWriteFileSystems[] = {
    0x9123683E, // btrfs
    0xca451a4e, // bcachefs
    0x2fc12fc1, // ZFS on Linux
};

bool isCopyOnWrite(const struct statfs& facts) {
    for (const long type : kCopyOnWriteFileSystems) {
        if (static_cast<long>(facts.f_type) == type)
            return true;
    }
    return false;
}

} // namespace

bool roomToRewrite(int fd, std::int64_t bytes) {
    struct statfs facts;
    int rc;
    do {
        rc = ::fstatfs(fd, &facts);
    } while (rc < 0 && errno == EINTR);
    // A file system that does not tell is left to the writes, as before.
    if (rc != 0 || !isCopyOnWrite(facts))
        return true;
    // The room an unprivileged user may take; the room for the file system's own metadata is
    // not counted, so a disk that passes may still fail at the end, but not one that fails.
    const auto available =
        static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_bsize);
    if (available >= bytes)
        return true;
    recordFailure(ENOSPC, kNoRoomToRewrite);
    return false;
}

} // namespace platform::detail
