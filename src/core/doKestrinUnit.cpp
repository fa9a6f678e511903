#include "core/doKestrinUnit.h"

#include "core/failureside.h"
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"
#include "core/platform/sourceend.h"
#include "core/platform/verify.h"
#include "core/tornrewrite.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// One byte fewer than the buffer holds: the end of the source is recognised only by a read
// that delivers fewer bytes than this, never by asking for the file's size.
constexpr std::int32_t kBlockRequest = 65535;
constexpr std::size_t kBufferSize = 65536;
// On a share that may lose its last writes with its link, a sync this often proves how far
// the server holds the new content: a drop then costs at most this much read back, never
// the whole file written again.
constexpr std::int64_t kSyncStep = 16 * 1024 * 1024;

// Keeps how far a rewrite in place that broke off has come, for the next attempt.
void keepRewritten(platform::CopyControl& control, const std::string& target, std::int64_t reached,
                   const platform::FileIdentity& sourceAsRead, std::int64_t lengthBefore,
                   std::int64_t proven) {
    auto kept = std::make_unique<platform::KeptCopy>();
    kept->inPlace = true;
    kept->target = target;
    kept->bytes = reached;
    kept->total = sourceAsRead.size;
    kept->sourceAsCopied = sourceAsRead;
    kept->lengthBefore = lengthBefore;
    kept->provenBytes = proven;
    // As the close left it: bytes held back for whole pages went out with it.
    kept->targetAsLeft = platform::identityOfPath(target);
    if (kept->targetAsLeft.known())
        control.keep(std::move(kept));
}

} // namespace

bool IsExistingFile(const std::string& path) {
    return platform::lookUpEntry(path) == platform::EntryKind::File;
}

bool SystemCopyFile(const std::string& source, const std::string& target,
                    const copyrun::CopyOptions& options, platform::CopyControl& control) {
    return platform::systemCopy(source, target, control, options.verifyAfterCopy);
}

