// The system's dialogs and boxes as the window uses them: the file selection, the folder
// browser, the message boxes and the shell's "open". Texts go to and come from the system in
// UTF-16; the core's texts are converted at this edge (widetext.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32dialogs {

// GetOpenFileNameW for several existing files, titled `title`, starting in `initialDir`.
// True with the chosen files' full paths, in the dialog's order; false when cancelled.
bool selectFiles(HWND owner, const std::string& title, const std::wstring& initialDir,
                 std::vector<std::wstring>* files);

// The system's folder picker (IFileOpenDialog with FOS_PICKFOLDERS), starting at `start`.
// True with the chosen folder; false when cancelled or the dialog is not available.
bool selectFolder(HWND owner, const std::wstring& start, std::wstring* folder);

// The user's Documents folder, where a first file selection starts; empty when the system
// names none.
std::wstring documentsFolder();

// MessageBoxW with one OK button and no icon.
void showMessage(HWND owner, const std::string& text, const std::string& caption);
// MessageBoxW with the error icon and one OK button.
void showError(HWND owner, const std::string& text, const std::string& caption);
// MessageBoxW with MB_YESNO and nothing else; true for Yes.
bool askYesNo(HWND owner, const std::string& text, const std::string& caption);

// The Yes/No question with a check box below it, unticked (a task dialog: Yes and No, Yes
// the default, no icon); true for Yes, and `ticked` tells the box. Where the system has no
// task dialog, askYesNo without the box.
// `detail` (none when empty) stands on the line under the text.
bool askYesNoWithCheckBox(HWND owner, const std::string& text, const std::wstring& detail,
                          const std::string& caption, const std::string& checkBoxText,
                          bool* ticked);

// ShellExecuteW "open" on `address`; the result is not looked at.
void openAddress(HWND owner, const char* address);

} // namespace win32dialogs
