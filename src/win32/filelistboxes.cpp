#include "win32/filelistboxes.h"

#include "core/mainform.h"
#include "win32/controlhooks.h"
#include "win32/tooltip.h"
#include "win32/widetext.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace {

// How often changed status rows are painted during a run of quick files: about a display's
// frame, so the list looks no different.
constexpr DWORD kRowPaintIntervalMs = 16;
// The status list's timer that paints the rows changed last; list boxes number their own
// timers from 1 up.
constexpr UINT_PTR kRowTimer = 0x4B52;

// The digit grouping separator of the user's locale, in the code page the core's texts use;
// a comma where the locale gives none or the code page cannot hold it.
std::string localeGroupSeparator() {
    wchar_t separator[8] = {};
    std::string text;
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) > 1 &&
        widetext::toCodePage(separator, &text))
        return text;
    return ",";
}

} // namespace

FileListBoxes::FileListBoxes(const copyrun::FileList& files, HWND sources, HWND statuses,
                             int itemHeight)
    : files_(files), sources_(sources), statuses_(statuses), itemHeight_(itemHeight),
      groupSeparator_(localeGroupSeparator()) {
    for (HWND list : {sources_, statuses_}) {
        SendMessageW(list, LB_SETITEMHEIGHT, 0, itemHeight_);
        controlhooks::hook(list, listProc, reinterpret_cast<DWORD_PTR>(this));
    }
    for (Tip& tip : tips_) {
        tip.tooltip = addTooltip(&tip == &tips_[0] ? sources_ : statuses_, LPSTR_TEXTCALLBACKA);
    }
}

FileListBoxes::~FileListBoxes() {
    if (rowsTimer_)
        KillTimer(statuses_, kRowTimer);
    for (HWND list : {sources_, statuses_})
        controlhooks::unhook(list, listProc);
}

void FileListBoxes::fill() {
    const LRESULT top = SendMessageW(sources_, LB_GETTOPINDEX, 0, 0);
    for (HWND list : {sources_, statuses_}) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        SendMessageW(list, LB_INITSTORAGE, files_.size(), files_.size() * 64);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const copyrun::Entry& entry = files_.at(i);
        const std::wstring source = widetext::showable(entry.source, entry.exact);
        SendMessageW(sources_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source.c_str()));
        // Its text is answered from the file list (statusText).
        SendMessageW(statuses_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    }
    for (HWND list : {sources_, statuses_}) {
        SendMessageW(list, LB_SETTOPINDEX, top, 0);
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    for (Tip& tip : tips_)
        tip.index = -1;
    // Everything is painted anew; the rows noted may stand elsewhere now.
    changedRows_.clear();
}

void FileListBoxes::entriesReplaced() {
    fill();
}

// A drop adds at the end: the entries shown stay as they are, and the view stays where it is.
void FileListBoxes::entriesAdded(std::size_t first, std::size_t count) {
    for (HWND list : {sources_, statuses_}) {
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LB_INITSTORAGE, count, count * 64);
    }
    for (std::size_t i = first; i < first + count && i < files_.size(); ++i) {
        const copyrun::Entry& entry = files_.at(i);
        const std::wstring source = widetext::showable(entry.source, entry.exact);
        SendMessageW(sources_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(source.c_str()));
        SendMessageW(statuses_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    }
    for (HWND list : {sources_, statuses_}) {
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
}

// A status changes twice for every file, and each repaint costs the window system several
// round trips (under Wine each one a request to its server): painted at once, a run of small
// files would spend more time painting rows than copying them. Rows that change within a
// frame's time are painted together, the last ones when the timer comes.
void FileListBoxes::entryChanged(std::size_t index) {
    if (index >= files_.size())
        return;
    changedRows_.push_back(index);
    const DWORD sinceShown = GetTickCount() - rowsShownAt_;
    if (sinceShown < kRowPaintIntervalMs && !rowsTimer_)
        rowsTimer_ = SetTimer(statuses_, kRowTimer, kRowPaintIntervalMs - sinceShown, nullptr) != 0;
    // At once when the last rows were shown a frame ago, or when there is no timer to wait for.
    if (sinceShown >= kRowPaintIntervalMs || !rowsTimer_)
        showChangedRows();
    if (static_cast<int>(index) == tips_[1].index)
        trackTip(statuses_, tips_[1].index);
}

// The changed rows that are in view, invalidated in one call.
void FileListBoxes::showChangedRows() {
    if (rowsTimer_)
        KillTimer(statuses_, kRowTimer);
    rowsTimer_ = false;
    rowsShownAt_ = GetTickCount();
    std::sort(changedRows_.begin(), changedRows_.end());
    changedRows_.erase(std::unique(changedRows_.begin(), changedRows_.end()), changedRows_.end());
    RECT client{};
    GetClientRect(statuses_, &client);
    HRGN rows = CreateRectRgn(0, 0, 0, 0);
    bool any = false;
    for (const std::size_t index : changedRows_) {
        RECT row{};
        RECT shown{};
        if (index >= files_.size() ||
            SendMessageW(statuses_, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&row)) ==
                LB_ERR ||
            !IntersectRect(&shown, &row, &client))
            continue;
        HRGN one = CreateRectRgnIndirect(&shown);
        CombineRgn(rows, rows, one, RGN_OR);
        DeleteObject(one);
        any = true;
    }
    changedRows_.clear();
    if (any)
        InvalidateRgn(statuses_, rows, FALSE);
    DeleteObject(rows);
}

