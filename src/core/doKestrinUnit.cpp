#include "core/doKestrinUnit.h"

#include "core/platform/files.h"
#include "core/tornrewrite.h"

#include <cstdint>

namespace {

// One byte fewer than the buffer holds: the end of the source is recognised only by a read
// that delivers fewer bytes than this, never by asking for the file's size.
constexpr std::int32_t kBlockRequest = 65535;
constexpr std::size_t kBufferSize = 65536;

// How much new content the last failed in-place rewrite on this thread left at the start of
// its target, before the old content that follows; -1 when the last copy left no such mix.
// Told with its reason by LastCopyFailure, which every caller shows.
thread_local std::int64_t tornRewriteBytes = -1;
thread_local std::int64_t tornRewriteOldBytes = 0; // the target's length before

} // namespace

bool IsExistingFile(const std::string& path) {
    return platform::lookUpEntry(path) == platform::EntryKind::File;
}

std::string LastCopyFailure() {
    if (tornRewriteBytes > 0)
        return tornrewrite::withNote(platform::lastFailure(), tornRewriteBytes,
                                     tornRewriteOldBytes);
    return platform::lastFailure();
}

bool CopyOneFile(const std::string& source, const std::string& target) {
    if (IsExistingFile(target))
        return BlockCopyFile(source, target);
    return SystemCopyFile(source, target);
}

bool SystemCopyFile(const std::string& source, const std::string& target,
                    const CopyProgress& progress) {
    tornRewriteBytes = -1;
    return platform::systemCopy(source, target, progress);
}

bool SystemCopyFile(const std::string& source, const std::string& target,
                    const CopyProgress& progress, const std::atomic<bool>& abandon) {
    tornRewriteBytes = -1;
    return platform::systemCopy(source, target, progress, &abandon);
}

bool BlockCopyFile(const std::string& source, const std::string& target,
                   const CopyProgress& progress) {
    tornRewriteBytes = -1;
    // A target that is gone since the caller looked is made like any new target: written
    // out of sight and named when complete, never replacing a file that came meanwhile.
    // Made here in place, a failed or killed copy would leave a torn file under its name.
    if (!IsExistingFile(target))
        return SystemCopyFile(source, target, progress);

    char buffer[kBufferSize]; // belongs to this call; nothing from the heap per block

    platform::File in = platform::openForReading(source);
    platform::File out = platform::openExistingForReadWrite(target);
    if (!in.isOpen() || !out.isOpen()) {
        in.close();
        out.close();
        return false;
    }

    // The copy overwrites in place: on a disk without room for the source, the old content
    // would be lost and the new one incomplete. Asking for the room first fails such a copy
    // before its first byte is written.
    if (!out.reserve(in.size())) {
        in.close();
        out.close();
        return false;
    }

    tornRewriteOldBytes = out.size();
    // Each block ends inside a memory page; where the target is not in memory the system
    // would read that page from the disk before changing part of it, once per block.
    out.writeInWholePages();

    const std::int64_t total = progress ? in.size() : 0;
    std::int64_t copied = 0;
    std::int64_t reported = -1;
    // Tells only what has reached the target, not what it still holds back.
    const auto report = [&](std::int64_t reached) {
        if (progress && reached != reported)
            progress(reported = reached, total);
    };
    bool transferFailed = false;
    std::int32_t n = 0;
    std::int32_t w = 0;
    do {
        n = in.read(buffer, kBlockRequest);
        if (n < 0) {
            transferFailed = true;
            break;
        }
        w = out.write(buffer, n);
        if (w < 0) {
            transferFailed = true;
            break;
        }
        copied += w;
        report(copied - out.heldBack());
    } while (n == kBlockRequest && w == n);

    // A failed or short transfer leaves the target uncut: its old tail stays behind the
    // bytes written so far rather than the file being shortened to a torn prefix.
    const bool complete = !transferFailed && w == n;
    const bool cut = complete && out.cutHere();
    if (cut)
        report(copied);
    const bool sourceClosed = in.close();
    const std::int64_t sent = copied - out.heldBack();
    const bool targetClosed = out.close();
    // A source that failed midway leaves the new content's start over the old content (a
    // failing write leaves it too, but where it stopped is the system's secret).
    if (transferFailed && n < 0)
        tornRewriteBytes = targetClosed ? copied : sent;
    return complete && cut && sourceClosed && targetClosed;
}
