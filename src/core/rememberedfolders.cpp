#include "core/rememberedfolders.h"

#include "core/inifile.h"
#include "core/inilocation.h"
#include "core/pathnames.h"

#include <utility>

namespace rememberedfolders {

namespace {

const char* const kSection = "Init";
const char* const kTargetKey = "LastTargetPath";
const char* const kSourceKey = "LastSourcePath";
const char* const kVerifyKey = "VerifyAfterCopy"; // "1" or "0"; absent: off

} // namespace

RememberedFolders::RememberedFolders(std::string programFolder)
    : programFolder_(std::move(programFolder)) {}

std::string RememberedFolders::iniPath() const {
    return inilocation::iniPathFor(programFolder_);
}

const Folders& RememberedFolders::load() {
    const inifile::IniFile ini(iniPath());
    loaded_.target = ini.readString(kSection, kTargetKey);
    loaded_.source = ini.readString(kSection, kSourceKey);
    const std::string verify = ini.readString(kSection, kVerifyKey);
    loaded_.verifyAfterCopy = verify == "1";
    verifyListed_ = !verify.empty();
    return loaded_;
}

bool RememberedFolders::store(const std::string& target, const std::string& lastSelectedFile,
                              bool verifyAfterCopy, std::string* errorText) const {
    inifile::IniFile ini(iniPath());
    inilocation::makeFolderFor(ini.path());
    // Without a selection in this start the folder loaded at the start stays remembered.
    const std::string source =
        lastSelectedFile.empty() ? loaded_.source : pathnames::folderPartOf(lastSelectedFile);
    // A file that never had the option on stays as it was: absent means off.
    const bool listVerify = verifyAfterCopy || verifyListed_;
    if (ini.writeString(kSection, kTargetKey, target) &&
        ini.writeString(kSection, kSourceKey, source) &&
        (!listVerify || ini.writeString(kSection, kVerifyKey, verifyAfterCopy ? "1" : "0")))
        return true;
    if (errorText)
        *errorText = "nach " + ini.path() + " kann nicht geschrieben werden.";
    return false;
}

} // namespace rememberedfolders