bool BlockCopyFile(const std::string& source, const std::string& target,
                   const copyrun::CopyOptions& options, platform::CopyControl& control) {
    // A target that is gone since the caller looked is made like any new target: written
    // out of sight and named when complete, never replacing a file that came meanwhile.
    // Made here in place, a failed or killed copy would leave a torn file under its name.
    if (!IsExistingFile(target))
        return SystemCopyFile(source, target, options, control);

    // Each failure is named with its side as it happens, while the reason is still fresh.
    const auto failOn = [&control](platform::FailedSide side) {
        control.fail(side, platform::lastFailure(), platform::lastFailureWasNoRoom());
        return false;
    };

    char buffer[kBufferSize]; // belongs to this call; nothing from the heap per block

    // Both are opened before either failure counts; the source's comes first.
    platform::File in = platform::openForReading(source);
    if (!in.isOpen())
        failOn(platform::FailedSide::Source);
    platform::File out = platform::openExistingForReadWrite(target);
    if (!in.isOpen())
        return false;
    if (!out.isOpen())
        return failOn(platform::FailedSide::Target);

    // An earlier attempt that broke off has rewritten the target up to some point; the copy
    // goes on from there only while nothing can have changed since on either side.
    const platform::FileIdentity sourceAsRead = in.identity();
    platform::CopyStart start;
    start.inPlace = true;
    start.target = target;
    start.source = &in;
    start.sourceNow = sourceAsRead;
    start.written = &out;
    std::unique_ptr<platform::KeptCopy> earlier = control.takeKept();
    // Before the first write the target is as the earlier attempt left it: a failure here
    // (a share whose link drops again at once) hands what it kept on to the next attempt,
    // which checks it anew, instead of making that one begin at byte 0.
    const auto failBeforeWriting = [&](platform::FailedSide side) {
        failOn(side);
        if (earlier)
            control.keep(std::move(earlier));
        return false;
    };
    const platform::ResumePoint resume = platform::resumeOffset(earlier.get(), start);
    if (resume.sourceChanged)
        control.reportBegunAnew();
    const std::int64_t resumeAt = resume.offset;
    if (resumeAt < 0)
        return failBeforeWriting(platform::FailedSide::Target);
    // The proof covers the whole file: a resumed copy reads the kept part of the source again.
    const bool verify = options.verifyAfterCopy;
    platform::ContentHash sourceRead;
    if (verify && resumeAt > 0 && (!sourceRead.addFrom(in, 0, resumeAt) || !in.seekTo(resumeAt)))
        return failBeforeWriting(platform::FailedSide::Source);

    // The copy overwrites in place: on a disk without room for the source, the old content
    // would be lost and the new one incomplete. Asking for the room first fails such a copy
    // before its first byte is written.
    if (!out.reserve(sourceAsRead.size))
        return failBeforeWriting(platform::FailedSide::Target);

    const std::int64_t oldLength = out.size();
    // The length before this rewrite from its start, which a target that lost writes must
    // have grown past for the next attempt to prove where the new content ends.
    const std::int64_t lengthBefore = resumeAt > 0 ? earlier->lengthBefore : oldLength;
    // Each block ends inside a memory page; where the target is not in memory the system
    // would read that page from the disk before changing part of it, once per block.
    out.writeInWholePages();
    // What a sync proved on the server (-1: not on such a share). A resumed copy keeps the
    // earlier proof: the bytes it compared were read through the share, not synced.
    const bool syncs = platform::writesCrossANetwork(out);
    std::int64_t synced = !syncs         ? -1
                          : resumeAt > 0 ? std::max<std::int64_t>(earlier->provenBytes, 0)
                                         : 0;

    const std::int64_t total = control.wantsProgress() ? sourceAsRead.size : 0;
    std::int64_t copied = resumeAt;
    std::int64_t reached = resumeAt; // what has surely reached the target
    std::int64_t reported = -1;
    // Tells only what has reached the target, not what it still holds back.
    const auto report = [&](std::int64_t bytes) {
        if (bytes != reported)
            control.reportProgress(reported = bytes, total);
    };
    if (resumeAt > 0)
        report(resumeAt);
    bool transferFailed = false;
    std::int32_t n = 0;
    std::int32_t w = 0;
    do {
        n = in.read(buffer, kBlockRequest);
        if (n < 0) {
            failOn(platform::FailedSide::Source);
            transferFailed = true;
            break;
        }
        if (verify)
            sourceRead.add(buffer, static_cast<std::size_t>(n));
        w = out.write(buffer, n);
        if (w < 0) {
            failOn(platform::FailedSide::Target);
            transferFailed = true;
            break;
        }
        copied += w;
        if (syncs && copied - synced >= kSyncStep && out.flushToDisk())
            synced = copied;
        reached = copied - out.heldBack();
        report(reached);
    } while (n == kBlockRequest && w == n);
    // A source that ended before the size it had at the open, without having shrunk, broke
    // off like a failed read (a share whose link dropped answers with zeros and an end).
    bool sourceBroke = n < 0;
    if (!transferFailed && platform::endedEarly(in, source, copied, sourceAsRead.size)) {
        control.fail(platform::FailedSide::Source,
                     platform::endedEarlyReason(copied, sourceAsRead.size));
        transferFailed = sourceBroke = true;
    }

    // A failed or short transfer leaves the target uncut: its old tail stays behind the
    // bytes written so far rather than the file being shortened to a torn prefix.
    const bool complete = !transferFailed && w == n;
    const bool cut = complete && out.cutHere();
    if (cut)
        report(copied);
    else if (complete)
        failOn(platform::FailedSide::Target);
    // A target that does not read back as the source is reported, though it is rewritten.
    const std::string proof = cut && verify ? platform::verifyCopy(in, out, sourceRead) : "";
    const bool proven = proof.empty();
    if (!proven)
        control.fail(platform::FailedSide::None, proof);
    const bool sourceClosed = in.close();
    if (cut && proven && !sourceClosed)
        failOn(platform::FailedSide::Source);
    const bool targetClosed = out.close();
    if (cut && proven && sourceClosed && !targetClosed)
        failOn(platform::FailedSide::Target);
    // A source that failed midway leaves the new content's start over the old content: the
    // reason says so. (A failing write leaves it too, but where it stopped is the system's
    // secret.)
    if (sourceBroke)
        control.fail(platform::FailedSide::Source,
                     tornrewrite::withNote(control.failure().reason,
                                           targetClosed ? copied : reached, oldLength));
    if (transferFailed && reached > 0)
        keepRewritten(control, target, reached, sourceAsRead, lengthBefore, synced);
    return complete && cut && proven && sourceClosed && targetClosed;
}

namespace doKestrinUnit {

namespace {

Result resultOf(bool copied, const platform::CopyControl& control) {
    Result result;
    result.outcome = copied ? Outcome::Copied : Outcome::Failed;
    if (!copied)
        result.reason = failureside::reasonWithSide(control.failure());
    return result;
}

} // namespace

Result copyIfNew(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control,
                 const std::function<void(bool exists)>& checked) {
    // On a stalled share the existence test can block as long as a read: it belongs to the
    // copy, on whatever thread that runs.
    const platform::EntryKind found = platform::lookUpEntry(target);
    const bool exists = found == platform::EntryKind::File;
    control.setTargetKnownMissing(found == platform::EntryKind::None);
    if (checked)
        checked(exists);
    if (exists) {
        Result result;
        result.outcome = Outcome::TargetExists;
        return result;
    }
    return resultOf(SystemCopyFile(source, target, options, control), control);
}

Result overwrite(const std::string& source, const std::string& target,
                 const copyrun::CopyOptions& options, platform::CopyControl& control) {
    return resultOf(BlockCopyFile(source, target, options, control), control);
}

Result copyFile(const std::string& source, const std::string& target,
                const copyrun::RunOptions& options, platform::CopyControl& control) {
    Result result = copyIfNew(source, target, options.copy, control);
    if (result.outcome == Outcome::TargetExists && options.overwriteWithoutAsking)
        result = overwrite(source, target, options.copy, control);
    return result;
}

} // namespace doKestrinUnit
