// Real files in temporary folders, for every test of Kestrin on every system. Paths are the
// byte strings the core takes, with the system's own separator. The window's and the
// command line's tests reach these through thin QString forms (tests/support/tempfiles.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testfiles {

// A fresh folder under the system's temporary folder, removed with all it holds at the end.
class TempFolder {
public:
    // Who may work in the folder: its owner, or (POSIX) everyone, mode 0777, so that the
    // permission cases can run as the unprivileged user in it (see childprocess.h).
    enum class Access { Owner, Everyone };

    explicit TempFolder(Access access = Access::Owner);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool isValid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The folder, the system's separator, `name`.
    std::string file(const std::string& name) const;
    // The names of the entries in the folder, sorted and joined by blanks.
    std::string listing() const;

private:
    std::string path_;
};

bool writeFile(const std::string& path, const std::string& content);
// The content; nothing when the file cannot be read.
std::optional<std::string> contentOf(const std::string& path);
// The content, or "<unreadable>" when the file cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);
bool isFolder(const std::string& path);

// The names in a folder, hidden ones included, sorted bytewise: to see that nothing was
// left behind. Empty when the folder cannot be read.
std::vector<std::string> entriesOf(const std::string& folder);

// Every file and folder below `folder` ("<folder>" for a folder), by its path with "/".
std::map<std::string, std::string> treeOf(const std::string& folder);

// `size` bytes of a fixed pseudo-random pattern, different for different seeds, so that a
// shifted or repeated block shows.
std::string patternBytes(std::int64_t size, unsigned seed = 1);

// Asks `condition` until it holds or `timeout` has passed; whether it held. For what another
// process or thread brings about, without a fixed sleep.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

} // namespace testfiles
