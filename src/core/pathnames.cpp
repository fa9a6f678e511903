/*
 * Cuts and joins paths as plain text, leaving it to the platform layer which characters end a
 * folder name.
 */
#include "core/pathnames.h"

#include "core/platform/files.h"
#include "core/platform/names.h"

namespace pathnames {

namespace {

// A drive's colon ends no folder name: "C:\\" is the root of drive C.
bool isDriveRoot(const std::string& folder) {
    // The third character is not looked at: the caller has already found that the folder ends in a
    // boundary.
    return platform::kHasDriveLetters && folder.size() == 3 && folder[1] == ':';
}

} // namespace

std::string fileNameOf(const std::string& path) {
    const std::size_t cut = platform::lastNameBoundary(path);
    // A path that ends in a boundary gives an empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderPartOf(const std::string& path) {
    return platform::folderPartOf(path);
}

std::string targetPathFor(const std::string& folder, const std::string& fileName) {
    std::string target;
    target.reserve(folder.size() + 1 + fileName.size());
    target += folder;
    target += kSeparator;
    target += fileName;
    return target;
}

std::string pathInFolder(const std::string& folder, const std::string& fileName) {
    if (!folder.empty() && platform::endsInNameBoundary(folder))
        return folder + fileName;
    return targetPathFor(folder, fileName);
}

std::string programFolder() {
    return folderPartOf(platform::programPath());
}

std::string iniPathIn(const std::string& programFolder) {
    // Adds no separator, so the folder must already end in one, as folderPartOf leaves it.
    return programFolder + "Kestrin.ini";
}

std::string withoutFinalSeparator(const std::string& folder) {
    // The size test keeps a lone "/" whole and back() off an empty text. "nas//" loses one
    // separator and becomes "nas/".
    if (folder.size() > 1 && folder.back() != ':' && platform::endsInNameBoundary(folder) &&
        !isDriveRoot(folder))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

} // namespace pathnames
