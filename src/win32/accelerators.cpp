#include "win32/accelerators.h"

#include <cctype>
#include <string>

namespace {

// The letter after a single "&" in a caption ("&&" stands for a plain "&"), in lower case.
char mnemonicOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    for (std::size_t i = 0; text[i] != L'\0' && text[i + 1] != L'\0'; ++i) {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        // The captions' letters are ASCII; another character is no key of the keyboard here.
        const wchar_t letter = text[i + 1];
        return letter < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(letter))) : '\0';
    }
    return '\0';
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
    for (const Entry& entry : entries_) {
        if (mnemonicOf(entry.control) != letter)
            continue;
        if (canTakeFocus(entry.kind == Kind::Label ? entry.buddy : entry.control))
            return &entry;
    }
    return nullptr;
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
