/*
 * Finds another process's windows and controls by enumeration and drives them with window messages
 * and real mouse input. shown() comes first: it fills window_, from which the member lookups of
 * controls, lists and focus start. Texts and list entries are read with SendMessage, so the answer
 * is there on return. Clicks, keys and drops are posted or queued instead, so a call can return
 * before the program has acted, and the caller has to wait for the effect, for instance with
 * waitUntil or waitForDialog. Reading goes through UTF-16 and is narrowed to the code page only at
 * the end.
 */
#include "windowdriver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cctype>

#include <vector>

namespace windowdriver {

namespace {

// The buffer starts zeroed, so a failed call gives an empty string; a name longer than 63
// characters is cut.
std::string className(HWND window) {
    char kind[64] = {};
    GetClassNameA(window, kind, sizeof kind);
    return kind;
}

// Carries the wanted values into an enumeration callback and the result out. `process` is read
// only by findTopLevel, so child searches pass 0; a null `text` accepts any text, and `found`
// stays null when nothing matched.
struct Search {
    DWORD process;
    const char* kind;
    const char* text;
    HWND found;
};

// TRUE goes on to the next window, FALSE ends the enumeration, so the first match wins.
BOOL CALLBACK findTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window) ||
        lstrcmpiA(className(window).c_str(), search->kind) != 0)
        return TRUE;
    // Tested last because reading the caption sends messages to the window. The class is compared
    // without regard to case, the caption exactly.
    if (search->text != nullptr && KestrinWindow::text(window) != search->text)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Unlike findTopLevel this does not test visibility, so hidden controls match too.
// EnumChildWindows also descends into children of children.
BOOL CALLBACK findChild(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    if (lstrcmpiA(className(window).c_str(), search->kind) != 0)
        return TRUE;
    if (search->text != nullptr && KestrinWindow::text(window) != search->text)
        return TRUE;
    search->found = window;
    return FALSE;
}

// The test's own narrow texts (its code page) in UTF-16.
std::wstring wide(const std::string& text) {
    // The first call only measures. The length is passed explicitly, so no terminator is counted,
    // and an empty text gives length 0 and an empty result.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
    return out;
}

// Characters the code page lacks are replaced, so different names can become equal here; compare
// such names through wideText or wideItems.
std::string narrow(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length,
                        nullptr, nullptr);
    return out;
}

} // namespace

// Looks at direct children only. The comparison is strict, so with equal left edges the first one
// found stays, and a lone list box is both leftmost and rightmost.
HWND listBoxOf(HWND window, bool leftmost) {
    HWND found = nullptr;
    RECT foundPlace{};
    HWND child = nullptr;
    while ((child = FindWindowExA(window, child, "ListBox", nullptr)) != nullptr) {
        RECT place{};
        GetWindowRect(child, &place);
        if (found == nullptr ||
            (leftmost ? place.left < foundPlace.left : place.left > foundPlace.left)) {
            found = child;
            foundPlace = place;
        }
    }
    return found;
}

HWND shownWindow(DWORD process, const char* kind, const char* text) {
    Search search{process, kind, text, nullptr};
    EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32. The condition is tested before the time, so it is tried at least once even
        // with 0 milliseconds.
        if (GetTickCount() - start > milliseconds)
            return false;
        Sleep(10);
    }
    return true;
}

KestrinWindow::KestrinWindow(const std::string& programFolder, const std::string& arguments,
                             const kestrinprocess::Start& start) {
    const std::string program = programFolder + "\\kestrin.exe";
    // The copy has to be in place before the process starts from it; FALSE lets it replace one
    // left in the folder.
    CopyFileA(kestrinprocess::programPath(start).c_str(), program.c_str(), FALSE);
    process_ = std::make_unique<kestrinprocess::Running>(arguments, programFolder, program);
}

// Shown, and ready for keys: one of its controls has the focus.
bool KestrinWindow::shown() {
    return waitUntil([this] {
        // Looked up again on each poll. After a timeout window_ may still be set, if the window
        // was visible but had no focus.
        window_ = shownWindow(process_->id(), "TForm1");
        return window_ != nullptr && focus() != nullptr;
    });
}

