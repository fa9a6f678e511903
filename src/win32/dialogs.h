// The system's dialogs and boxes as the window uses them: the file selection, the folder
// browser, the message boxes and the shell's "open".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32dialogs {

// GetOpenFileNameA for several existing files, titled `title`, starting in `initialDir`.
// True with the chosen files' full paths, in the dialog's order; false when cancelled.
bool selectFiles(HWND owner, const std::string& title, const std::string& initialDir,
                 std::vector<std::string>* files);

// The system's folder picker (IFileOpenDialog with FOS_PICKFOLDERS), starting at `start`.
// True with the chosen folder; false when cancelled or the dialog is not available.
bool selectFolder(HWND owner, const std::string& start, std::string* folder);

// MessageBoxA with one OK button and no icon.
void showMessage(HWND owner, const std::string& text, const std::string& caption);
// MessageBoxA with the error icon and one OK button.
void showError(HWND owner, const std::string& text, const std::string& caption);
// MessageBoxA with MB_YESNO and nothing else; true for Yes.
bool askYesNo(HWND owner, const std::string& text, const std::string& caption);

// The Yes/No question with a check box below it, unticked (a task dialog: Yes and No, Yes
// the default, no icon); true for Yes, and `ticked` tells the box. Where the system has no
// task dialog, askYesNo without the box.
bool askYesNoWithCheckBox(HWND owner, const std::string& text, const std::string& caption,
                          const std::string& checkBoxText, bool* ticked);

// ShellExecuteA "open" on `address`; the result is not looked at.
void openAddress(HWND owner, const char* address);

// A name as the A calls hand it over can only be trusted when it converted exactly: where
// the system's code page lacks a character it stands as "?", which no Windows file name holds.
bool isExactName(const std::string& name);

} // namespace win32dialogs
