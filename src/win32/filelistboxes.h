// The file list shown as the window's two owner-drawn list boxes side by side: the sources in
// ListBox1 (the whole path as tooltip), the status words in ListBox2 with a bar behind
// "copy ..." and the reason of an "error" or the bytes of a copy as tooltip. The two scroll
// together; the window scrolls the entry being copied into view as the run's follow policy
// asks (core/mainform.h).
#pragma once

#include "core/filelist.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class FileListBoxes : public copyrun::FileListView {
public:
    FileListBoxes(const copyrun::FileList& files, HWND sources, HWND statuses, int itemHeight);
    ~FileListBoxes() override;
    FileListBoxes(const FileListBoxes&) = delete;
    FileListBoxes& operator=(const FileListBoxes&) = delete;

    void entriesReplaced() override;
    void entryChanged(std::size_t index) override;
    void entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) override;
    void entriesAdded(std::size_t first, std::size_t count) override;
    // The target folder as the field names it, for the tooltips of a dropped folder's files.
    void setTargetFolder(std::function<std::string()> folder) { targetFolder_ = std::move(folder); }

    // The parent's WM_DRAWITEM and WM_NOTIFY for the status list; true when handled.
    bool drawItem(const DRAWITEMSTRUCT& item);
    bool notify(const NMHDR& header, LRESULT* result);

    // Whether the entry shows in the lists; scrolls it to the lists' top (FollowPolicy).
    bool inView(std::size_t index) const;
    void scrollTo(std::size_t index);

private:
    static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR self);
    void fill();
    bool statusText(UINT message, WPARAM index, LPARAM buffer, LRESULT* result) const;
    void scrollTogether(HWND moved);
    std::wstring tipFor(HWND list, int index) const;
    void trackTip(HWND list, int index);
    void showChangedRows();

    const copyrun::FileList& files_;
    HWND sources_;
    HWND statuses_;
    struct Tip {
        HWND tooltip = nullptr;
        int index = -1; // the entry under the pointer
        std::wstring text;
    };
    Tip tips_[2]; // the sources', the statuses'

    // Status rows changed since they were last invalidated, painted together (entryChanged).
    std::vector<std::size_t> changedRows_;
    DWORD rowsShownAt_ = 0;  // GetTickCount() of the last invalidation
    bool rowsTimer_ = false; // the timer that shows the last changed rows is set

    int itemHeight_;
    bool syncing_ = false;
    std::string groupSeparator_; // the user's locale's, for byte counts
    std::function<std::string()> targetFolder_;
};
