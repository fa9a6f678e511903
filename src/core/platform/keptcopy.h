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

    // The system's half of a new target's unfinished file: kept open, and locked where it
    // has a name. Each backend says what it is.
    struct Partial;
    std::unique_ptr<Partial> partial;
};

// How many bytes before the offset a continued copy reads again from both sides to see that
// they agree.
constexpr std::int32_t kResumeCheckBytes = 64 * 1024;

// True when the last kResumeCheckBytes before `offset` (or all of them, nearer the start)
// read the same from both files. Leaves both positions undefined.
bool readTheSameBefore(File& a, File& b, std::int64_t offset);

} // namespace platform
