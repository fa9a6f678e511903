#include "win32/kestrin_u1.h"

#include "core/commandline.h"
#include "win32/controlhooks.h"
#include "win32/dialogs.h"
#include "win32/formcontrols.h"
#include "win32/formlayout.h"
#include "win32/tooltip.h"
#include "win32/widetext.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

namespace {

bool isTicked(HWND checkBox) {
    return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The user's locale's text from one of the system's formatting calls, in UTF-8.
template <typename Call> std::string localeText(Call call) {
    wchar_t text[128] = {};
    return call(text, static_cast<int>(std::size(text))) > 0 ? widetext::toUtf8(text)
                                                             : std::string();
}

// Numbers and times as the user's locale writes them. The numbers shown are below 1,024,
// so only the decimal separator is the locale's concern.
overwritedetail::LocaleFormat localeFormat() {
    overwritedetail::LocaleFormat format;
    format.number = [](double value, int decimals) {
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
        std::string text = digits;
        const std::string separator = localeText([](wchar_t* buffer, int size) {
            return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, size);
        });
        const std::size_t point = text.find('.');
        if (point != std::string::npos && !separator.empty())
            text.replace(point, 1, separator);
        return text;
    };
    format.dateTime = [](std::int64_t seconds) {
        // Seconds since 1970 as a FILETIME, then the user's local time.
        const std::uint64_t steps =
            (static_cast<std::uint64_t>(seconds) + 11644473600ULL) * 10000000ULL;
        FILETIME utc{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
        SYSTEMTIME universal{};
        SYSTEMTIME local{};
        if (!FileTimeToSystemTime(&utc, &universal) ||
            !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
            return std::string("?");
        const std::string date = localeText([&](wchar_t* buffer, int size) {
            return GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr,
                                   buffer, size, nullptr);
        });
        const std::string time = localeText([&](wchar_t* buffer, int size) {
            return GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr,
                                   buffer, size);
        });
        return date + " " + time;
    };
    return format;
}

using formcontrols::kLayoutDpi;
using formcontrols::kLayoutTextHeight;
using formcontrols::layoutOf;
using formcontrols::textSize;

constexpr const wchar_t* kWindowClass = L"TForm1";
constexpr int kWindowFontPixels = 11;
constexpr int kFootFontPixels = 9;
constexpr int kItemHeight = 13;
constexpr DWORD kTaskbarIntervalMs = 50;
// The timer that adds the rest of a large drop to the list.
constexpr UINT_PTR kFillTimer = 1;

using widetext::fromUtf8;
using widetext::toWide;

HFONT makeFont(int pixels, int dpi, const wchar_t* face, BYTE charset) {
    return CreateFontW(-MulDiv(pixels, dpi, kLayoutDpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

// The text of a folder field in its long form, each component as the file system spells
// it; the text as typed when the folder does not exist (then `*found` is false).
std::wstring longForm(const std::wstring& text, bool* found) {
    *found = false;
    if (text.empty())
        return text;
    std::wstring out(MAX_PATH * 4, L'\0');
    const DWORD length = GetLongPathNameW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (length == 0 || length >= out.size())
        return text;
    out.resize(length);
    *found = true;
    return out;
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> droppedPaths(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        if (!path.empty())
            paths.push_back(path);
    }
    return paths;
}

} // namespace

TForm1::TForm1(std::string programFolder)
    : form_(std::move(programFolder), *this),
      pump_([this](const MSG& message) { return preTranslate(message); }) {
    OpenDialog1.Title = "Kestrin - Select Files";
}

TForm1::~TForm1() {
    if (lists_)
        files_.removeView(lists_.get());
    if (taskbar_ != nullptr)
        taskbar_->Release();
    if (window_ != nullptr && IsWindow(window_))
        DestroyWindow(window_);
    if (PopupMenu1 != nullptr)
        DestroyMenu(PopupMenu1);
    DeleteObject(windowFont_);
    DeleteObject(footFont_);
}

int TForm1::scaled(int pixels) const {
    return scale_ == kLayoutTextHeight ? pixels : MulDiv(pixels, scale_, kLayoutTextHeight);
}

bool TForm1::create(const char* icon) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, icon);
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageA(instance, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);

    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // A single fixed frame with the system menu, minimise and close: no maximise, no sizing.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The desktop's scale, or the largest smaller one (never below 100 %) at which the whole
    // window fits the screen: at 200 % the form is taller than a 1280x800 screen.
    int width = 0;
    int height = 0;
    for (int fontDpi = dpi_;; fontDpi = std::max(kLayoutDpi, fontDpi * 19 / 20)) {
        DeleteObject(windowFont_);
        DeleteObject(footFont_);
        windowFont_ = makeFont(kWindowFontPixels, fontDpi, L"MS Sans Serif", DEFAULT_CHARSET);
        footFont_ = makeFont(kFootFontPixels, fontDpi, L"Arial", ANSI_CHARSET);
        scale_ = fontDpi == kLayoutDpi ? kLayoutTextHeight : textSize(windowFont_, "Hg", false).cy;
        RECT frame{0, 0, scaled(formlayout::kClientWidth), scaled(formlayout::kClientHeight)};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
        if (fontDpi == kLayoutDpi ||
            (width <= work.right - work.left && height <= work.bottom - work.top))
            break;
    }
    // Centred on the primary screen's work area.
    const int left = work.left + std::max(0L, (work.right - work.left - width) / 2);
    const int top = work.top + std::max(0L, (work.bottom - work.top - height) / 2);
    window_ = CreateWindowExW(0, kWindowClass, fromUtf8(formlayout::kWindowTitle).c_str(), style,
                              left, top, width, height, nullptr, nullptr, instance, this);
    if (window_ == nullptr)
        return false;
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowClass.hIcon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowClass.hIconSm));
    if (!createControls())
        return false;
    FormCreate();
    return true;
}

