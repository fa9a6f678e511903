#include "win32/accelerators.h"

#include "core/accelerators.h"

#include <string>

namespace {

std::string captionOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    // Only ASCII letters are accelerators here: any other character stands as "?".
    std::string caption;
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        caption += *c < 0x80 ? static_cast<char>(*c) : '?';
    return caption;
}

bool canTakeFocus(HWND control) {
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

bool isButtonClass(HWND control) {
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    return lstrcmpiW(kind, L"Button") == 0;
}

} // namespace

void ClassicAccelerators::add(HWND control, Kind kind, HWND buddy) {
    entries_.push_back(Entry{control, kind, buddy});
}

const ClassicAccelerators::Entry* ClassicAccelerators::targetFor(char letter) const {
    const std::size_t at = accelerators::targetFor(
        letter, entries_.size(), [&](std::size_t i) { return captionOf(entries_[i].control); },
        [&](std::size_t i) {
            const Entry& entry = entries_[i];
            return canTakeFocus(entry.kind == Kind::Label ? entry.buddy : entry.control);
        });
    return at == accelerators::npos ? nullptr : &entries_[at];
}

void ClassicAccelerators::trigger(const Entry& entry) {
    switch (entry.kind) {
    case Kind::Label:
        SetFocus(entry.buddy);
        break;
    case Kind::CheckBox:
        SetFocus(entry.control);
        SendMessageW(entry.control, BM_CLICK, 0, 0);
        break;
    case Kind::Button:
        // A click as the dialog manager makes it: the focus stays where it is.
        SendMessageW(GetParent(entry.control), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(entry.control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(entry.control));
        break;
    }
}

bool ClassicAccelerators::handleKey(const MSG& message) {
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (!keyDown || message.wParam < 'A' || message.wParam > 'Z')
        return false;
    if (GetKeyState(VK_CONTROL) < 0)
        return false;
    // Bit 29: Alt was down with the key.
    const bool alt = message.message == WM_SYSKEYDOWN && (message.lParam & (1 << 29)) != 0;
    const bool plainOnButton = message.message == WM_KEYDOWN && isButtonClass(GetFocus());
    if (!alt && !plainOnButton)
        return false;
    const Entry* target = targetFor(static_cast<char>('a' + (message.wParam - 'A')));
    if (target == nullptr)
        return false;
    trigger(*target);
    return true;
}
