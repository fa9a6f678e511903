#include "core/inilocation.h"

#include "core/installlayout.h"
#include "core/pathnames.h"
#include "core/platform/files.h"
#include "core/platform/places.h"

namespace inilocation {

namespace {

// An installed program keeps its settings with the user's other settings even where the user
// may write the program's folder (a per-user installation): there they would be in the
// uninstaller's way. Windows has one folder for everything, which the installer marks; on
// Linux the window module's place tells.
bool installedProgram(const std::string& programFolder) {
#ifdef _WIN32
    return platform::entryExists(programFolder + kInstalledMarkerName);
#else
    return installlayout::isInstalled(programFolder);
#endif
}

} // namespace

std::string iniPathFor(const std::string& programFolder) {
    const std::string beside = pathnames::iniPathIn(programFolder);
    const bool portable = !installedProgram(programFolder) && platform::mayWrite(programFolder);
    if (portable || platform::mayWrite(beside))
        return beside;
    const std::string configFolder = platform::userConfigFolder();
    // Without any configuration folder the file stays beside the program, where the store
    // then reports that it cannot write.
    if (configFolder.empty())
        return beside;
    return pathnames::iniPathIn(configFolder + pathnames::kSeparator + "kestrin" +
                                pathnames::kSeparator);
}

bool makeFolderFor(const std::string& iniPath) {
    const std::string folder = pathnames::withoutFinalSeparator(pathnames::folderPartOf(iniPath));
    return folder.empty() || platform::makeFolders(folder);
}

} // namespace inilocation