bool TForm1::createControls() {
    formcontrols::Made made;
    if (!formcontrols::create(*this, {window_, windowFont_, footFont_, dpi_, scale_},
                              &accelerators_, &made))
        return false;
    tabOrder_ = std::move(made.tabOrder);
    browseButton_ = made.browseButton;
    tickBoxes_ = std::move(made.tickBoxes);
    JLabel1.OnClick = [this] { JLabel1Click(); };
    JLabel2.OnClick = [this] { JLabel2Click(); };
    lists_ = std::make_unique<FileListBoxes>(files_, ListBox1, ListBox2, scaled(kItemHeight));
    lists_->setTargetFolder([this] { return targetFolder().path; });
    files_.addView(lists_.get());
    controlhooks::hook(Button4, stopExitProc, reinterpret_cast<DWORD_PTR>(this));
    stopExitTip_.create(Button4);
    for (HWND dropTarget : {ListBox1, DirectoryEdit1}) {
        DragAcceptFiles(dropTarget, TRUE);
        controlhooks::hook(dropTarget, dropTargetProc, reinterpret_cast<DWORD_PTR>(this));
    }
    return true;
}

int TForm1::run(int showCommand) {
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    return pump_.run();
}

void TForm1::FormCreate() {
    SetWindowTextW(window_, toWide(copyrun::kCaption).c_str());
    const rememberedfolders::Folders& loaded = form_.loadFolders();
    for (std::size_t row = 0; row < tickBoxes_.size(); ++row) {
        const bool ticked = loaded.checkBoxes.*mainform::kTickBoxes[row].remembered;
        SendMessageW(tickBoxes_[row], BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    folderInitialDir_ = toWide(loaded.target);
    SetWindowTextW(DirectoryEdit1, folderInitialDir_.c_str());
    form_.targetShownAs(widetext::toUtf8(fieldText()));
    OpenDialog1.InitialDir = form_.fileDialogInitialDir();
}

void TForm1::FormClose() {
    std::string error;
    if (!form_.storeFolders(targetFolder(),
                            mainform::checkBoxesOf(boxTicked(), form_.verifyAfterCopy()), &error))
        win32dialogs::showError(window_, error, copyrun::kAppTitle);
}

std::wstring TForm1::fieldText() const {
    const int length = GetWindowTextLengthW(DirectoryEdit1);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int read = GetWindowTextW(DirectoryEdit1, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, read)));
    return text;
}