void FileListBoxes::entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) {
    // The selected entry keeps its selection wherever it moved to.
    const LRESULT selected = SendMessageW(sources_, LB_GETCURSEL, 0, 0);
    fill();
    if (selected >= 0 && static_cast<std::size_t>(selected) < newIndexOf.size() &&
        newIndexOf[static_cast<std::size_t>(selected)] >= 0)
        SendMessageW(sources_, LB_SETCURSEL, newIndexOf[static_cast<std::size_t>(selected)], 0);
}

// Both lists draw their entries from the file list: a path cut in its middle, so that the
// file's name stays in view; a status word with the bar of its copy behind it.
bool FileListBoxes::drawItem(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != statuses_ && item.hwndItem != sources_)
        return false;
    // A list box may ask for every visible row when one row changed; only the rows inside
    // what is being repainted are drawn.
    if (!RectVisible(item.hDC, &item.rcItem))
        return true;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= files_.size()) {
        if (item.itemState & ODS_FOCUS)
            DrawFocusRect(item.hDC, &item.rcItem);
        return true;
    }
    const copyrun::Entry& entry = files_.at(item.itemID);
    const bool isSource = item.hwndItem == sources_;
    if (!isSource && entry.showsProgress && entry.total > 0) {
        RECT bar = item.rcItem;
        const double part = std::clamp(
            static_cast<double>(entry.copied) / static_cast<double>(entry.total), 0.0, 1.0);
        bar.right = bar.left + static_cast<LONG>((bar.right - bar.left) * part);
        // Behind the text on a plain entry; on a selected one a shade of the selection.
        const COLORREF base = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT);
        const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        const COLORREF shade = RGB((GetRValue(base) + 3 * GetRValue(back)) / 4,
                                   (GetGValue(base) + 3 * GetGValue(back)) / 4,
                                   (GetBValue(base) + 3 * GetBValue(back)) / 4);
        HBRUSH brush = CreateSolidBrush(shade);
        FillRect(item.hDC, &bar, brush);
        DeleteObject(brush);
    }
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    text.left += 2;
    const std::wstring shown = isSource ? widetext::showable(entry.source, entry.exact)
                                        : widetext::toWide(copyrun::statusWord(entry.status));
    DrawTextW(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                  (isSource ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS));
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(item.hDC, &item.rcItem);
    return true;
}

// A source shows its whole path; a status what mainform::statusTip says of it.
std::wstring FileListBoxes::tipFor(HWND list, int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= files_.size())
        return std::wstring();
    const copyrun::Entry& entry = files_.at(static_cast<std::size_t>(index));
    if (list == sources_ && !entry.targetName.empty())
        return widetext::toWide(
            mainform::sourceTip(entry, targetFolder_ ? targetFolder_() : std::string()));
    if (list == sources_)
        return widetext::showable(entry.source, entry.exact);
    return widetext::toWide(
        mainform::statusTipAt(files_, static_cast<std::size_t>(index), groupSeparator_));
}

