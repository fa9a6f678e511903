// Drives the real window of the real kestrin.exe from another process, as a user would: the
// controls are found by class and text, read through their own messages, clicked and given
// keys; boxes and dialogs are found by caption and answered through their buttons.
#pragma once

#include "kestrinprocess.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace windowdriver {

using kestrinprocess::kPatience;

// Polls `condition` until it holds or `milliseconds` have passed.
bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds = kPatience);

// A visible top-level window of class `kind` (and caption `text`, unless nullptr) of the
// process `process`, or nullptr.
HWND shownWindow(DWORD process, const char* kind, const char* text = nullptr);

// A portable copy of kestrin.exe in `programFolder` (it keeps its Kestrin.ini there),
// started without arguments or with `arguments`.
class KestrinWindow {
public:
    explicit KestrinWindow(const std::string& programFolder, const std::string& arguments = "",
                           const kestrinprocess::Start& start = {});

    // Waits for the window to be shown with the focus on one of its controls; false when it
    // was not.
    bool shown();
    HWND window() const { return window_; }
    kestrinprocess::Running& process() { return *process_; }

    // The window's control of that class ("Button", "Static", "Edit", "ListBox") and text.
    HWND control(const char* kind, const char* text) const;
    HWND sourceList() const;
    HWND statusList() const;
    HWND folderField() const;
    HWND focus() const;
    HWND focusedControl() const;

    // A text as the control gives it (WM_GETTEXT), and the entries of a list box (as wide
    // text: the narrow form would come across processes as UTF-16).
    static std::string text(HWND control);
    static std::vector<std::string> items(HWND list);
    // The same as the system's UTF-16, for names the test's code page does not hold.
    static std::wstring wideText(HWND control);
    static std::vector<std::wstring> wideItems(HWND list);
    std::string caption() const { return text(window_); }

    // A click posted rather than sent: it may open a modal dialog.
    static void click(HWND button);
    // Alt with a letter, or a key alone, to the control that has the focus.
    void pressAlt(char letter) const;
    void pressKey(WPARAM key) const;

    // Files dropped on `target` as the desktop drops them (WM_DROPFILES).
    bool drop(HWND target, const std::vector<std::string>& paths) const;
    bool drop(HWND target, const std::vector<std::wstring>& paths) const;

    // A box or dialog of this program with that caption, once it is shown; else nullptr.
    HWND waitForDialog(const char* caption) const;
    // The same without waiting: the box or dialog if it is shown now.
    HWND dialog(const char* caption) const;
    // The text of a message box.
    static std::string boxText(HWND box);
    // The control of that class and text anywhere inside `parent`, or nullptr.
    static HWND childOf(HWND parent, const char* kind, const char* text);
    // The class name of a window ("#32770" for a dialog).
    static std::string kindOf(HWND window);
    // A left click on the caption's close button as the user makes it: real mouse input
    // (SendInput), which reaches the window through its input queue. False when no close
    // button was found.
    bool clickCloseButton() const;
    // A left click with real mouse input in the middle of `control`, or at a point of the
    // screen.
    static bool mouseClick(HWND control);
    static bool mouseClick(POINT at);
    // Presses the button with that text in a box.
    static bool press(HWND box, const char* button);
    // Types `text` into the field `fieldId` of a dialog and presses its OK (or Open) button.
    static bool typeAndConfirm(HWND dialog, int fieldId, const std::string& text);
    static bool typeAndConfirm(HWND dialog, int fieldId, const std::wstring& text);
    // The number of entries the file dialog `dialog` shows in its folder view.
    static int shownFiles(HWND dialog);

private:
    std::unique_ptr<kestrinprocess::Running> process_;
    HWND window_ = nullptr;
};

// The leftmost list box of the Kestrin window `window` (the sources), or the rightmost (the
// statuses).
HWND listBoxOf(HWND window, bool leftmost);

// Files dropped on `target`, a window of another process, as Explorer drops them.
bool dropOn(HWND target, const std::vector<std::wstring>& paths);

// Starts the window of `folder` with its remembered target folder set to `target`.
std::string iniWithTarget(const std::string& target);

} // namespace windowdriver