void TForm1::Button1Click() {
    // Without a folder to start in (or when it has gone), the user's Documents: never the
    // program's folder, where the system's dialog would start.
    std::wstring start = toWide(form_.fileDialogStart());
    if (start.empty() || !isFolder(start))
        start = win32dialogs::documentsFolder();
    std::vector<std::wstring> files;
    if (win32dialogs::selectFiles(window_, OpenDialog1.Title, start, &files))
        useSelectedFiles(files);
}

// The folder dialog starts where the file dialog would.
void TForm1::AddFolder1Click() {
    std::wstring start = toWide(form_.fileDialogStart());
    if (start.empty() || !isFolder(start))
        start = win32dialogs::documentsFolder();
    std::wstring folder;
    if (win32dialogs::selectFolder(window_, start, &folder))
        addDropped({folder});
}

// Dropped on the list, or a folder chosen: added to the end of the list. What a large folder
// holds is added in parts on a timer, whose message comes only when no input waits: the
// window answers between the parts, and the run takes them in as they come.
void TForm1::addDropped(const std::vector<std::wstring>& paths) {
    std::vector<copyrun::Entry> entries;
    entries.reserve(paths.size());
    for (const std::wstring& path : paths) {
        copyrun::Entry entry;
        entry.exact = widetext::toCodePage(path, &entry.source);
        entries.push_back(std::move(entry));
    }
    if (form_.addDropped(std::move(entries)))
        SetTimer(window_, kFillTimer, USER_TIMER_MINIMUM, nullptr);
}

// A confirmed selection from the file dialog: it replaces the list.
void TForm1::useSelectedFiles(const std::vector<std::wstring>& files) {
    std::vector<copyrun::Entry> entries;
    entries.reserve(files.size());
    for (const std::wstring& file : files) {
        copyrun::Entry entry;
        // A name the code page cannot hold exactly keeps a form to show, and is never copied.
        entry.exact = widetext::toCodePage(file, &entry.source);
        entries.push_back(std::move(entry));
    }
    form_.takeSelection(std::move(entries));
}

void TForm1::Button3Click() {
    form_.clearFiles();
}

// As what the button showed when it was pressed: a press on "Stop" released after the run's
// end must not close the window. The pop-up menu's Exit acts as the button shows now.
void TForm1::Button4Click() {
    form_.run().stopOrExit(pressedAs_.value_or(form_.run().state()));
}

void TForm1::Button2Click() {
    form_.run().copyFiles();
}

void TForm1::JLabel1Click() {
    win32dialogs::openAddress(window_, mainform::kMailAddress);
}

void TForm1::JLabel2Click() {
    win32dialogs::openAddress(window_, mainform::kWebAddress);
}

std::function<bool(std::size_t row)> TForm1::boxTicked() const {
    return [this](std::size_t row) { return isTicked(tickBoxes_[row]); };
}

copyrun::RunOptions TForm1::runOptions() {
    return mainform::MainForm::runOptions(mainform::ticksOf(boxTicked(), form_.verifyAfterCopy()));
}

// The long form of a folder that exists is looked up once per text; one that does not may
// exist by the next question.
copyrun::TargetFolder TForm1::targetFolder() {
    const std::wstring text = fieldText();
    return form_.targetFolder(widetext::toUtf8(text), [&text](bool* lasting) {
        copyrun::TargetFolder folder;
        folder.exact = widetext::toCodePage(longForm(text, lasting), &folder.path);
        return folder;
    });
}

