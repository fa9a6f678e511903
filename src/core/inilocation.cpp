#include "core/inilocation.h"

#include "core/pathnames.h"
#include "core/platform/files.h"
#include "core/platform/places.h"

namespace inilocation {

std::string iniPathFor(const std::string& programFolder) {
    const std::string beside = pathnames::iniPathIn(programFolder);
    const bool portable = !platform::entryExists(programFolder + kInstalledMarkerName) &&
                          platform::mayWrite(programFolder);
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
