/*
 * Turns the layout table into child windows and hands them to the form. create first compares the
 * tables by name and stops before a window exists if they disagree, so later lookups of a bound
 * member or a buddy can rely on the match. It then makes the controls in table order and files
 * their handles in the form, in Made and in a vector parallel to formlayout::kControls. What needs
 * the finished windows comes last: stacking the lists, widening check boxes, placing the browse
 * button, sorting the tab order and adding accelerators.
 */
#include "win32/formcontrols.h"

#include "core/mainform.h"
#include "win32/accelerators.h"
#include "win32/kestrin_u1.h"
#include "win32/widetext.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace formcontrols {
namespace {

using formlayout::Kind;
using widetext::fromUtf8;

// Lies below kFirstControlId, so the ids counted upwards from there cannot collide with it.
constexpr int kBrowseButtonId = 99;
constexpr int kFirstControlId = 100; // the layout's controls get theirs in creation order

// Which member of the form takes each control of the layout: a window handle, or for a link
// label the label itself.
struct Binding {
    // The key for the match with the layout. The order of the rows has no effect, as the lookups
    // go by name.
    const char* name;
    Kind kind;
    // A row fills either this or link and leaves the other null; create tests link first and
    // otherwise writes through this one.
    HWND TForm1::*control;
    TJLabel TForm1::*link;
};

const Binding kBindings[] = {
    {"Label2", Kind::Label, &TForm1::Label2, nullptr},
    {"Label1", Kind::Label, &TForm1::Label1, nullptr},
    {"JLabel1", Kind::LinkLabel, nullptr, &TForm1::JLabel1},
    {"JLabel2", Kind::LinkLabel, nullptr, &TForm1::JLabel2},
    {"ListBox1", Kind::ListBox, &TForm1::ListBox1, nullptr},
    {"ListBox2", Kind::ListBox, &TForm1::ListBox2, nullptr},
    {"Button1", Kind::Button, &TForm1::Button1, nullptr},
    {"Button2", Kind::Button, &TForm1::Button2, nullptr},
    {"Button3", Kind::Button, &TForm1::Button3, nullptr},
    {"Button4", Kind::Button, &TForm1::Button4, nullptr},
    {"DirectoryEdit1", Kind::FolderField, &TForm1::DirectoryEdit1, nullptr},
    {"CheckBox1", Kind::CheckBox, &TForm1::CheckBox1, nullptr},
    {"CheckBox2", Kind::CheckBox, &TForm1::CheckBox2, nullptr},
};

const Binding* bindingOf(const char* name) {
    for (const Binding& binding : kBindings)
        if (std::strcmp(binding.name, name) == 0)
            return &binding;
    // Null is a valid answer for a check box that stands in mainform::kTickBoxes alone; mismatches
    // accepts that case.
    return nullptr;
}

// The row of mainform::kTickBoxes that names `name`, or the table's size.
std::size_t tickBoxOf(const char* name) {
    std::size_t row = 0;
    while (row < std::size(mainform::kTickBoxes) &&
           std::strcmp(mainform::kTickBoxes[row].control, name) != 0)
        ++row;
    return row;
}

// The layout's index of the control named `name`, or kControlCount.
std::size_t indexOf(const char* name) {
    std::size_t i = 0;
    while (i < formlayout::kControlCount && std::strcmp(formlayout::kControls[i].name, name) != 0)
        ++i;
    return i;
}

HWND makeControl(const Drawing& drawing, const wchar_t* className, const char* text, DWORD style,
                 DWORD exStyle, const formlayout::Control& c, HFONT font, int* nextId) {
    // Held in a local so that the pointer from c_str() stays valid during the call below. An entry
    // without text gets an empty caption.
    const std::wstring caption = text == nullptr ? std::wstring() : fromUtf8(text);
    HWND control = CreateWindowExW(
        exStyle, className, caption.c_str(), WS_CHILD | WS_VISIBLE | style, drawing.scaled(c.left),
        drawing.scaled(c.top), drawing.scaled(c.width), drawing.scaled(c.height), drawing.window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>((*nextId)++)), GetModuleHandleW(nullptr),
        nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// A label sizes itself to its text, as classic labels do.
HWND makeLabel(const Drawing& drawing, const formlayout::Control& c, HFONT font) {
    // Decides both the measuring and the drawing, which must agree or the control would be too
    // wide or too narrow. Foot labels and links show an "&" as it stands; other labels underline
    // the letter after it.
    const bool prefix = c.kind == Kind::Label && !c.footFont;
    const SIZE size = textSize(font, c.text, prefix);
    // The layout's width and height are not used here, and the size from textSize is not scaled
    // again because the font already carries the scale. The label gets no id of its own, so nextId
    // does not advance. SS_NOTIFY lets a link receive the mouse, which a plain static passes
    // through to its parent.
    HWND control = CreateWindowExW(0, L"STATIC", fromUtf8(c.text).c_str(),
                                   WS_CHILD | WS_VISIBLE | SS_LEFT | (prefix ? 0 : SS_NOPREFIX) |
                                       (c.kind == Kind::LinkLabel ? SS_NOTIFY : 0),
                                   drawing.scaled(c.left), drawing.scaled(c.top), size.cx, size.cy,
                                   drawing.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

HWND makeOne(const Drawing& drawing, const formlayout::Control& c, bool underOthers, int* nextId) {
    HFONT font = c.footFont ? drawing.footFont : drawing.windowFont;
    switch (c.kind) {
    case Kind::Label:
    case Kind::LinkLabel:
        return makeLabel(drawing, c, font);
    // The list is owner-drawn with one row height, which the parent is asked for by WM_MEASUREITEM
    // while the list is being created, so the form's scale must be set by then.
    // LBS_NOINTEGRALHEIGHT keeps the layout's height from being cut to whole rows.
    case Kind::ListBox:
        // The source list lies under the status list where the two share a column.
        return makeControl(drawing, L"LISTBOX", nullptr,
                           WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                               LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                               (underOthers ? WS_CLIPSIBLINGS : 0),
                           WS_EX_CLIENTEDGE, c, font, nextId);
    case Kind::Button:
        return makeControl(drawing, L"BUTTON", c.text, BS_PUSHBUTTON | WS_TABSTOP, 0, c, font,
                           nextId);
    case Kind::CheckBox: {
        HWND box = makeControl(drawing, L"BUTTON", c.text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, c, font,
                               nextId);
        // The layout's own setting is just the start: TForm1::FormCreate later overwrites it for
        // the boxes listed in Made::tickBoxes.
        SendMessageW(box, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        return box;
    }
    case Kind::FolderField:
        // The browse button is a sibling on top of the field's right end: a child of the
        // edit would be painted over by it.
        return makeControl(drawing, L"EDIT", nullptr, ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
                           WS_EX_CLIENTEDGE, c, font, nextId);
    }
    // Reached only by a value outside the enumeration, since the cases above all return.
    return nullptr;
}

void attachLink(TJLabel& link, HWND label, const Drawing& drawing, const formlayout::Control& c) {
    link.attach(label, drawing.footFont, clBtnFace, static_cast<TColor>(c.textColour), c.hint);
    link.setOnMoveBColor(c.hover.onMoveBColor);
    link.setOffMoveBColor(c.hover.offMoveBColor);
    link.setOnMoveFColor(c.hover.onMoveFColor);
    link.setOffMoveFColor(c.hover.offMoveFColor);
    link.setOnStyles(c.hover.onStyles);
    link.setOnEnabled(c.hover.onEnabled);
}

// GetWindowRect answers in screen coordinates; mapping the rectangle as two points turns them into
// the parent's client coordinates, which child windows are created and sized in.
RECT placeIn(HWND window, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// A check box's square follows the screen's dots per inch, its text the window font: where
// the window was made smaller to fit the screen, the text may need more than its place. The
// box then grows to the right, up to the next check box of its row or the window's edge.
void widenToFit(const Drawing& drawing, HWND box, const char* text,
                const std::vector<HWND>& boxes) {
    const RECT place = placeIn(drawing.window, box);
    // The room for the square, taken from the real dpi and not from the reduced scale: 13 pixels
    // at 96 dpi, 19 at 144.
    const int square = MulDiv(12, drawing.dpi, kLayoutDpi) + 1;
    // The width of a "0" stands for the gap between square and text, and two pixels are spare.
    const int needed = square + textSize(drawing.windowFont, "0", false).cx +
                       textSize(drawing.windowFont, text, true).cx + 2;
    RECT client{};
    GetClientRect(drawing.window, &client);
    LONG limit = client.right - 2;
    for (HWND other : boxes) {
        const RECT beside = placeIn(drawing.window, other);
        // Counts as a neighbour if it starts at or beyond this box's right edge and overlaps it in
        // height; boxes whose edges merely touch vertically are in different rows. Left edges do
        // not move while boxes are widened, so the order in which they are handled does not
        // matter.
        if (other != box && beside.left >= place.right && beside.top < place.bottom &&
            beside.bottom > place.top)
            limit = std::min(limit, beside.left - 2);
    }
    // With a box from 10 to 100, a neighbour at 150 and 160 pixels needed, the limit is 148 and
    // the width becomes 138, not 160. When the limit leaves less than the present width, the box
    // stays as it is and is not shrunk.
    const LONG width = std::min<LONG>(needed, limit - place.left);
    if (width > place.right - place.left)
        SetWindowPos(box, nullptr, 0, 0, width, place.bottom - place.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND makeBrowseButton(const Drawing& drawing, HWND field) {
    const RECT place = placeIn(drawing.window, field);
    // A square inset by two pixels at top, right and bottom. For a field from 100 to 300 across
    // and 20 to 41 down, the side is 17 and the button starts at 281, 22.
    const int side = place.bottom - place.top - 4;
    HWND button = CreateWindowExW(0, L"BUTTON", L"...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                  place.right - 2 - side, place.top + 2, side, side, drawing.window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBrowseButtonId)),
                                  GetModuleHandleW(nullptr), nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(drawing.windowFont), FALSE);
    // The field clips its painting around siblings above it, so the button has to be higher in the
    // stacking order to stay visible.
    SetWindowPos(button, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Keeps typed text from running on beneath the button.
    SendMessageW(field, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 2));
    return button;
}

// The menu goes to form.PopupMenu1, and the form's destructor destroys it.
HMENU makePopupMenu() {
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < formlayout::kPopupItemCount; ++i) {
        const formlayout::MenuItem& item = formlayout::kPopupItems[i];
        if (std::strcmp(item.text, "-") == 0)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, MF_STRING, i + 1, fromUtf8(item.text).c_str());
    }
    return menu;
}

// Accelerators in creation order, labels first, as the layout lists them: a label's letter
// focuses its buddy; a label without one, a link or a list has no letter.
void addAccelerators(const std::vector<HWND>& controls, ClassicAccelerators* accelerators) {
    // Needs controls to be parallel to the layout table. The buddy's index is used without a test
    // because mismatches has already refused a layout whose buddy is missing, and the buddy may
    // come later in the table since all the windows exist by now.
    for (std::size_t i = 0; i < formlayout::kControlCount; ++i) {
        const formlayout::Control& c = formlayout::kControls[i];
        if (c.kind == Kind::Label && c.buddy != nullptr)
            accelerators->add(controls[i], ClassicAccelerators::Kind::Label,
                              controls[indexOf(c.buddy)]);
        else if (c.kind == Kind::Button)
            accelerators->add(controls[i], ClassicAccelerators::Kind::Button);
        else if (c.kind == Kind::CheckBox)
            accelerators->add(controls[i], ClassicAccelerators::Kind::CheckBox);
    }
}

} // namespace

int Drawing::scaled(int pixels) const {
    // MulDiv rounds to the nearest pixel: with a text height of 20, 100 becomes 154 (153.8).
    return scale == kLayoutTextHeight ? pixels : MulDiv(pixels, scale, kLayoutTextHeight);
}

// Checks in both directions: first each layout entry against the two tables, then both tables
// against the layout. It gathers all the differences instead of stopping at the first, and touches
// no window, so it can run without one.
std::vector<std::string> mismatches() {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < formlayout::kControlCount; ++i) {
        const formlayout::Control& c = formlayout::kControls[i];
        const std::string name = c.name;
        const Binding* binding = bindingOf(c.name);
        const bool tickBox = tickBoxOf(c.name) < std::size(mainform::kTickBoxes);
        // One of the two tables is enough, and a check box may be in both. The kind is compared
        // only where there is a binding.
        if (binding == nullptr && !tickBox)
            found.push_back(name + ": no member of the form takes it");
        else if (binding != nullptr && binding->kind != c.kind)
            found.push_back(name + ": the form's member is for another kind of control");
        if (tickBox && c.kind != Kind::CheckBox)
            found.push_back(name + ": a tick box of the form's table, but not a check box");
        if (c.buddy != nullptr && indexOf(c.buddy) == formlayout::kControlCount)
            found.push_back(name + ": its buddy " + c.buddy + " is not in the layout");
    }
    for (const Binding& binding : kBindings)
        if (indexOf(binding.name) == formlayout::kControlCount)
            found.push_back(std::string(binding.name) + ": not in the layout");
    for (const mainform::TickBox& box : mainform::kTickBoxes)
        if (indexOf(box.control) == formlayout::kControlCount)
            found.push_back(std::string(box.control) + ": not in the layout");
    return found;
}

bool create(TForm1& form, const Drawing& drawing, ClassicAccelerators* accelerators, Made* made) {
    // Must come before the first window is made: the code below uses the bindings and buddy
    // indexes without testing them again.
    if (!mismatches().empty())
        return false;
    std::vector<HWND> controls(formlayout::kControlCount);
    std::vector<std::pair<int, HWND>> tabStops;
    std::vector<std::pair<HWND, const char*>> checkBoxes;
    // One slot for each row of the table, whatever order the layout has; the size is also the
    // bound that tells a found row from tickBoxOf's "not found".
    made->tickBoxes.assign(std::size(mainform::kTickBoxes), nullptr);
    int nextId = kFirstControlId;
    for (std::size_t i = 0; i < formlayout::kControlCount; ++i) {
        const formlayout::Control& c = formlayout::kControls[i];
        const Binding* binding = bindingOf(c.name);
        HWND control = makeOne(
            drawing, c, binding != nullptr && binding->control == &TForm1::ListBox1, &nextId);
        controls[i] = control;
        // A link's row has a null control pointer, so it must be taken here and not reach the
        // assignment below.
        if (binding != nullptr && binding->link != nullptr)
            attachLink(form.*binding->link, control, drawing, c);
        else if (binding != nullptr)
            form.*binding->control = control;
        const std::size_t tickBox = tickBoxOf(c.name);
        if (tickBox < made->tickBoxes.size())
            made->tickBoxes[tickBox] = control;
        if (c.tabOrder >= 0)
            tabStops.emplace_back(c.tabOrder, control);
        if (c.kind == Kind::CheckBox)
            checkBoxes.emplace_back(control, c.text);
    }
    // The status list goes above the source list, which was made with WS_CLIPSIBLINGS and so does
    // not paint over it.
    SetWindowPos(form.ListBox2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // At the layout's own scale the places already fit their texts. Otherwise the widening waits
    // until here because it compares a box with its neighbours, which must all exist.
    if (drawing.scale != kLayoutTextHeight) {
        std::vector<HWND> boxes;
        for (const auto& box : checkBoxes)
            boxes.push_back(box.first);
        for (const auto& box : checkBoxes)
            widenToFit(drawing, box.first, box.second, boxes);
    }
    // Reads the field's actual place, so the field must have been made and bound by the loop
    // above.
    made->browseButton = makeBrowseButton(drawing, form.DirectoryEdit1);

    // Pairs sort by tab number first: 2, 0, 1 become 0, 1, 2. Gaps in the numbering do no harm, as
    // just the handles are kept.
    std::sort(tabStops.begin(), tabStops.end());
    made->tabOrder.clear();
    for (const auto& stop : tabStops)
        made->tabOrder.push_back(stop.second);
    addAccelerators(controls, accelerators);
    form.PopupMenu1 = makePopupMenu();
    return true;
}

const formlayout::Control& layoutOf(const char* name) {
    const std::size_t i = indexOf(name);
    // An unknown name gets the first entry, so the reference stays valid as long as the layout is
    // not empty.
    return formlayout::kControls[i < formlayout::kControlCount ? i : 0];
}

SIZE textSize(HFONT font, const char* text, bool prefix) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT box{};
    const std::wstring shown = fromUtf8(text);
    // DT_CALCRECT draws nothing and just extends the box to the text's width. With prefix on, the
    // "&" itself takes no width.
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &box,
              DT_CALCRECT | DT_SINGLELINE | (prefix ? 0 : DT_NOPREFIX));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The font must be out of the device context before that is released, as the caller still owns
    // it and may delete it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // The height comes from the font and not from the text, so it is the same for all texts, an
    // empty one included; TForm1::create relies on it for the scale.
    return SIZE{box.right, metrics.tmHeight};
}

} // namespace formcontrols
