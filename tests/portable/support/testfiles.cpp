/*
 * Gives tests temporary folders that remove themselves, and helpers that write, read and list
 * files and wait for a condition. A TempFolder holds its folder's path, and an empty path means
 * that setup failed, which the destructor checks before it touches the disk. Most helpers turn a
 * failure into a value a test can compare, but treeOf() uses the throwing filesystem calls, so a
 * missing folder ends in an exception there.
 */
#include "testfiles.h"

#include "core/pathnames.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace testfiles {

TempFolder::TempFolder(Access access) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::error_code failed;
    const fs::path folder =
        fs::temp_directory_path(failed) /
        ("kestrin-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    // create_directories() also returns false when the folder already exists, so a folder that was
    // there before is never adopted, nor deleted later.
    if (failed || !fs::create_directories(folder, failed))
        return;
    if (access == Access::Everyone)
        fs::permissions(folder, fs::perms::all, failed);
    if (!failed)
        path_ = folder.string();
}

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    std::error_code ignored;
    // Read-only files would stop the removal on Windows, a folder without rights on POSIX.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator enters a folder only when it advances, after the body has given the owner
    // rights to it. Symbolic links are skipped because permissions() follows them and would change
    // a target outside this folder.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        if (!entry.is_symlink(ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
    return pathnames::targetPathFor(path_, name);
}

std::string TempFolder::listing() const {
    std::string text;
    for (const std::string& name : entriesOf(path_))
        text += (text.empty() ? "" : " ") + name;
    return text;
}

bool writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in fail().
    out.close();
    return !out.fail();
}

std::optional<std::string> contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return content;
}

std::string readFile(const std::string& path) {
    return contentOf(path).value_or("<unreadable>");
}

bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool isFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// Keys are relative to `folder` with forward slashes on every platform, such as "a/b.txt".
std::map<std::string, std::string> treeOf(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fs::u8path(folder))) {
        const std::string name = fs::relative(entry.path(), fs::u8path(folder)).generic_u8string();
        tree[name] = entry.is_directory() ? "<folder>" : readFile(entry.path().u8string());
    }
    return tree;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failed;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A xorshift generator: the same seed gives the same bytes, and a shorter result is the beginning
// of a longer one.
std::string patternBytes(std::int64_t size, unsigned seed) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::uint32_t state = 2463534242u ^ (seed * 2654435761u);
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // Checked only after the condition has failed, so a zero timeout still tests it once. With
        // 25 ms and a quick condition, the tests come at about 0, 10, 20 and 30 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace testfiles