HWND KestrinWindow::control(const char* kind, const char* text) const {
    Search search{0, kind, text, nullptr};
    EnumChildWindows(window_, findChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND KestrinWindow::childOf(HWND parent, const char* kind, const char* text) {
    Search search{0, kind, text, nullptr};
    EnumChildWindows(parent, findChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string KestrinWindow::kindOf(HWND window) {
    return className(window);
}

bool KestrinWindow::clickCloseButton() const {
    // The window itself says where its close button is: the caption's row is searched from
    // the right for the point it calls HTCLOSE.
    RECT frame{};
    GetWindowRect(window_, &frame);
    POINT at{};
    bool found = false;
    // With top 100 and right 800 this tries rows 101 to 139 and, in each, columns 799 down to 721.
    for (int y = frame.top + 1; y < frame.top + 40 && !found; ++y)
        for (int x = frame.right - 1; x > frame.right - 80 && !found; --x)
            if (SendMessageA(window_, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                // The first hit lies on the button's edge, so the point moves 3 pixels inwards and
                // is asked about again; if it misses, the scan goes on.
                at = POINT{x - 3, y + 3};
                found = SendMessageA(window_, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTCLOSE;
            }
    return found && mouseClick(at);
}

bool KestrinWindow::mouseClick(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    return mouseClick(POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2});
}

bool KestrinWindow::mouseClick(POINT at) {
    INPUT inputs[3] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        // Absolute mouse input spans 0 to 65535 over the primary screen. At a width of 1920, x =
        // 1919 gives 65535 and x = 960 gives 32785.
        input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
    }
    inputs[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    // One call keeps move, press and release together, with no other input in between. True means
    // that all three were queued.
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

HWND KestrinWindow::sourceList() const {
    return listBoxOf(window_, true);
}

HWND KestrinWindow::statusList() const {
    return listBoxOf(window_, false);
}

HWND KestrinWindow::folderField() const {
    return FindWindowExA(window_, nullptr, "Edit", nullptr);
}

HWND KestrinWindow::focus() const {
    // GetFocus would tell only about the calling thread, hence the query by the window's thread.
    // cbSize must be set for the call to work; if it fails, the zeroed hwndFocus reads as no
    // focus.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
}

std::string KestrinWindow::text(HWND control) {
    return narrow(wideText(control));
}

std::wstring KestrinWindow::wideText(HWND control) {
    // One more than the length, for the terminator. The result is then cut to the count WM_GETTEXT
    // returns, as the announced length may be larger than the text.
    std::vector<wchar_t> text(
        static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0) + 1));
    const LRESULT length =
        SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    return std::wstring(text.data(), static_cast<std::size_t>(length));
}

std::vector<std::string> KestrinWindow::items(HWND list) {
    std::vector<std::string> entries;
    for (const std::wstring& item : wideItems(list))
        entries.push_back(narrow(item));
    return entries;
}

std::vector<std::wstring> KestrinWindow::wideItems(HWND list) {
    std::vector<std::wstring> entries;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::vector<wchar_t> text(
            static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0) + 1));
        const LRESULT length =
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        // LB_GETTEXT reports an error as -1, which would become a huge size; it counts as an empty
        // entry instead.
        entries.emplace_back(text.data(), static_cast<std::size_t>(length < 0 ? 0 : length));
    }
    return entries;
}

void KestrinWindow::click(HWND button) {
    PostMessageA(button, BM_CLICK, 0, 0);
}

// The control of the window that has the focus, once one has it again (a dialog that just
// closed gives it back a moment later).
HWND KestrinWindow::focusedControl() const {
    HWND control = nullptr;
    // The assignment inside the test keeps the last focus seen, so after a timeout the result may
    // be null or a window outside window_.
    waitUntil([&] { return IsChild(window_, control = focus()) != 0; });
    return control;
}

void KestrinWindow::pressAlt(char letter) const {
    // Virtual key codes of letters equal their capitals: 'o' becomes 0x4F. The cast keeps
    // toupper's argument from being negative.
    const WPARAM key = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(letter)));
    HWND control = focusedControl();
    // Bit 29: Alt is down.
    PostMessageA(control, WM_SYSKEYDOWN, key, 1 | (1 << 29));
    // Bits 30 and 31 mark a key that was down and is now released, which makes 0xE0000001 here.
    PostMessageA(control, WM_SYSKEYUP, key, 1 | (1 << 29) | (1u << 30) | (1u << 31));
}

