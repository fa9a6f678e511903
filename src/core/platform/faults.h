// A seam for tests: makes the platform's file calls fail, or read slowly, at a chosen moment,
// as a failing disk, a full disk or a slow network share would. Only test programs have it:
// the program itself links a version of the two backend calls below that never fails
// (nofaults.cpp), and the calls that arm the seam do not exist in it.
#pragma once

#include <cstdint>

namespace platform::faults {

enum class Call {
    Read,            // one system read of file data (read, or a piece of the kernel copy)
    Write,           // one system write of file data (write, writev, or a piece of the
                     // kernel copy)
    Cut,             // ftruncate
    Close,           // close of a file opened by File
    AnonymousFile,   // the open of a new file without a name (O_TMPFILE); EOPNOTSUPP makes
                     // it look like a file system that has none
    NoReplaceRename, // a rename that must not replace (RENAME_NOREPLACE); EINVAL makes it
                     // look like a file system that has none
    DescriptorLink,  // naming an anonymous file by its descriptor (linkat AT_EMPTY_PATH);
                     // ENOENT makes it look like a kernel that allows it only to root
    SystemCopy,      // Windows: the system's copy of a new file (CopyFileEx); ENOENT makes it
                     // look like a source that went after it was checked, just before the copy
    Sync,            // making written files durable: syncfs, fdatasync, FlushFileBuffers
    LostLinkAnswer,  // naming a hidden file by a second link (link): unlike the others, the
                     // link is tried first, then whatever it did is reported as the error, as
                     // when a share's link dropped with the answer on its way
    Count,           // not a call: how many there are (keep it last)
};

// The `nth` call of that kind from now on (1: the very next one) fails with `error` (an errno
// value) without reaching the system. Once; a later failCall for the same kind replaces it.
void failCall(Call call, int nth, int error);

// Every `nth` call of that kind from now on fails with `error`: a share that drops again and
// again. Until reset() or a failCall for the same kind.
void failEvery(Call call, int nth, int error);

// File data arrives no faster than this many bytes per second (0: no limit), for every read
// and every piece of a kernel copy: a slow source.
void setReadRate(std::int64_t bytesPerSecond);

// How many bytes of file data the reads (and the kernel copy's pieces) have delivered since
// the last reset: how much a copy read over the link.
std::int64_t bytesRead();

// Back to no faults and no limit, and the count of bytes read back to 0.
void reset();

} // namespace platform::faults

// For the platform backends only.
namespace platform::faults::detail {
// True, with the errno value in `*error`, when this call is the one to fail.
bool shouldFail(Call call, int* error);
// Waits as long as `bytes` take at the set read rate.
void waitForRead(std::int64_t bytes);
// Counts `bytes` delivered by a read.
void countRead(std::int64_t bytes);
} // namespace platform::faults::detail
