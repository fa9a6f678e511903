// The target folder and the folder of the last selected files, kept in Kestrin.ini between
// starts: loaded as the window opens, stored as it closes, byte for byte; and with them the
// two check boxes, so that a user who unticked "Overwrite Files" is asked again next time.
#pragma once

#include <string>

namespace rememberedfolders {

// The window's two check boxes. A file that does not name them leaves them as the window
// has always opened: both ticked.
struct CheckBoxes {
    bool overwriteFiles = true;     // "Overwrite Files (dont ask)"
    bool repeatUntilAllDone = true; // "repeat until all done"
    bool verifyAfterCopy = false;   // the pop-up menu's "Verify after copy"; absent: off
};

struct Folders {
    std::string target;
    std::string source;
    CheckBoxes checkBoxes;
};

class RememberedFolders {
public:
    // `programFolder`: the running program's folder, ending in a separator. Kestrin.ini lives
    // there or, when the user cannot write there, in the user's configuration folder.
    explicit RememberedFolders(std::string programFolder);

    // Reads both folders; what was read is also kept as `loaded()`.
    const Folders& load();
    const Folders& loaded() const { return loaded_; }

    // Stores the target folder, the folder of `lastSelectedFile` and the check boxes; without
    // a selection in this start (empty), the source folder loaded at the start stays. "Verify
    // after copy" is written when it is on or the file had it, so that a file of a user who
    // never ticked it stays as it was. False with the text to show ("nach ... kann nicht
    // geschrieben werden.") when the file cannot be written.
    bool store(const std::string& target, const std::string& lastSelectedFile,
               const CheckBoxes& checkBoxes, std::string* errorText) const;

    std::string iniPath() const;

private:
    std::string programFolder_;
    Folders loaded_;
    bool verifyListed_ = false; // the file had a VerifyAfterCopy line when loaded
};

} // namespace rememberedfolders
