// The Win32 window's controls, made from the stored layout (formlayout.h) and handed to the
// form's members by one table; the check boxes the run reads go by the core's table
// (mainform::kTickBoxes) as well. A control of the layout that neither takes, or a member or
// a box whose control the layout lacks, keeps the window from being made at all, and the
// window's test names it: a control added to the form is never made and left unbound.
#pragma once

#include "win32/formlayout.h"

#include <windows.h>

#include <string>
#include <vector>

class ClassicAccelerators;
class TForm1;

namespace formcontrols {

// The layout is given for a screen of 96 dots per inch with a window font 13 pixels high.
constexpr int kLayoutDpi = 96;
constexpr int kLayoutTextHeight = 13;

// What the controls are made with.
struct Drawing {
    HWND window;
    HFONT windowFont;
    HFONT footFont; // "Arial", for the layout's controls that ask for it
    int dpi;
    // The places' scale: the window font's text height; kLayoutTextHeight where the places
    // are the layout's own.
    int scale;

    int scaled(int pixels) const;
};

// What the window keeps of the made controls besides its named members.
struct Made {
    std::vector<HWND> tabOrder;  // the controls in the layout's tab order
    HWND browseButton = nullptr; // the folder field's "..." button
    std::vector<HWND> tickBoxes; // the boxes of mainform::kTickBoxes, row by row
};

// What keeps the layout and the form's members from matching one to one, one line each
// ("Button5: no member of the form takes it"); empty when they match.
std::vector<std::string> mismatches();

// Makes every control of the layout as a child of `drawing.window`, in the layout's order,
// each with its place, text, font and settings, and gives each to its member of `form`; adds
// their accelerator letters in the same order and makes the source list's pop-up menu.
// False, with nothing made, when mismatches() names anything.
bool create(TForm1& form, const Drawing& drawing, ClassicAccelerators* accelerators, Made* made);

// The layout's entry of the control named `name`, which must be one of the layout's.
const formlayout::Control& layoutOf(const char* name);

// The size of `text` in `font` on one line; `prefix`: an "&" marks the accelerator letter.
SIZE textSize(HFONT font, const char* text, bool prefix);

} // namespace formcontrols
