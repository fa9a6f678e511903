// Small files read and rewritten whole, such as Kestrin.ini.
#pragma once

#include <functional>
#include <string>

namespace platform {

enum class WholeFileRead { Read, Missing, Failed };

// The whole content of a regular file. Anything else (a folder, a device, a pipe) counts as
// unreadable: reading /dev/zero or a pipe would never end.
WholeFileRead readWholeFile(const std::string& path, std::string* content);

// Replaces the file's content by `change(old content)` (a missing file reads as empty): the new
// content goes to the temporary file `<path>.tmp` in the same folder, which is flushed and
// renamed over the old one with the old file's permission bits, so that a crash never leaves a
// torn file; a store that was killed leaves at most that one temporary, which the next store
// takes over. An existing file in a folder that takes no new file (a portable copy in a folder
// the user may not write) is rewritten in place instead: the new content is written whole,
// then the file is cut to its length and flushed, so that a failure midway leaves it no
// shorter than before. On Windows the temporary has a name of its own
// ("~kestrin-partial-" and sixteen hexadecimal digits, ".tmp").
// A link is written through, and a dangling one gets the file it names. False,
// with the file unchanged, when the file or its folder may not be written, or the file exists
// but cannot be read (its other content would be lost).
bool rewriteWholeFile(const std::string& path,
                      const std::function<std::string(const std::string&)>& change);

} // namespace platform