bool FileListBoxes::notify(const NMHDR& header, LRESULT* result) {
    if (header.code != TTN_GETDISPINFOW)
        return false;
    for (Tip& tip : tips_) {
        if (header.hwndFrom != tip.tooltip)
            continue;
        auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
        tip.text = tipFor(&tip == &tips_[0] ? sources_ : statuses_, tip.index);
        info.lpszText = tip.text.empty() ? nullptr : tip.text.data();
        info.szText[0] = L'\0';
        *result = 0;
        return true;
    }
    return false;
}

// The tooltip asks for its text again when the entry under the pointer, or its tip, changes.
void FileListBoxes::trackTip(HWND list, int index) {
    Tip& tip = list == sources_ ? tips_[0] : tips_[1];
    const std::wstring text = tipFor(list, index);
    const bool changed = index != tip.index || text != tip.text;
    tip.index = index;
    if (!changed)
        return;
    SendMessageW(tip.tooltip, text.empty() ? TTM_POP : TTM_UPDATE, 0, 0);
}

bool FileListBoxes::inView(std::size_t index) const {
    RECT client{};
    GetClientRect(sources_, &client);
    const LRESULT top = SendMessageW(sources_, LB_GETTOPINDEX, 0, 0);
    const LRESULT rows = std::max<LRESULT>(1, client.bottom / itemHeight_);
    return static_cast<LRESULT>(index) >= top && static_cast<LRESULT>(index) < top + rows;
}

void FileListBoxes::scrollTo(std::size_t index) {
    // The list box keeps its last page full by itself.
    SendMessageW(sources_, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    scrollTogether(sources_);
}

void FileListBoxes::scrollTogether(HWND moved) {
    if (syncing_)
        return;
    HWND other = moved == sources_ ? statuses_ : sources_;
    const LRESULT top = SendMessageW(moved, LB_GETTOPINDEX, 0, 0);
    if (SendMessageW(other, LB_GETTOPINDEX, 0, 0) == top)
        return;
    syncing_ = true;
    SendMessageW(other, LB_SETTOPINDEX, top, 0);
    syncing_ = false;
}

// The status list draws its entries from the file list, and answers for their texts from it
// too: a status changes twice for every file, and a string replaced in a list box costs a
// redraw of its scroll bar each time. A subclass procedure gets the messages in the
// window's form, wide or narrow.
bool FileListBoxes::statusText(UINT message, WPARAM index, LPARAM buffer, LRESULT* result) const {
    if (message != LB_GETTEXT && message != LB_GETTEXTLEN)
        return false;
    if (index >= files_.size()) {
        *result = LB_ERR;
        return true;
    }
    const char* word = copyrun::statusWord(files_.at(index).status);
    *result = lstrlenA(word);
    if (message != LB_GETTEXT)
        return true;
    // The words are ASCII: the same characters in either form.
    if (IsWindowUnicode(statuses_)) {
        auto* text = reinterpret_cast<wchar_t*>(buffer);
        for (; *word != '\0'; ++word)
            *text++ = static_cast<wchar_t>(*word);
        *text = L'\0';
    } else {
        lstrcpyA(reinterpret_cast<char*>(buffer), word);
    }
    return true;
}

LRESULT CALLBACK FileListBoxes::listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<FileListBoxes*>(data);
    if (message == WM_TIMER && wParam == kRowTimer && list == self->statuses_) {
        self->showChangedRows();
        return 0;
    }
    LRESULT text = 0;
    if (list == self->statuses_ && self->statusText(message, wParam, lParam, &text))
        return text;
    const LRESULT result = controlhooks::passOn(list, message, wParam, lParam);
    switch (message) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX:
        self->scrollTogether(list);
        break;
    case WM_MOUSEMOVE: {
        const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, lParam);
        self->trackTip(list, HIWORD(hit) != 0 ? -1 : static_cast<int>(LOWORD(hit)));
        if (wParam & MK_LBUTTON)
            self->scrollTogether(list);
        break;
    }
    default:
        break;
    }
    return result;
}
