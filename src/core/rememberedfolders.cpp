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
const char* const kOverwriteKey = "OverwriteFiles";
const char* const kRepeatKey = "RepeatUntilAllDone";
const char* const kVerifyKey = "VerifyAfterCopy"; // "1" on; anything else, or absent, off

// "1" ticks a box and "0" unticks it; anything else, a missing key included, leaves the
// box as the window opens it.
bool checkBoxFrom(const std::string& value, bool otherwise) {
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return otherwise;
}

const char* valueOf(bool ticked) {
    return ticked ? "1" : "0";
}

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
    const CheckBoxes opened;
    loaded_.checkBoxes.overwriteFiles =
        checkBoxFrom(ini.readString(kSection, kOverwriteKey), opened.overwriteFiles);
    loaded_.checkBoxes.repeatUntilAllDone =
        checkBoxFrom(ini.readString(kSection, kRepeatKey), opened.repeatUntilAllDone);
    const std::string verify = ini.readString(kSection, kVerifyKey);
    loaded_.checkBoxes.verifyAfterCopy = verify == "1";
    verifyListed_ = !verify.empty();
    return loaded_;
}

bool RememberedFolders::store(const std::string& target, const std::string& lastSelectedFile,
                              const CheckBoxes& checkBoxes, std::string* errorText) const {
    inifile::IniFile ini(iniPath());
    inilocation::makeFolderFor(ini.path());
    // Without a selection in this start the folder loaded at the start stays remembered.
    const std::string source =
        lastSelectedFile.empty() ? loaded_.source : pathnames::folderPartOf(lastSelectedFile);
    // A file that never had the option on stays as it was: absent means off.
    const bool listVerify = checkBoxes.verifyAfterCopy || verifyListed_;
    if (ini.writeString(kSection, kTargetKey, target) &&
        ini.writeString(kSection, kSourceKey, source) &&
        ini.writeString(kSection, kOverwriteKey, valueOf(checkBoxes.overwriteFiles)) &&
        ini.writeString(kSection, kRepeatKey, valueOf(checkBoxes.repeatUntilAllDone)) &&
        (!listVerify || ini.writeString(kSection, kVerifyKey, valueOf(checkBoxes.verifyAfterCopy))))
        return true;
    if (errorText)
        *errorText = "nach " + ini.path() + " kann nicht geschrieben werden.";
    return false;
}

} // namespace rememberedfolders
