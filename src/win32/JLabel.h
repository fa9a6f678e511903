// A text label that takes colours and font styles of its own while the pointer is over it:
// the links in the window's credit line. A STATIC control with the pointer capture
// (SetCapture), its colours answered through the parent's WM_CTLCOLORSTATIC and its font
// styles by a swap of fonts.
#pragma once

#include "core/colors.h"
#include "core/hoverlink.h"

#include <windows.h>

#include <cstdint>
#include <functional>

// The colour a TColor stands for, system colours resolved now.
COLORREF resolveColor(TColor color);

class TJLabel {
public:
    TJLabel() = default;
    ~TJLabel();
    TJLabel(const TJLabel&) = delete;
    TJLabel& operator=(const TJLabel&) = delete;

    // Takes over the STATIC `label` (made with SS_NOTIFY), its font `font` (owned by the
    // caller), its resting colours and its tooltip.
    void attach(HWND label, HFONT font, TColor color, TColor fontColor, const char* hint);
    HWND handle() const { return label_; }

    TColor OnMoveBColor() const { return hover_.OnMoveBColor(); }
    TColor OffMoveBColor() const { return hover_.OffMoveBColor(); }
    TColor OnMoveFColor() const { return hover_.OnMoveFColor(); }
    TColor OffMoveFColor() const { return hover_.OffMoveFColor(); }
    TFontStyles OnStyles() const { return hover_.OnStyles(); }
    bool OnEnabled() const { return hover_.OnEnabled(); }
    void setOnMoveBColor(TColor color) { hover_.setOnMoveBColor(color); }
    void setOffMoveBColor(TColor color) { hover_.setOffMoveBColor(color); }
    void setOnMoveFColor(TColor color) { hover_.setOnMoveFColor(color); }
    void setOffMoveFColor(TColor color) { hover_.setOffMoveFColor(color); }
    void setOnStyles(TFontStyles styles) { hover_.setOnStyles(styles); }
    void setOnEnabled(bool enabled);

    std::function<void()> OnClick;

    // The parent's answer to WM_CTLCOLORSTATIC for this label.
    HBRUSH colorStatic(HDC dc);

private:
    static LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR self);
    bool holdsCapture() const;
    bool formIsActive() const;
    SIZE clientSize() const;
    // Does what the hover rules answered to a message, in their order, the click last.
    void carryOut(const hoverlink::Reaction& reaction);
    void setColor(TColor color);
    void setFontColor(TColor color);
    void setFontStyle(TFontStyles styles);

    HWND label_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT baseFont_ = nullptr;
    HFONT styledFont_ = nullptr; // the base font with Font.Style, when that is not empty
    HBRUSH brush_ = nullptr;     // for a background that is not a system colour
    TColor Color = clBtnFace;
    TColor FontColor = 0;
    TFontStyles FontStyle = 0;

    hoverlink::HoverLink hover_;
};
