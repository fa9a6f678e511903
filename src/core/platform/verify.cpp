#include "core/platform/verify.h"

// Inlined from Debian's libxxhash-dev: the hash then runs at its full speed and the program
// needs no library of its own for it, on either system.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <vector>

namespace platform {

const char* const kVerifyPrefix = "verify: ";

namespace {

// Large reads keep the disk streaming while the data is hashed.
constexpr std::int32_t kPiece = 1 << 20;

std::string withThousands(std::int64_t value) {
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

std::string failedRead(const char* what) {
    const std::string reason = lastFailure();
    return kVerifyPrefix + std::string(what) + (reason.empty() ? "" : ": " + reason);
}

// Where the two files first differ in their first `length` bytes; -1 when they read the same,
// or -2 when either could not be read.
std::int64_t firstDifference(File& a, File& b, std::int64_t length) {
    std::vector<char> fromA(kPiece);
    std::vector<char> fromB(kPiece);
    for (std::int64_t at = 0; at < length; at += kPiece) {
        const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, length - at));
        const std::int32_t readA = a.readAt(at, fromA.data(), count);
        const std::int32_t readB = b.readAt(at, fromB.data(), count);
        if (readA < 0 || readB < 0)
            return -2;
        const std::int32_t common = std::min(readA, readB);
        const auto differs = std::mismatch(fromA.begin(), fromA.begin() + common, fromB.begin());
        if (differs.first != fromA.begin() + common)
            return at + (differs.first - fromA.begin());
        if (readA != readB)
            return at + common;
    }
    return -1;
}

} // namespace

struct ContentHash::State {
    XXH3_state_t xxh;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
    XXH3_128bits_reset(&state_->xxh);
}

ContentHash::~ContentHash() = default;

void ContentHash::add(const char* data, std::size_t size) {
    XXH3_128bits_update(&state_->xxh, data, size);
    length_ += static_cast<std::int64_t>(size);
}

bool ContentHash::addFrom(File& file, std::int64_t from, std::int64_t length) {
    std::vector<char> buffer(kPiece);
    for (std::int64_t at = from; at < from + length; at += kPiece) {
        const auto count =
            static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, from + length - at));
        const std::int32_t n = file.readAt(at, buffer.data(), count);
        if (n < 0)
            return false;
        add(buffer.data(), static_cast<std::size_t>(n));
        if (n < count)
            return false;
    }
    return true;
}

bool ContentHash::operator==(const ContentHash& other) const {
    return length_ == other.length_ && XXH128_isEqual(XXH3_128bits_digest(&state_->xxh),
                                                      XXH3_128bits_digest(&other.state_->xxh));
}

std::string verifyCopy(File& source, File& target, const ContentHash& sourceRead) {
    if (!target.flushToDisk())
        return failedRead("the copy could not be written to the disk");
    target.dropCachedContent();
    ContentHash readBack;
    const bool whole = readBack.addFrom(target, 0, sourceRead.length());
    if (whole && target.size() == sourceRead.length() && readBack == sourceRead)
        return std::string();
    // Not a copy that is too short: a read that failed.
    if (!whole && target.size() >= sourceRead.length())
        return failedRead("the copy could not be read back");
    const std::int64_t at = firstDifference(source, target, sourceRead.length());
    if (at == -2)
        return failedRead("the copy could not be read back");
    if (at < 0 && target.size() != sourceRead.length())
        return kVerifyPrefix + std::string("the copy differs from the source at byte ") +
               withThousands(std::min(target.size(), sourceRead.length()));
    if (at < 0) // the source changed since it was read
        return kVerifyPrefix + std::string("the source changed during the copy");
    return kVerifyPrefix + std::string("the copy differs from the source at byte ") +
           withThousands(at);
}

} // namespace platform
