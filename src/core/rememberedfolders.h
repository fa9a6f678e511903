// The target folder and the folder of the last selected files, kept in Kestrin.ini between
// starts: loaded as the window opens, stored as it closes, byte for byte.
#pragma once

#include <string>

namespace rememberedfolders {

struct Folders {
    std::string target;
    std::string source;
    bool verifyAfterCopy = false; // the pop-up menu's "Verify after copy", kept beside them
};

class RememberedFolders {
public:
    // `programFolder`: the running program's folder, ending in a separator. Kestrin.ini lives
    // there or, when the user cannot write there, in the user's configuration folder.
    explicit RememberedFolders(std::string programFolder);

    // Reads both folders; what was read is also kept as `loaded()`.
    const Folders& load();
    const Folders& loaded() const { return loaded_; }

    // Stores the target folder and the folder of `lastSelectedFile`; without a selection in
    // this start (empty), the source folder loaded at the start stays. "Verify after copy" is
    // written when it is on or the file had it; absent means off. False with the text to
    // show ("nach ... kann nicht geschrieben werden.") when the file cannot be written.
    bool store(const std::string& target, const std::string& lastSelectedFile, bool verifyAfterCopy,
               std::string* errorText) const;

    std::string iniPath() const;

private:
    std::string programFolder_;
    Folders loaded_;
    bool verifyListed_ = false; // the file had a VerifyAfterCopy line when loaded
};

} // namespace rememberedfolders
