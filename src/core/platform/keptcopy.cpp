#include "core/platform/keptcopy.h"

#include "core/platform/coarsetimes.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Whether the `count` bytes at `start` read the same from both files.
bool readTheSameAt(File& a, File& b, std::int64_t start, std::int32_t count,
                   std::vector<char>& fromA, std::vector<char>& fromB) {
    fromA.resize(static_cast<std::size_t>(count));
    fromB.resize(static_cast<std::size_t>(count));
    return a.readAt(start, fromA.data(), count) == count &&
           b.readAt(start, fromB.data(), count) == count && fromA == fromB;
}

// The file that holds the earlier bytes is as the earlier attempt left it.
bool writtenAsLeft(const KeptCopy& kept, const CopyStart& now) {
    const FileIdentity writtenNow = now.written->identity();
    // An existing target is opened again by its name: the same file, and neither its size
    // nor its times changed since.
    if (kept.inPlace)
        return writtenNow == kept.targetAsLeft;
    // The unfinished file was held open by this process from one attempt to the next: it
    // still has the length it had, or less, and the name it may have is still its own.
    return writtenNow.known() && writtenNow.size <= kept.bytes && now.writtenStillNamed;
}

// Where the earlier bytes end, -1 when nothing proves it. A new target's unfinished file was
// only ever written from its start on, so a shorter one holds a first part of what was
// written: a share that confirmed writes before its server had them lost the last ones with
// its link. In place the old content stands behind the new, so a shorter target proves where
// the new content ends only where it grew past the length it had before the rewrite: no
// write but the rewrite's, made in order from the start, took it there.
std::int64_t heldBytes(const KeptCopy& kept, const CopyStart& now) {
    const std::int64_t length = now.written->identity().size;
    if (!kept.inPlace || length >= kept.bytes)
        return std::min(kept.bytes, length);
    return kept.lengthBefore >= 0 && length > kept.lengthBefore ? length : -1;
}

// The same kind of copy to the same target, with what holds the earlier bytes still there.
bool sameCopy(const KeptCopy& kept, const CopyStart& now) {
    return now.source != nullptr && now.written != nullptr && kept.inPlace == now.inPlace &&
           kept.target == now.target;
}

bool sourceUnchanged(const KeptCopy& kept, const CopyStart& now) {
    return kept.sourceAsCopied == now.sourceNow && kept.bytes <= now.sourceNow.size;
}

// Where `a` and `b` first differ between `from` and `to`, `to` when nowhere; -1 when a read
// fails or ends early.
std::int64_t firstDifference(File& a, File& b, std::int64_t from, std::int64_t to) {
    std::vector<char> fromA(static_cast<std::size_t>(kResumeCheckBytes));
    std::vector<char> fromB(fromA.size());
    for (std::int64_t at = from; at < to; at += kResumeCheckBytes) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::int64_t>(kResumeCheckBytes, to - at));
        if (a.readAt(at, fromA.data(), count) != count ||
            b.readAt(at, fromB.data(), count) != count)
            return -1;
        const auto ends = std::mismatch(fromA.begin(), fromA.begin() + count, fromB.begin());
        if (ends.first != fromA.begin() + count)
            return at + (ends.first - fromA.begin());
    }
    return to;
}

// A rewrite in place whose last writes were lost at a drop: its content up to the synced
// offset is on the server, and every byte after it that reads as the source's is right,
// whether the rewrite or the old content put it there. It goes on from the first byte that
// differs, -1 when nothing was synced or the bytes cannot be read.
std::int64_t pastTheLostWrites(const KeptCopy& kept, const CopyStart& now) {
    if (!kept.inPlace || kept.provenBytes < 0)
        return -1;
    const std::int64_t end = std::min(kept.bytes, now.written->identity().size);
    if (kept.provenBytes > end)
        return -1;
    return firstDifference(*now.source, *now.written, kept.provenBytes, end);
}

} // namespace

ResumePoint resumeOffset(const KeptCopy* kept, const CopyStart& now) {
    ResumePoint point;
    if (kept == nullptr || !sameCopy(*kept, now))
        return point;
    if (!sourceUnchanged(*kept, now)) {
        point.sourceChanged = true;
        return point;
    }
    if (!writtenAsLeft(*kept, now))
        return point;
    const std::int64_t byLength = heldBytes(*kept, now);
    std::int64_t held = byLength;
    bool same = held >= 0 && keptPartReadsTheSame(*now.source, *now.written, held, !now.inPlace);
    if (!same) {
        held = pastTheLostWrites(*kept, now);
        // A rewritten target that lost writes within its old length and was never synced:
        // from the start, though nothing of the source changed.
        if (held < 0 && byLength < 0)
            return point;
        same = held >= 0 && keptPartReadsTheSame(*now.source, *now.written, held, false);
    }
    point.sourceChanged = !same;
    const std::int64_t at = same ? held : 0;
    point.offset = now.source->seekTo(at) && now.written->seekTo(at) ? at : -1;
    return point;
}

bool keptPartReadsTheSame(File& source, File& kept, std::int64_t offset, bool keptIsOurs) {
    if (offset <= 0)
        return true;
    std::vector<char> fromSource;
    std::vector<char> fromKept;
    const auto window = [&](std::int64_t start) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::int64_t>(kResumeCheckBytes, offset - start));
        return readTheSameAt(source, kept, start, count, fromSource, fromKept);
    };
    // The bytes just before the break are where a torn write would show.
    if (!window(std::max<std::int64_t>(0, offset - kResumeCheckBytes)))
        return false;
    if (identityTellsChanges(source) && (keptIsOurs || identityTellsChanges(kept)))
        return true;
    const std::int64_t all = std::int64_t{kResumeSamples} * kResumeCheckBytes;
    if (offset <= all) {
        for (std::int64_t start = 0; start < offset; start += kResumeCheckBytes)
            if (!window(start))
                return false;
        return true;
    }
    // The first window begins at byte 0 and the last ends at the offset.
    const std::int64_t span = offset - kResumeCheckBytes;
    for (int i = 0; i < kResumeSamples - 1; ++i)
        if (!window(span * i / (kResumeSamples - 1)))
            return false;
    return true;
}

} // namespace platform
