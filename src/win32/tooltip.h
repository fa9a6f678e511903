// A tooltip over a whole control, shown by the system's tooltip control.
#pragma once

#include <windows.h>

// Makes a tooltip for `control` with `text`, or LPSTR_TEXTCALLBACKA to be asked for the text
// (TTN_GETDISPINFOA to the control's parent) each time it shows. The tooltip belongs to the
// control's parent window and goes with it.
HWND addTooltip(HWND control, const char* text);

// Gives the tooltip of `control` made by addTooltip a new text; empty: it shows nothing.
void setTooltipText(HWND tooltip, HWND control, const char* text);
