// Windows backend for the user's places. The user's configuration folder is %APPDATA%, where
// Windows programs keep their settings when their own folder is not theirs to write.
#include "core/platform/places.h"

#include "core/platform/names.h"

#include <windows.h>

#include <string>

namespace platform {

namespace {

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Counted in characters: in a double-byte code page a character's second byte may be '\\'.
bool endsInSeparator(const std::string& path) {
    return endsInNameBoundary(path) && isSeparator(path.back());
}

// "C:\..." or a network path "\\server\share\...": the same folder from every current folder
// and drive.
bool isAbsolute(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

std::string environmentVariable(const char* name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0)
        return std::string();
    std::string value(size, '\0');
    const DWORD length = GetEnvironmentVariableA(name, &value[0], size);
    value.resize(length < size ? length : 0);
    return value;
}

// Whether a file may be made in the folder is decided by its access rights, which only the
// attempt tells reliably (the read-only attribute means nothing on a folder). The probe is an
// empty file with a fresh name, removed at once. Not GetTempFileNameA: Wine's reports a name
// even when it could not make the file.
bool mayAddFileTo(const std::string& folder) {
    std::string probe = folder;
    if (!probe.empty() && !endsInNameBoundary(probe))
        probe += '\\';
    probe += "~kestrin-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(GetTickCount());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = probe + "-" + std::to_string(attempt) + ".tmp";
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            DeleteFileA(name.c_str());
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace

bool mayWrite(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (isFolder(attributes))
        return mayAddFileTo(path);
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    // Opening for writing changes nothing, and the system checks the access rights.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        // Another program holding the file open is no lack of rights; the store says so if
        // it still cannot write then.
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(handle);
    return true;
}

std::string userConfigFolder() {
    std::string folder = environmentVariable("APPDATA");
    // As with XDG_CONFIG_HOME on Linux, a relative value would name a different folder from
    // every current folder: it does not count.
    if (!isAbsolute(folder))
        return std::string();
    while (folder.size() > 3 && endsInSeparator(folder))
        folder.pop_back();
    return folder;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    const DWORD attributes = attributesOf(folder);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return isFolder(attributes);
    std::string named = folder;
    while (endsInSeparator(named))
        named.pop_back();
    const std::size_t cut = lastNameBoundary(named);
    // The folders above first; a drive's root or a share is there or it is not.
    const std::string above = cut == std::string::npos ? std::string() : named.substr(0, cut + 1);
    if (!above.empty() && above != folder && !makeFolders(above))
        return false;
    // The new folder gets the access rights the folder above passes on: under %APPDATA% those
    // of the user alone.
    if (CreateDirectoryA(folder.c_str(), nullptr))
        return true;
    // Another process may have made it meanwhile.
    return GetLastError() == ERROR_ALREADY_EXISTS && isFolder(attributesOf(folder));
}

} // namespace platform
