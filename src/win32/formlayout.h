// The window's stored layout, as the Win32 window takes it from the Qt Designer form: the
// controls in creation order (labels first) with their places and sizes in pixels at 96 dpi,
// texts, tab order and settings, and the items of the source list's pop-up menu. The table
// itself is made at build time from src/gui/kestrin_u1.ui (formlayout.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace formlayout {

enum class Kind { Label, LinkLabel, ListBox, Button, FolderField, CheckBox };

// The hover settings of a link label (colours as 0x00BBGGRR or a system colour 0x800000nn).
struct Hover {
    std::uint32_t onMoveBColor;
    std::uint32_t offMoveBColor;
    std::uint32_t onMoveFColor;
    std::uint32_t offMoveFColor;
    std::uint8_t onStyles; // 1 bold, 2 italic, 4 underline, 8 strike-out
    bool onEnabled;
};

struct Control {
    const char* name;
    Kind kind;
    int left;
    int top;
    int width;
    int height;
    const char* text; // nullptr: none
    int tabOrder;     // -1: not in the tab order
    bool checked;
    bool footFont;           // "Arial" -9 instead of the window's font
    std::int32_t textColour; // 0x00BBGGRR, or -1 for the window's text colour
    const char* hint;        // the tooltip, or nullptr
    const char* buddy;       // the control a label's accelerator focuses, or nullptr
    Hover hover;
};

struct MenuItem {
    const char* name;
    const char* text; // "-" for a separator line
};

extern const int kClientWidth;
extern const int kClientHeight;
extern const char* const kWindowTitle;
extern const Control kControls[];
extern const std::size_t kControlCount;
extern const MenuItem kPopupItems[];
extern const std::size_t kPopupItemCount;

} // namespace formlayout