void TForm1::showMessage(const std::string& text, const std::string& caption) {
    // The run breaks its lines as LF CR; the system's box wants CR LF.
    win32dialogs::showMessage(window_, commandline::boxText(text), caption);
}

bool TForm1::askYesNo(const std::string& text, const std::string& caption) {
    return win32dialogs::askYesNo(window_, text, caption);
}

copyrun::OverwriteAnswer TForm1::askOverwrite(const std::string& text,
                                              const overwritedetail::Facts& files,
                                              const std::string& caption) {
    copyrun::OverwriteAnswer answer;
    answer.yes = win32dialogs::askYesNoWithCheckBox(
        window_, text, widetext::fromUtf8(overwritedetail::detailText(files, localeFormat())),
        caption, copyrun::kApplyToAllText, &answer.forAllRemaining);
    return answer;
}

void TForm1::handlePendingEvents() {
    pump_.handlePending();
}

void TForm1::followEntry(std::size_t index) {
    const std::chrono::milliseconds now(GetTickCount64());
    if (form_.follow().follow(index, now, [this](std::size_t i) { return lists_->inView(i); }))
        lists_->scrollTo(index);
    showTaskbarProgress(index);
}

void TForm1::showTaskbarProgress(std::size_t index) {
    const DWORD now = GetTickCount();
    if (taskbar_ == nullptr || index >= files_.size() || now - taskbarShown_ < kTaskbarIntervalMs)
        return;
    taskbarShown_ = now;
    // The pass's share done: the entries before this one, and this one's bytes.
    const copyrun::Entry& entry = files_.at(index);
    constexpr ULONGLONG kSteps = 1000;
    ULONGLONG done = index * kSteps;
    if (entry.showsProgress && entry.total > 0)
        done += static_cast<ULONGLONG>(entry.copied) * kSteps / static_cast<ULONGLONG>(entry.total);
    taskbar_->SetProgressValue(window_, done, files_.size() * kSteps);
}

// The captions are fixed texts and no control is disabled: the Stop button held down with a
// tooltip tells that the run ends after this pass, or that the window closes after this file.
void TForm1::showRunState(copyrun::RunState state) {
    if (!IsWindow(window_))
        return; // closed during the run, which now ends by itself
    const mainform::RunStateLook look = mainform::runStateLook(
        state, shownState_, form_.run().rewriteStalled(), form_.files().note(), form_.closing());
    shownState_ = state;
    if (look.startsFollow) {
        form_.follow().startRun();
        if (taskbar_ == nullptr &&
            SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar_))) &&
            FAILED(taskbar_->HrInit())) {
            taskbar_->Release();
            taskbar_ = nullptr;
        }
    }
    SetWindowTextW(window_, toWide(look.title).c_str());
    SetWindowTextW(Button4, toWide(look.stopText).c_str());
    // A press the user still holds keeps the button down: its release makes the click.
    if (!pressing_)
        SendMessageW(Button4, BM_SETSTATE, look.held(), 0);
    // At once, where the user looks, and gone with the hold.
    stopExitTip_.show(look.heldTip.c_str());
    if (taskbar_ != nullptr)
        taskbar_->SetProgressState(window_, look.busyPointer ? TBPF_NORMAL : TBPF_NOPROGRESS);
    if (busy_ != look.busyPointer) {
        busy_ = look.busyPointer;
        POINT pointer{};
        GetCursorPos(&pointer);
        HWND under = WindowFromPoint(pointer);
        if (under == window_ || IsChild(window_, under))
            SetCursor(LoadCursorA(nullptr,
                                  reinterpret_cast<LPCSTR>(busy_ ? IDC_APPSTARTING : IDC_ARROW)));
    }
    // The taskbar button flashes until the window comes to the front.
    if (look.asksAttention && GetForegroundWindow() != window_) {
        FLASHWINFO flash{};
        flash.cbSize = sizeof flash;
        flash.hwnd = window_;
        flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
        FlashWindowEx(&flash);
    }
}

