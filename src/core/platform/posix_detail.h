// Helpers shared by the POSIX files of the platform layer. Not for use outside it.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform::detail {

// Keeps the system's wording of `error` as the reason of the last failure, and leaves
// `error` in errno.
void recordFailure(int error);
// Keeps this layer's own wording as the reason, with `error` in errno for callers that look.
void recordFailure(int error, const char* reason);

// open(2) with O_CLOEXEC, retried when a signal interrupts it.
int openRetrying(const char* path, int flags, mode_t mode = 0);

// close(2) that treats EINTR as done: on Linux the descriptor is gone then.
int closeIgnoringInterrupts(int fd);

// The folder part of a path: the text before its last separator, "." when it has none.
std::string folderOf(const std::string& path);

// Whether the file system of `fd` is one other computers write too, or one whose locks may
// stay inside this machine: a network file system or FUSE (sshfs, smbnetfs).
bool sharedWithOtherComputers(int fd);

} // namespace platform::detail
