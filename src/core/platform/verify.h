// The proof that a copy is whole: what the copy read from its source is hashed as it passes
// (XXH3, 128 bits: fast enough to keep up with any disk, and made to tell apart content that
// differs), then the target is made durable, read back from the disk and hashed again.
#pragma once

#include "core/platform/files.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class ContentHash {
public:
    ContentHash();
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;

    void add(const char* data, std::size_t size);
    // Adds `length` bytes of `file` from `from` on, read where the position is not used (it
    // is undefined afterwards). False, with the reason kept, when a read fails or the file
    // ends before.
    bool addFrom(File& file, std::int64_t from, std::int64_t length);
    std::int64_t length() const { return length_; }
    bool operator==(const ContentHash& other) const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::int64_t length_ = 0;
};

// The reasons of a failed proof begin with this.
extern const char* const kVerifyPrefix; // "verify: "

// Reads the written `target` back from its disk and compares it with `sourceRead`, the hash
// of what the copy read from `source`: empty when they agree; otherwise the reason, "verify:
// the copy differs from the source at byte N" (the first byte that differs, counted from 0,
// found by reading both again) or "verify: " and the failure that kept the target from being
// made durable or read back. Positions of both files are undefined afterwards.
std::string verifyCopy(File& source, File& target, const ContentHash& sourceRead);

} // namespace platform
