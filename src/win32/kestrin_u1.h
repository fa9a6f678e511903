// The program's window on Windows, TForm1: standard Windows controls at the places of the
// stored layout (formlayout.h, from the same form as the Qt window), over the same core run
// as the Qt window. It shows the file list, answers the run's questions and stays alive
// while a file copies; the rules of the run and of the form live in the core (copyrun.h,
// mainform.h).
#pragma once

#include "core/copyrun.h"
#include "core/filelist.h"
#include "core/mainform.h"
#include "win32/JLabel.h"
#include "win32/accelerators.h"
#include "win32/filelistboxes.h"
#include "win32/messagepump.h"
#include "win32/tooltip.h"

#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ITaskbarList3;

// The file selection dialog's settings (where it starts: mainform::MainForm).
struct TOpenDialog {
    std::string Title;
    std::string InitialDir; // the remembered folder, without a final separator
};

class TForm1 : public copyrun::RunWindow {
public:
    explicit TForm1(std::string programFolder);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Builds the window and its controls from the stored layout, then runs FormCreate.
    // `icon`: the program's icon resource. False when the system would not make the window.
    bool create(const char* icon);
    // Shows the window and handles its events until it has closed: the exit status.
    int run(int showCommand);

    // The controls, named as the stored layout names them, in creation order.
    HWND Label2 = nullptr;         // "&Targetpath", focuses the folder field
    HWND Label1 = nullptr;         // the credit text
    TJLabel JLabel1;               // the mail link
    TJLabel JLabel2;               // the web link
    HWND ListBox1 = nullptr;       // the source files
    HWND Button1 = nullptr;        // "&Select Files"
    HWND Button2 = nullptr;        // "&Copy Files"
    HWND DirectoryEdit1 = nullptr; // the target folder
    HWND Button3 = nullptr;        // "Cle&ar Files"
    HWND Button4 = nullptr;        // "&Exit", "&Stop" during a run
    HWND CheckBox1 = nullptr;      // "&Overwrite Files (dont ask)"
    HWND ListBox2 = nullptr;       // the status words
    HWND CheckBox2 = nullptr;      // "&repeat until all done"
    // Select Files, Add Folder, Clear List, Verify after copy, Exit on the list
    HMENU PopupMenu1 = nullptr;
    TOpenDialog OpenDialog1;

    void Button1Click();
    void AddFolder1Click();
    void Button4Click();
    void Button3Click();
    void Button2Click();
    void FormCreate();
    void FormClose();
    void JLabel1Click();
    void JLabel2Click();

    // What the run needs of the window.
    copyrun::RunOptions runOptions() override;
    copyrun::TargetFolder targetFolder() override;
    void showMessage(const std::string& text, const std::string& caption) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    copyrun::OverwriteAnswer askOverwrite(const std::string& text,
                                          const overwritedetail::Facts& files,
                                          const std::string& caption) override;
    void handlePendingEvents() override;
    void followEntry(std::size_t index) override;
    void showRunState(copyrun::RunState state) override;
    void closeWindow() override;
    void wakeFromCopy() override;
    void keepAliveUntil(const std::function<bool()>& ended,
                        const std::function<void()>& showProgress) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK dropTargetProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR self);
    static LRESULT CALLBACK stopExitProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool createControls();
    int scaled(int pixels) const;
    bool preTranslate(const MSG& message);
    void moveFocus(bool backwards);
    void command(HWND control, int code);
    void showPopupMenu(LPARAM where);
    void browseForFolder();
    void dropFiles(HDROP drop);
    void dropFolder(HDROP drop);
    void useSelectedFiles(const std::vector<std::wstring>& files);
    void addDropped(const std::vector<std::wstring>& paths);
    void showTaskbarProgress(std::size_t index);
    std::wstring fieldText() const;
    // Whether the box of a row of mainform::kTickBoxes is ticked now.
    std::function<bool(std::size_t row)> boxTicked() const;

    mainform::MainForm form_;
    copyrun::FileList& files_ = form_.files();
    std::wstring folderInitialDir_; // where the folder browser starts while the field is empty
    MessagePump pump_;
    ClassicAccelerators accelerators_;
    std::unique_ptr<FileListBoxes> lists_;
    std::vector<HWND> tabOrder_;
    HWND window_ = nullptr;
    HWND browseButton_ = nullptr;
    std::vector<HWND> tickBoxes_; // the boxes of mainform::kTickBoxes, row by row
    HWND lastFocus_ = nullptr;
    HFONT windowFont_ = nullptr;
    HFONT footFont_ = nullptr;
    int dpi_ = 96;
    // The places' scale: the window font's text height against the layout's 13 pixels; 13
    // at 96 dots per inch, where the places are the layout's own.
    int scale_ = 13;
    bool busy_ = false;
    copyrun::RunState shownState_ = copyrun::RunState::Idle;
    ITaskbarList3* taskbar_ = nullptr;
    DWORD taskbarShown_ = 0;   // when the taskbar's progress was last set (GetTickCount)
    ShownTooltip stopExitTip_; // Button4's tooltip while it is held down
    // What Button4 showed when it was pressed (by the pointer or the space key), until the
    // press ends: the click acts as that.
    std::optional<copyrun::RunState> pressedAs_;
    bool pressing_ = false; // Button4 is held down by the user: the run leaves its look alone
};
