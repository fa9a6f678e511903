// Windows-style INI files with the rules of the private-profile calls: section and key names
// matched without regard to letter case, values replaced where they stand, every other line
// kept byte for byte, a missing section or key added.
#pragma once

#include <string>
#include <utility>

namespace inifile {

// The longest value a read delivers; longer values are cut to their first characters.
constexpr std::size_t kMaxValueLength = 2047;

// The value of `key` in `section` of an INI text, or `fallback` when the section or key is
// missing. Blanks and tabs around names and values are ignored, one pair of enclosing double
// quotes is dropped, the first of two equal sections or keys wins.
std::string readValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& fallback = std::string());

// The INI text with `key` in `section` set to `value`: the key's line replaced where it
// stands (the key keeping the spelling it has there), or a key line added at the end of the
// section, or the section added at the end.
// Added lines use the text's own line ending (CR LF when its first line ends so, else LF).
// A value holds one line: it ends before its first line break or NUL, so that it can never
// break the file into lines of its own.
std::string withValue(const std::string& content, const std::string& section,
                      const std::string& key, const std::string& value);

// An INI file on disk. Making one touches nothing; every call reads or writes the file anew.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }

    // The value, or `fallback` when the file, the section or the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback = std::string()) const;

    // Writes the value, creating the file, the section and the key as needed. The new
    // content goes to a temporary file in the same folder that is renamed over the old one,
    // so a crash never leaves a torn file. False when the file or its folder cannot be
    // written; the old file is then unchanged.
    bool writeString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
};

} // namespace inifile