void TForm1::closeWindow() {
    if (form_.closeRequested([this] { FormClose(); }))
        DestroyWindow(window_);
}

void TForm1::wakeFromCopy() {
    pump_.wake();
}

void TForm1::keepAliveUntil(const std::function<bool()>& ended,
                            const std::function<void()>& showProgress) {
    pump_.waitUntil(ended, showProgress, copyrun::KeepAliveCopier::kProgressIntervalMs);
}

void TForm1::moveFocus(bool backwards) {
    if (tabOrder_.empty())
        return;
    HWND focus = GetFocus();
    auto at = std::find(tabOrder_.begin(), tabOrder_.end(), focus);
    std::size_t index =
        at == tabOrder_.end() ? 0 : static_cast<std::size_t>(at - tabOrder_.begin());
    const std::size_t count = tabOrder_.size();
    if (at != tabOrder_.end())
        index = backwards ? (index + count - 1) % count : (index + 1) % count;
    SetFocus(tabOrder_[index]);
    if (tabOrder_[index] == DirectoryEdit1)
        SendMessageW(DirectoryEdit1, EM_SETSEL, 0, -1);
}

// The keyboard as the stored layout orders it, in place of the dialog manager.
bool TForm1::preTranslate(const MSG& message) {
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    if (accelerators_.handleKey(message))
        return true;
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        moveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (message.message == WM_SYSKEYDOWN && message.wParam == VK_DOWN &&
        message.hwnd == DirectoryEdit1) {
        browseForFolder();
        return true;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
        (message.hwnd == Button1 || message.hwnd == Button2 || message.hwnd == Button3 ||
         message.hwnd == Button4)) {
        command(message.hwnd, BN_CLICKED);
        return true;
    }
    return false;
}

void TForm1::command(HWND control, int code) {
    if (code != BN_CLICKED)
        return;
    if (control == Button1)
        Button1Click();
    else if (control == Button2)
        Button2Click();
    else if (control == Button3)
        Button3Click();
    else if (control == Button4)
        Button4Click();
    else if (control == browseButton_)
        browseForFolder();
}

// At the pointer for a right click; from the keyboard (the Menu key, Shift+F10) at the
// current entry, or at the top of the list when there is none.
void TForm1::showPopupMenu(LPARAM where) {
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) {
        RECT row{};
        const LRESULT current = SendMessageW(ListBox1, LB_GETCURSEL, 0, 0);
        if (current == LB_ERR || SendMessageW(ListBox1, LB_GETITEMRECT, current,
                                              reinterpret_cast<LPARAM>(&row)) == LB_ERR)
            row = RECT{0, 0, 0, 0};
        at = POINT{row.left, row.bottom};
        ClientToScreen(ListBox1, &at);
    }
    // The tick shows what the form holds now; each item's command is its place in the table.
    for (std::size_t i = 0; i < formlayout::kPopupItemCount; ++i)
        if (std::string(formlayout::kPopupItems[i].name) == "VerifyAfterCopy1")
            CheckMenuItem(PopupMenu1, static_cast<UINT>(i + 1),
                          MF_BYCOMMAND | (form_.verifyAfterCopy() ? MF_CHECKED : MF_UNCHECKED));
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(PopupMenu1, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, at.x, at.y, 0,
                       window_, nullptr));
    if (chosen == 0)
        return;
    const std::string item = formlayout::kPopupItems[chosen - 1].name;
    if (item == "SelectFiles1")
        Button1Click();
    else if (item == "AddFolder1")
        AddFolder1Click();
    else if (item == "ClearList1")
        Button3Click();
    else if (item == "VerifyAfterCopy1")
        form_.setVerifyAfterCopy(!form_.verifyAfterCopy());
    else if (item == "Exit1")
        Button4Click();
}

