// What a copy that failed midway keeps for the next attempt at the same file, so that a
// repeated run goes on where the last attempt broke off instead of at byte 0. Made by the
// copies of this layer and the engine, held by the caller between attempts, handed back
// through the next attempt's CopyControl. Dropping it drops what it holds: a new target's
// unfinished file goes with it, never named.
#pragma once

#include "core/platform/files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct KeptCopy {
    KeptCopy();
    ~KeptCopy();
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    // An existing target rewritten in place holds the new content up to `bytes`; otherwise a
    // new target's unfinished file (`partial`) holds the source's first `bytes`.
    bool inPlace = false;
    std::string target;
    std::int64_t bytes = 0;
    std::int64_t total = 0;      // the source's size
    FileIdentity sourceAsCopied; // the source as it was read
    FileIdentity targetAsLeft;   // in place: the target as the copy left it
    // In place: the target's length before the rewrite began, -1 when not known. A target that
    // grew past it holds the new content up to its length, even where writes were lost.
    std::int64_t lengthBefore = -1;
    // In place on a share that may lose its last writes with its link: the new content up to
    // here was proven to be on the server by a sync; -1 where nothing was synced. Any byte
    // after it that reads as the source's is right, whoever wrote it.
    std::int64_t provenBytes = -1;

    // The system's half of a new target's unfinished file: kept open, and locked where it
    // has a name. Each backend says what it is.
    struct Partial;
    std::unique_ptr<Partial> partial;
};

// What a copy finds as it begins, to be held against what an earlier attempt kept.
struct CopyStart {
    bool inPlace = false;    // an existing target rewritten in place, else a new target
    std::string_view target; // the target's path
    File* source = nullptr;  // open, at its start
    FileIdentity sourceNow;  // the source as opened now
    // What holds the earlier attempt's bytes: in place the target itself, opened now; for a
    // new target the unfinished file the kept copy holds open. Null when there is none.
    File* written = nullptr;
    // A new target's unfinished file that has a name still has it: no one removed or replaced
    // it since. (Told by the backend, which knows where the file is hidden.)
    bool writtenStillNamed = true;
};

// How many bytes before the offset a continued copy reads again from both sides to see that
// they agree.
constexpr std::int32_t kResumeCheckBytes = 64 * 1024;

// The one rule of whether and where a copy goes on from what an earlier attempt kept: the
// same kind of copy to the same target, the same unchanged source (its change time included),
// the written file as that attempt left it (a new target's unfinished file may be shorter, and
// so may a rewritten target that grew past its length before the rewrite: it then goes on from
// the end of what it holds), and the kept part reading the same on both
// sides where it is read again (keptPartReadsTheSame). Returns the offset both files then
// stand at; 0: from the start (nothing fits, and a file whose bytes were compared stands at
// its start again); -1: the files could not be put at that offset.
struct ResumePoint {
    std::int64_t offset = 0;
    // What was kept is of no use because the source is no longer what was read (its identity
    // differs) or the kept part no longer reads the same: the copy begins anew for that
    // reason, which the user is told, since it costs the whole file again.
    bool sourceChanged = false;
};
ResumePoint resumeOffset(const KeptCopy* kept, const CopyStart& now);

// Where the files' identities cannot prove that nothing changed (coarsetimes.h), this many
// windows of kResumeCheckBytes, at even steps from the start to the offset, are read again
// from both sides as well: a change anywhere in the kept part is then found as long as it
// touches one of them, as a rewritten start or a replaced file does.
constexpr int kResumeSamples = 16;

// True when the first `offset` bytes of `source`, as far as they are read again, agree with
// what a broken-off copy kept of them in `kept`: the last kResumeCheckBytes before `offset`
// (or all of them, nearer the start) always, and kResumeSamples windows spread over all of
// them (or every byte, when there are fewer) where the source's identity proves little, or
// that of `kept` unless it `keptIsOurs` (a new target's unfinished file, which this process
// holds open or finds under its own hidden name with the length and time it left: only an
// existing target rewritten in place is another program's to change). Leaves both
// positions undefined.
bool keptPartReadsTheSame(File& source, File& kept, std::int64_t offset, bool keptIsOurs);

} // namespace platform
