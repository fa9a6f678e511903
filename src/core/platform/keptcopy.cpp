#include "core/platform/keptcopy.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The file that holds the earlier bytes is as the earlier attempt left it.
bool writtenAsLeft(const KeptCopy& kept, const CopyStart& now) {
    const FileIdentity writtenNow = now.written->identity();
    // An existing target is opened again by its name: the same file, and neither its size
    // nor its time changed since.
    if (kept.inPlace)
        return writtenNow == kept.targetAsLeft;
    // The unfinished file was held open by this process from one attempt to the next: it
    // still has the length it had, or less, and the name it may have is still its own.
    return writtenNow.known() && writtenNow.size <= kept.bytes && now.writtenStillNamed;
}

// Where the earlier bytes end. A new target's unfinished file was only ever written from its
// start on, so a shorter one holds a first part of what was written: a share that confirmed
// writes before its server had them lost the last ones with its link. In place the old
// content stands behind the new, so no length but the one left can be proven there.
std::int64_t heldBytes(const KeptCopy& kept, const CopyStart& now) {
    return kept.inPlace ? kept.bytes : std::min(kept.bytes, now.written->identity().size);
}

bool fits(const KeptCopy& kept, const CopyStart& now) {
    return now.source != nullptr && now.written != nullptr && kept.inPlace == now.inPlace &&
           kept.target == now.target && kept.sourceAsCopied == now.sourceNow &&
           kept.bytes <= now.sourceNow.size && writtenAsLeft(kept, now);
}

} // namespace

std::int64_t resumeOffset(const KeptCopy* kept, const CopyStart& now) {
    if (kept == nullptr || !fits(*kept, now))
        return 0;
    const std::int64_t held = heldBytes(*kept, now);
    const std::int64_t at = readTheSameBefore(*now.source, *now.written, held) ? held : 0;
    return now.source->seekTo(at) && now.written->seekTo(at) ? at : -1;
}

bool readTheSameBefore(File& a, File& b, std::int64_t offset) {
    const std::int64_t start = std::max<std::int64_t>(0, offset - kResumeCheckBytes);
    const auto count = static_cast<std::int32_t>(offset - start);
    if (count == 0)
        return true;
    std::vector<char> fromA(static_cast<std::size_t>(count));
    std::vector<char> fromB(static_cast<std::size_t>(count));
    return a.readAt(start, fromA.data(), count) == count &&
           b.readAt(start, fromB.data(), count) == count && fromA == fromB;
}

} // namespace platform
