// Real files in temporary folders for the tests that run on every system. Paths are the
// byte strings the core takes, with the system's own separator.
#pragma once

#include <cstdint>
#include <string>

namespace testfiles {

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The folder, the system's separator, `name`.
    std::string file(const std::string& name) const;
    // The names of the entries in the folder, sorted.
    std::string listing() const;

private:
    std::string path_;
};

bool writeFile(const std::string& path, const std::string& content);
// The content, or "<unreadable>" when the file cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);

// `size` bytes of a fixed pseudo-random pattern, different for different seeds, so that a
// shifted or repeated block shows.
std::string patternBytes(std::int64_t size, unsigned seed);

} // namespace testfiles
