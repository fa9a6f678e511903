// A source that ends before the size it had when the copy opened it. A share whose link
// dropped may answer the read in flight with zeros and then an end of file, and a local file
// being cut by another program ends early too; only the first is a failure, and only the
// size the file has afterwards tells them apart.
#pragma once

#include "core/platform/files.h"

#include <cstdint>
#include <string>

namespace platform {

// True when the source `in`, opened from `path`, delivered `read` bytes, fewer than the
// `sizeAtOpen` it had when it was opened, and has not shrunk to what was read: its size now
// is still larger, or cannot be told (a link that is gone). Such a copy failed. Files whose
// size is no measure of their content (the kernel's own, in /sys) never end early.
bool endedEarly(const File& in, const std::string& path, std::int64_t read,
                std::int64_t sizeAtOpen);

// The reason of that failure: "the file ended early: 2,097,152 of 6,291,459 bytes read".
std::string endedEarlyReason(std::int64_t read, std::int64_t sizeAtOpen);

// `number` with a comma between groups of three digits: "1,441,771".
std::string withThousandsSeparators(std::int64_t number);

namespace detail {
// False for a file on a file system whose sizes are made up (sysfs says 4096 for every
// attribute, whatever it holds). Each backend says which those are.
bool sizeIsContentLength(const File& file);
} // namespace detail

} // namespace platform
