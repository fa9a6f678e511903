// Written files made durable: on the disk itself, not only in the system's cache, so that a
// stick pulled or a machine switched off right after a copy still holds them.
#pragma once

#include <string>
#include <vector>

namespace platform {

// For each of `targets` (files that were written), the reason they could not be made
// durable, or an empty text when they were. On POSIX the file system of each target's
// folder is synced once (syncfs), however many targets it holds; on Windows each target is
// flushed (FlushFileBuffers). May take as long as the disk needs for what is still cached.
std::vector<std::string> makeDurable(const std::vector<std::string>& targets);

} // namespace platform
