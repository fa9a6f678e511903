// Whether a file system has room to rewrite a file in place. On a copy-on-write file system
// (btrfs, bcachefs, ZFS) every rewritten block takes a new one, and a reservation of the
// file's room (fallocate) promises nothing for the blocks the file already has: a nearly full
// disk would fail the rewrite midway, with the old content half overwritten. Part of the
// POSIX platform layer; not for use outside it.
#pragma once

#include <cstdint>

namespace platform::detail {

extern const char* const kNoRoomToRewrite; // "not enough free space to rewrite it in place"

// False, with the reason kNoRoomToRewrite kept, when the open file `fd` lies on a
// copy-on-write file system whose free space (as far as the user may take it) is less than
// `bytes`. True everywhere else: there the reservation answers.
bool roomToRewrite(int fd, std::int64_t bytes);

} // namespace platform::detail
