#include "win32/dialogs.h"

#include "win32/widetext.h"

#include <commctrl.h>
#include <commdlg.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace win32dialogs {

namespace {

// Room for a selection of many thousand files: the dialog hands them over in one buffer.
constexpr DWORD kSelectionBufferSize = 4u << 20;

using widetext::toWide;

// Releases a COM interface when it goes.
template <typename T> struct Com {
    // Null until a call fills it through its address, so a failed call leaves nothing to release.
    // A copy would release the same interface twice.
    T* p = nullptr;
    ~Com() {
        if (p != nullptr)
            p->Release();
    }
};

} // namespace

bool selectFiles(HWND owner, const std::string& title, const std::wstring& initialDir,
                 std::vector<std::wstring>* files) {
    // 4 << 20 is 4,194,304 characters, the unit nMaxFile counts in. The zeros also matter on
    // entry: the dialog reads the buffer as the initial file name, here an empty one.
    std::wstring buffer(kSelectionBufferSize, L'\0');
    const std::wstring titleText = toWide(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = kSelectionBufferSize;
    dialog.lpstrTitle = titleText.c_str();
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                   OFN_HIDEREADONLY | OFN_ENABLESIZING;
    // Also false when the dialog fails, for instance on a selection too long for the buffer;
    // `files` is then left as it was.
    if (!GetOpenFileNameW(&dialog))
        return false;
    // One file: its full path. Several: the folder, then each name, each ended by a zero,
    // the whole ended by a second zero.
    const wchar_t* part = buffer.c_str();
    const std::wstring first = part;
    part += first.size() + 1;
    files->clear();
    // An empty second part means that the first was already a full path. Otherwise "C:\a",
    // "x.txt", "y.txt" become C:\a\x.txt and C:\a\y.txt.
    if (*part == L'\0') {
        files->push_back(first);
        return true;
    }
    // A drive's root arrives with its backslash, as in "C:\", other folders without one.
    const std::wstring folder = (!first.empty() && first.back() == L'\\') ? first : first + L'\\';
    while (*part != L'\0') {
        const std::wstring name = part;
        files->push_back(folder + name);
        part += name.size() + 1;
    }
    return true;
}

bool selectFolder(HWND owner, const std::wstring& start, std::wstring* folder) {
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.p))))
        return false;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    // Added to the options already set, so that the dialog's defaults stay. FOS_FORCEFILESYSTEM
    // limits the choice to items that have the file system path asked for below.
    dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    Com<IShellItem> startItem;
    // A start folder that cannot be resolved is no failure: the dialog then opens where the system
    // chooses.
    if (!start.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&startItem.p))))
        dialog.p->SetFolder(startItem.p);
    // Cancelling comes back as a failure code too, so it takes the same way out as an error.
    if (FAILED(dialog.p->Show(owner)))
        return false;
    Com<IShellItem> chosen;
    if (FAILED(dialog.p->GetResult(&chosen.p)))
        return false;
    wchar_t* path = nullptr;
    if (FAILED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return false;
    *folder = path;
    // GetDisplayName allocated the string and leaves it to the caller to free, after the copy
    // above.
    CoTaskMemFree(path);
    return !folder->empty();
}

std::wstring documentsFolder() {
    wchar_t* path = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)))
        folder = path;
    // Called on failure as well: path is then null, which CoTaskMemFree accepts.
    CoTaskMemFree(path);
    return folder;
}

void showMessage(HWND owner, const std::string& text, const std::string& caption) {
    // The converted texts are temporaries that live until the whole call ends, thus as long as the
    // box is open.
    MessageBoxW(owner, toWide(text).c_str(), toWide(caption).c_str(), MB_OK);
}

void showError(HWND owner, const std::string& text, const std::string& caption) {
    MessageBoxW(owner, toWide(text).c_str(), toWide(caption).c_str(), MB_OK | MB_ICONERROR);
}

bool askYesNo(HWND owner, const std::string& text, const std::string& caption) {
    return MessageBoxW(owner, toWide(text).c_str(), toWide(caption).c_str(), MB_YESNO) != IDNO;
}

// Common Controls 6 has the task dialog; it is looked up when it is needed, so that the
// program still starts where only an older comctl32 is found and asks without the box.
bool askYesNoWithCheckBox(HWND owner, const std::string& text, const std::wstring& detail,
                          const std::string& caption, const std::string& checkBoxText,
                          bool* ticked) {
    *ticked = false;
    using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    const auto taskDialog = controls == nullptr
                                ? nullptr
                                : reinterpret_cast<TaskDialogIndirectCall>(reinterpret_cast<void*>(
                                      GetProcAddress(controls, "TaskDialogIndirect")));
    if (taskDialog == nullptr)
        return askYesNo(owner, text, caption);

    const std::wstring content = detail.empty() ? toWide(text) : toWide(text) + L"\n" + detail;
    const std::wstring title = toWide(caption);
    const std::wstring verification = toWide(checkBoxText);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW;
    config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszContent = content.c_str();
    config.pszVerificationText = verification.c_str();
    config.nDefaultButton = IDYES;
    int button = 0;
    BOOL verified = FALSE;
    if (FAILED(taskDialog(&config, &button, nullptr, &verified)))
        return askYesNo(owner, text, caption);
    *ticked = verified != FALSE;
    return button == IDYES;
}

void openAddress(HWND owner, const char* address) {
    ShellExecuteW(owner, L"open", toWide(address).c_str(), L"", L"", SW_SHOW);
}

} // namespace win32dialogs
