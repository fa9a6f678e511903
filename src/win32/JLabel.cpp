#include "win32/JLabel.h"

#include "win32/tooltip.h"

#include <commctrl.h>
#include <windowsx.h>

COLORREF resolveColor(TColor color) {
    if (isSystemColor(color))
        return GetSysColor(static_cast<int>(systemColorIndex(color)));
    return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

TJLabel::~TJLabel() {
    if (label_ != nullptr)
        RemoveWindowSubclass(label_, labelProc, 0);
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
    SetWindowSubclass(label_, labelProc, 0, reinterpret_cast<DWORD_PTR>(this));
    if (hint == nullptr)
        return;
    tooltip_ = addTooltip(label_, hint);
}

// The setters only store: a new value shows from the next arrival or departure.
void TJLabel::setOnMoveBColor(TColor color) {
    if (FOnMoveBColor != color)
        FOnMoveBColor = color;
}
void TJLabel::setOffMoveBColor(TColor color) {
    if (FOffMoveBColor != color)
        FOffMoveBColor = color;
}
void TJLabel::setOnMoveFColor(TColor color) {
    if (FOnMoveFColor != color)
        FOnMoveFColor = color;
}
void TJLabel::setOffMoveFColor(TColor color) {
    if (FOffMoveFColor != color)
        FOffMoveFColor = color;
}
void TJLabel::setOnStyles(TFontStyles styles) {
    FOnStyles = styles;
}
void TJLabel::setOnEnabled(bool enabled) {
    FOnEnabled = enabled;
}

HBRUSH TJLabel::colorStatic(HDC dc) {
    SetTextColor(dc, resolveColor(FontColor));
    SetBkColor(dc, resolveColor(Color));
    if (isSystemColor(Color))
        return GetSysColorBrush(static_cast<int>(systemColorIndex(Color)));
    if (brush_ == nullptr)
        brush_ = CreateSolidBrush(resolveColor(Color));
    return brush_;
}

bool TJLabel::holdsCapture() const {
    return GetCapture() == label_;
}

// Width and Height themselves count as inside.
bool TJLabel::isOutside(int x, int y) const {
    RECT size{};
    GetClientRect(label_, &size);
    return x < 0 || y < 0 || x > size.right || y > size.bottom;
}

bool TJLabel::formIsActive() const {
    return GetActiveWindow() == GetAncestor(label_, GA_ROOT);
}

void TJLabel::mouseMove(int x, int y) {
    if (!FOnEnabled)
        return;
    if (!holdsCapture()) {
        SetCapture(label_);
        if (IsWindowEnabled(label_) && IsWindowVisible(label_) && formIsActive()) {
            setColor(FOnMoveBColor);
            setFontColor(FOnMoveFColor);
            setFontStyle(FOnStyles);
        }
    }
    if (holdsCapture() && isOutside(x, y) && FMouseInside) {
        FMouseInside = false;
        setColor(FOffMoveBColor);
        setFontColor(FOffMoveFColor);
        setFontStyle(0);
        ReleaseCapture();
    }
    if (holdsCapture() && !isOutside(x, y) && !FMouseInside)
        FMouseInside = true;
}

// The release ends the capture first, then clicks when it lies within the label.
void TJLabel::buttonUp(int x, int y) {
    const bool pressed = FLeftPressed;
    FLeftPressed = false;
    if (holdsCapture())
        ReleaseCapture();
    RECT size{};
    GetClientRect(label_, &size);
    if (pressed && x >= 0 && y >= 0 && x < size.right && y < size.bottom && OnClick)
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
        LOGFONTA font{};
        GetObjectA(baseFont_, sizeof font, &font);
        font.lfWeight = (styles & fsBold) ? FW_BOLD : font.lfWeight;
        font.lfItalic = (styles & fsItalic) ? TRUE : FALSE;
        font.lfUnderline = (styles & fsUnderline) ? TRUE : FALSE;
        font.lfStrikeOut = (styles & fsStrikeOut) ? TRUE : FALSE;
        styledFont_ = CreateFontIndirectA(&font);
    }
    SendMessageA(label_, WM_SETFONT,
                 reinterpret_cast<WPARAM>(styledFont_ ? styledFont_ : baseFont_), TRUE);
    if (old != nullptr)
        DeleteObject(old);
}

LRESULT CALLBACK TJLabel::labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TJLabel*>(data);
    switch (message) {
    case WM_MOUSEMOVE:
        self->mouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        self->FLeftPressed = true;
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
        self->buttonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}