// Where the browser starts is the form's rule (mainform::folderDialogStart); the texts go as
// UTF-8, which holds every name the field can show.
void TForm1::browseForFolder() {
    const auto isFolderText = [](const std::string& path) { return isFolder(fromUtf8(path)); };
    const std::string start = mainform::folderDialogStart(
        widetext::toUtf8(fieldText()), widetext::toUtf8(folderInitialDir_), isFolderText, "\\");
    std::wstring chosen;
    if (win32dialogs::selectFolder(window_, fromUtf8(start), &chosen)) {
        SetWindowTextW(DirectoryEdit1, chosen.c_str());
        folderInitialDir_ = chosen;
    }
    SetFocus(DirectoryEdit1);
}

// Files and folders dropped on the list are added to it.
void TForm1::dropFiles(HDROP drop) {
    const std::vector<std::wstring> paths = droppedPaths(drop);
    DragFinish(drop);
    addDropped(paths);
}

// A folder dropped on the field becomes its text.
void TForm1::dropFolder(HDROP drop) {
    const std::vector<std::wstring> paths = droppedPaths(drop);
    DragFinish(drop);
    for (const std::wstring& path : paths) {
        if (isFolder(path)) {
            SetWindowTextW(DirectoryEdit1, path.c_str());
            return;
        }
    }
}

// The file list and the folder field take what is dropped on them.
LRESULT CALLBACK TForm1::dropTargetProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TForm1*>(data);
    if (message == WM_DROPFILES) {
        if (control == self->ListBox1)
            self->dropFiles(reinterpret_cast<HDROP>(wParam));
        else
            self->dropFolder(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return controlhooks::passOn(control, message, wParam, lParam);
}

// Button4 notes what it showed when a press began; the press ends with its release.
LRESULT CALLBACK TForm1::stopExitProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TForm1*>(data);
    const bool spaceKey = wParam == VK_SPACE;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        self->pressedAs_ = self->form_.run().state();
        self->pressing_ = true;
        break;
    case WM_KEYDOWN:
        if (spaceKey && (lParam & (1 << 30)) == 0) { // not the key's repeat
            self->pressedAs_ = self->form_.run().state();
            self->pressing_ = true;
        }
        break;
    case WM_LBUTTONUP:
    case WM_KEYUP:
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
        if (message == WM_KEYUP && !spaceKey)
            break;
        // The release makes the click (BN_CLICKED, sent from in here); then the press is over.
        self->pressing_ = false;
        if (message == WM_CAPTURECHANGED)
            break;
        {
            const LRESULT result = controlhooks::passOn(control, message, wParam, lParam);
            self->pressedAs_.reset();
            return result;
        }
    default:
        break;
    }
    return controlhooks::passOn(control, message, wParam, lParam);
}

LRESULT CALLBACK TForm1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == ListBox1)
            showPopupMenu(lParam);
        return 0;
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (control == JLabel1.handle())
            return reinterpret_cast<LRESULT>(JLabel1.colorStatic(dc));
        if (control == JLabel2.handle())
            return reinterpret_cast<LRESULT>(JLabel2.colorStatic(dc));
        if (control == Label1) {
            SetTextColor(dc, static_cast<COLORREF>(layoutOf("Label1").textColour));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    }
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
            static_cast<UINT>(scaled(kItemHeight));
        return TRUE;
    case WM_DRAWITEM:
        if (lists_ && lists_->drawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (lists_ && lists_->notify(*reinterpret_cast<NMHDR*>(lParam), &result))
            return result;
        break;
    }
    case WM_SETCURSOR:
        if (busy_ && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_APPSTARTING)));
            return TRUE;
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window_, focus))
                lastFocus_ = focus;
        } else {
            SetFocus(lastFocus_ != nullptr ? lastFocus_ : ListBox1);
        }
        return 0;
    case WM_CLOSE:
        // During a run the window goes at once when a new file is being written (it is
        // abandoned); a file rewritten in place is finished first, then the run closes it.
        closeWindow();
        return 0;
    case WM_TIMER:
        if (wParam == kFillTimer) {
            if (!form_.fillStep())
                KillTimer(window_, kFillTimer);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}
