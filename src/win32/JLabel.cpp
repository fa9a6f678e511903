#include "win32/JLabel.h"

#include "win32/controlhooks.h"
#include "win32/tooltip.h"

#include <commctrl.h>
#include <windowsx.h>

COLORREF resolveColor(TColor color) {
    if (isSystemColor(color))
        return GetSysColor(static_cast<int>(systemColorIndex(color)));
    // Drops the top byte and keeps 0x00BBGGRR: 0x020000FF becomes 0x000000FF, red.
    return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

TJLabel::~TJLabel() {
    if (label_ != nullptr)
        controlhooks::unhook(label_, labelProc);
    if (styledFont_ != nullptr)
        DeleteObject(styledFont_);
    if (brush_ != nullptr)
        DeleteObject(brush_);
}

void TJLabel::attach(HWND label, HFONT font, TColor color, TColor fontColor, const char* hint) {
    label_ = label;
    baseFont_ = font;
    Color = color;
    FontColor = fontColor;
    controlhooks::hook(label_, labelProc, reinterpret_cast<DWORD_PTR>(this));
    if (hint == nullptr)
        return;
    tooltip_ = addTooltip(label_, hint);
}

void TJLabel::setOnEnabled(bool enabled) {
    carryOut(hover_.setOnEnabled(enabled, holdsCapture()));
}

HBRUSH TJLabel::colorStatic(HDC dc) {
    SetTextColor(dc, resolveColor(FontColor));
    SetBkColor(dc, resolveColor(Color));
    // The system owns this brush, so it is kept out of brush_, which gets deleted.
    if (isSystemColor(Color))
        return GetSysColorBrush(static_cast<int>(systemColorIndex(Color)));
    if (brush_ == nullptr)
        brush_ = CreateSolidBrush(resolveColor(Color));
    return brush_;
}

bool TJLabel::holdsCapture() const {
    // Before attach label_ is null, and GetCapture gives null when no window holds the capture;
    // without the null test the two would match.
    return label_ != nullptr && GetCapture() == label_;
}

bool TJLabel::formIsActive() const {
    return GetActiveWindow() == GetAncestor(label_, GA_ROOT);
}

SIZE TJLabel::clientSize() const {
    RECT size{};
    GetClientRect(label_, &size);
    return {size.right, size.bottom};
}

void TJLabel::carryOut(const hoverlink::Reaction& reaction) {
    if (reaction.takeCapture && !holdsCapture())
        SetCapture(label_);
    if (reaction.show) {
        setColor(reaction.show->background);
        setFontColor(reaction.show->text);
        setFontStyle(reaction.show->styles);
    }
    // ReleaseCapture frees whichever window of the thread holds the capture, so the test leaves
    // another window's capture alone.
    if (reaction.releaseCapture && holdsCapture())
        ReleaseCapture();
    if (reaction.click && OnClick)
        OnClick();
}

void TJLabel::setColor(TColor color) {
    if (Color == color)
        return;
    Color = color;
    if (brush_ != nullptr) {
        DeleteObject(brush_);
        brush_ = nullptr;
    }
    InvalidateRect(label_, nullptr, TRUE);
}

void TJLabel::setFontColor(TColor color) {
    if (FontColor == color)
        return;
    FontColor = color;
    InvalidateRect(label_, nullptr, TRUE);
}

void TJLabel::setFontStyle(TFontStyles styles) {
    if (FontStyle == styles)
        return;
    FontStyle = styles;
    HFONT old = styledFont_;
    styledFont_ = nullptr;
    if (styles != 0) {
        LOGFONTW font{};
        // Starts from the base font each time, so styles do not add up: bold followed by italic
        // gives italic alone.
        GetObjectW(baseFont_, sizeof font, &font);
        font.lfWeight = (styles & fsBold) ? FW_BOLD : font.lfWeight;
        font.lfItalic = (styles & fsItalic) ? TRUE : FALSE;
        font.lfUnderline = (styles & fsUnderline) ? TRUE : FALSE;
        font.lfStrikeOut = (styles & fsStrikeOut) ? TRUE : FALSE;
        styledFont_ = CreateFontIndirectW(&font);
    }
    SendMessageW(label_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(styledFont_ ? styledFont_ : baseFont_), TRUE);
    // Deleted only after the control has been given its successor.
    if (old != nullptr)
        DeleteObject(old);
}

LRESULT CALLBACK TJLabel::labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TJLabel*>(data);
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    const SIZE size = self->clientSize();
    switch (message) {
    case WM_MOUSEMOVE:
        self->carryOut(self->hover_.mouseMove(
            {x, y, size.cx, size.cy, self->holdsCapture(), IsWindowEnabled(window) != FALSE,
             IsWindowVisible(window) != FALSE, self->formIsActive()}));
        break;
    case WM_LBUTTONDOWN:
        self->carryOut(self->hover_.leftPress(x, y, size.cx, size.cy));
        return 0;
    case WM_LBUTTONDBLCLK:
        self->carryOut(self->hover_.leftDoubleClick());
        return 0;
    case WM_LBUTTONUP:
        self->carryOut(self->hover_.leftRelease(x, y, size.cx, size.cy, self->holdsCapture()));
        return 0;
    default:
        break;
    }
    return controlhooks::passOn(window, message, wParam, lParam);
}
