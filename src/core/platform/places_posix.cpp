// POSIX backend for the user's places.
#include "core/platform/places.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool mayWrite(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::string userConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ask to ignore a relative XDG_CONFIG_HOME: it would name a different
    // folder from every current folder.
    if (configHome != nullptr && configHome[0] == '/')
        return configHome;
    std::string home;
    if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment != nullptr)
        home = fromEnvironment;
    if (home.empty()) {
        if (const struct passwd* account = ::getpwuid(::getuid()); account != nullptr)
            home = account->pw_dir != nullptr ? account->pw_dir : "";
    }
    if (home.empty())
        return std::string();
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? std::string() : home) + "/.config";
}

bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::size_t end = folder.find_last_not_of('/');
    if (end == std::string::npos)
        return false; // only separators: the root, which stat would have found
    const std::size_t slash = folder.rfind('/', end);
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    if (::mkdir(folder.c_str(), 0700) == 0)
        return true;
    // Another process may have made it meanwhile.
    return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace platform
