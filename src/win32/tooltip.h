// A tooltip over a whole control, shown by the system's tooltip control.
#pragma once

#include <windows.h>

// Makes a tooltip for `control` with `text` (the core's text, in the process's code page), or
// LPSTR_TEXTCALLBACKA to be asked for the text (TTN_GETDISPINFOW to the control's parent)
// each time it shows. The tooltip belongs to the control's parent window and goes with it.
HWND addTooltip(HWND control, const char* text);

// Gives the tooltip of `control` made by addTooltip a new text; empty: it shows nothing.
void setTooltipText(HWND tooltip, HWND control, const char* text);

// A tooltip that the program shows and hides itself, below `control`, rather than when the
// pointer rests on it: for a state the user must see at once.
class ShownTooltip {
public:
    void create(HWND control);
    // Shows `text` now, below the control; an empty text hides it.
    void show(const char* text);

private:
    HWND control_ = nullptr;
    HWND tooltip_ = nullptr;
    bool shown_ = false;
};
