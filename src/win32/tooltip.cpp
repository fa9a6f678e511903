/*
 * Runs the system's tooltip control in two ways. addTooltip makes a tip that appears on hover: a
 * hook on the control relays mouse messages to it, and setTooltipText swaps its text later.
 * ShownTooltip registers a tracking tool instead, which appears only when show activates it. Both
 * find their tool again by the parent window and the control's handle, so toolFor must be given
 * the same control each time.
 */
#include "win32/tooltip.h"

#include "win32/controlhooks.h"
#include "win32/widetext.h"

#include <commctrl.h>

#include <string>

namespace {

HWND makeTooltip(HWND parent) {
    HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                   0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
    // Setting a maximum width also lets the tip break its text into lines; without it the text
    // stays on one line.
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, 800);
    return tooltip;
}

TOOLINFOW toolFor(HWND control, UINT flags, wchar_t* text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | flags;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    return tool;
}

// What TTF_SUBCLASS would do, the mouse's messages handed to the tooltip, through our own hook:
// the common controls' subclassing looks itself up in a window property at every message.
LRESULT CALLBACK relayToTooltip(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR tooltip) {
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // The hook gets only the message's parameters, so the MSG is rebuilt with its time and
        // screen position. The casts to short keep coordinates signed: left of the main screen,
        // 0xFFF6 must mean -10, not 65526.
        MSG relayed{control, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
        const DWORD place = GetMessagePos();
        relayed.pt = {static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
        SendMessageW(reinterpret_cast<HWND>(tooltip), TTM_RELAYEVENT, 0,
                     reinterpret_cast<LPARAM>(&relayed));
    }
    return controlhooks::passOn(control, message, wParam, lParam);
}

} // namespace

HWND addTooltip(HWND control, const char* text) {
    HWND tooltip = makeTooltip(GetParent(control));
    std::wstring wide;
    // The callback marker is a special pointer value, not text, so it is compared as a pointer and
    // never converted. `wide` lives outside the branch because `shown` points into it until the
    // tool is added.
    wchar_t* shown = LPSTR_TEXTCALLBACKW;
    if (text != LPSTR_TEXTCALLBACKA) {
        wide = widetext::toWide(text);
        shown = wide.data();
    }
    TOOLINFOW tool = toolFor(control, 0, shown);
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    controlhooks::hook(control, relayToTooltip, reinterpret_cast<DWORD_PTR>(tooltip));
    return tooltip;
}

void setTooltipText(HWND tooltip, HWND control, const char* text) {
    std::wstring wide = widetext::toWide(text);
    TOOLINFOW tool = toolFor(control, 0, wide.data());
    SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // A tip already on screen is taken down at once.
    if (*text == '\0')
        SendMessageW(tooltip, TTM_POP, 0, 0);
}

void ShownTooltip::create(HWND control) {
    control_ = control;
    tooltip_ = makeTooltip(GetParent(control));
    wchar_t empty[] = L"";
    TOOLINFOW tool = toolFor(control, TTF_TRACK | TTF_ABSOLUTE, empty);
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void ShownTooltip::show(const char* text) {
    if (tooltip_ == nullptr)
        return;
    std::wstring wide = widetext::toWide(text);
    TOOLINFOW tool = toolFor(control_, TTF_TRACK | TTF_ABSOLUTE, wide.data());
    // Text that could not be converted also arrives empty here and hides the tip.
    if (wide.empty()) {
        if (shown_)
            SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        shown_ = false;
        return;
    }
    // Text and place are set before activation, so the tip never appears with old ones. A control
    // whose lower left corner is at (100, 240) gets its tip at (100, 242).
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT place{};
    GetWindowRect(control_, &place);
    SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(place.left, place.bottom + 2));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    shown_ = true;
}
