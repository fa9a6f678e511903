// Whole contents through a File, for the backends' whole-file reads and rewrites.
#pragma once

#include "core/platform/files.h"

#include <string>

namespace platform {

// Appends everything from the file's position to its end; false when a read failed.
bool readToEnd(File& file, std::string* content);

// Writes all of `content` at the file's position; false when a write failed.
bool writeWhole(File& file, const std::string& content);

} // namespace platform