void KestrinWindow::pressKey(WPARAM key) const {
    HWND control = focusedControl();
    PostMessageA(control, WM_KEYDOWN, key, 1);
    PostMessageA(control, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
}

bool KestrinWindow::drop(HWND target, const std::vector<std::string>& paths) const {
    std::vector<std::wstring> widePaths;
    for (const std::string& path : paths)
        widePaths.push_back(wide(path));
    return drop(target, widePaths);
}

bool KestrinWindow::drop(HWND target, const std::vector<std::wstring>& paths) const {
    return dropOn(target, paths);
}

// The drop's file list must live in the program's own memory, where the desktop would have
// put it; a fixed block serves as the handle that DragQueryFile reads. The names in UTF-16,
// as Explorer gives them.
bool dropOn(HWND target, const std::vector<std::wstring>& paths) {
    // Layout: the header, each name with its terminator, then one more terminator ending the list.
    // For the single path C:\a that is 20 + 10 + 2 = 32 bytes.
    std::vector<char> block(sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        const char* bytes = reinterpret_cast<const char*>(path.c_str());
        block.insert(block.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
    }
    block.insert(block.end(), sizeof(wchar_t), '\0');
    // Taken only after the last insert, since growing the vector may move its memory.
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    DWORD owner = 0;
    GetWindowThreadProcessId(target, &owner);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, owner);
    if (process == nullptr)
        return false;
    void* remote =
        VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    const bool written = remote != nullptr && WriteProcessMemory(process, remote, block.data(),
                                                                 block.size(), nullptr) != 0;
    // Closing the handle does not free the block; it must outlive this call, because the target
    // reads it when it handles the posted message.
    CloseHandle(process);
    return written && PostMessageA(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0) != 0;
}

HWND KestrinWindow::dialog(const char* caption) const {
    return shownWindow(process_->id(), "#32770", caption);
}

bool KestrinWindow::typeAndConfirm(HWND dialog, int fieldId, const std::string& text) {
    return typeAndConfirm(dialog, fieldId, wide(text));
}

bool KestrinWindow::typeAndConfirm(HWND dialog, int fieldId, const std::wstring& text) {
    HWND field = GetDlgItem(dialog, fieldId);
    if (field == nullptr)
        return false;
    // Sent, so the field holds the text before the posted OK is handled. GetDlgItem finds only
    // direct children of the dialog.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return PostMessageA(dialog, WM_COMMAND, IDOK, 0) != 0;
}

HWND KestrinWindow::waitForDialog(const char* caption) const {
    HWND found = nullptr;
    waitUntil([&] { return (found = dialog(caption)) != nullptr; });
    return found;
}

// Gives -1 while there is no list view, which a caller can tell from 0 for an empty one.
int KestrinWindow::shownFiles(HWND dialog) {
    Search search{0, "SysListView32", nullptr, nullptr};
    EnumChildWindows(dialog, findChild, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        return -1;
    return static_cast<int>(SendMessageA(search.found, LVM_GETITEMCOUNT, 0, 0));
}

// The last non-empty Static wins, which passes over a message box's icon, a Static without text.
std::string KestrinWindow::boxText(HWND box) {
    HWND child = nullptr;
    std::string text;
    while ((child = FindWindowExA(box, child, "Static", nullptr)) != nullptr) {
        const std::string part = KestrinWindow::text(child);
        if (!part.empty())
            text = part;
    }
    return text;
}

// The text must match as the button holds it, including any & that marks its access key. False
// means that no such button was found.
bool KestrinWindow::press(HWND box, const char* button) {
    Search search{0, "Button", button, nullptr};
    EnumChildWindows(box, findChild, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr)
        return false;
    PostMessageA(search.found, BM_CLICK, 0, 0);
    return true;
}

// Only builds the text of the ini file and writes nothing; the source path is left empty.
std::string iniWithTarget(const std::string& target) {
    return "[Init]\r\nLastTargetPath=" + target + "\r\nLastSourcePath=\r\n";
}

} // namespace windowdriver
