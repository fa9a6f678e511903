// The main window's rules, free of any toolkit: the file list and its run, the remembered
// folders and where each dialog starts, taking a selection, the close sequence, which entry
// stays in view during a run, and the tooltip texts. Each window tells the form what
// happened and shows what it answers; what the two windows show alike is decided here once.
#pragma once

#include "core/copyrun.h"
#include "core/filelist.h"
#include "core/folderwalk.h"
#include "core/rememberedfolders.h"
#include "core/runoptions.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace mainform {

// The addresses the window's two links open; the layout's tooltips show the same texts.
extern const char* const kMailAddress; // "mailto:kestrin@example.org"
extern const char* const kWebAddress;  // "http://kestrin.example.org"

// The status list's tooltip of an entry: why its last copy failed, else the bytes of the
// copy under way ("1,024 of 4,096 bytes"), else its status word. The file list's tooltip is
// the entry's whole path.
std::string statusTip(const copyrun::Entry& entry, const std::string& groupSeparator);
// The status list's tooltip of the entry at `index`: the list's note for its first entry
// (every entry failed for the same reason), else statusTip().
std::string statusTipAt(const copyrun::FileList& files, std::size_t index,
                        const std::string& groupSeparator);

// The file list's tooltip of an entry from a dropped folder: where it goes, the target folder
// `folder` (as the field names it) and its path below it; for any other entry its source
// path, whose folder the list may have to cut.
std::string sourceTip(const copyrun::Entry& entry, const std::string& folder);

// The Stop button's tooltip in a run state: what the button held down means, or nullptr
// when the state does not hold it down. `rewriteStalled`: the file rewritten in place has
// made no progress for a while (a second close then ends the program).
const char* heldStopTip(copyrun::RunState state, bool rewriteStalled);
// The same with the list's note on a line of its own (every entry failed for the same
// reason); empty when the state does not hold the button down.
std::string heldStopText(copyrun::RunState state, bool rewriteStalled, const std::string& note);

// How a window shows the run's state, decided once for both windows. `shown` is the state
// the window showed before; `closing` is MainForm::closing().
struct RunStateLook {
    std::string title;    // the window's caption
    std::string stopText; // the Exit/Stop button's caption
    // The Stop button's tooltip while it is held down (heldStopText); empty: not held.
    std::string heldTip;
    bool busyPointer = false;  // the pointer over the window tells that a run is under way
    bool startsFollow = false; // a run begins: the list follows its copy anew (FollowPolicy)
    // The run ended in a window that stays: ask for the user's attention if the window is
    // not in front (a flashing taskbar entry).
    bool asksAttention = false;

    bool held() const { return !heldTip.empty(); }
};
RunStateLook runStateLook(copyrun::RunState state, copyrun::RunState shown, bool rewriteStalled,
                          const std::string& note, bool closing);

// Where a folder dialog starts: the folder the field names, else `initialDir`; where that
// does not exist, the nearest folder above it that does; `root` when there is none, or when
// the text is not a path from a root. `isFolder` asks the file system.
std::string folderDialogStart(const std::string& fieldText, const std::string& initialDir,
                              const std::function<bool(const std::string&)>& isFolder,
                              const std::string& root);

// Which entry stays in view during a run: the one being copied, from the run's first entry
// on, scrolled to the top of the list, so that the files still to come show below it. Once the user
// scrolls it out of view the list stays where the user put it, until the entry being copied is in
// view again. The list looks at most every kInterval, so that a run over many small files does not
// scroll for each of them.
class FollowPolicy : public copyrun::FileListView {
public:
    static constexpr std::chrono::milliseconds kInterval{50};
    using InView = std::function<bool(std::size_t index)>;

    void startRun();
    // The copy is at `index` at the time `now`; `inView` tells whether an entry shows. True
    // when the list must scroll `index` into view.
    bool follow(std::size_t index, std::chrono::milliseconds now, const InView& inView);

private:
    void entriesReplaced() override;
    void entryChanged(std::size_t) override {}
    void entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) override;

    std::size_t followed_ = copyrun::FileList::npos;
    bool following_ = true;
    std::chrono::milliseconds lastLook_{0};
};

class MainForm {
public:
    // `programFolder`: where Kestrin.ini is looked for first (rememberedfolders).
    MainForm(std::string programFolder, copyrun::RunWindow& window);
    ~MainForm();
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    copyrun::FileList& files() { return files_; }
    copyrun::CopyRun& run() { return run_; }
    FollowPolicy& follow() { return follow_; }

    // The remembered folders, read as the window is made.
    const rememberedfolders::Folders& loadFolders();
    // The folder field now shows the loaded target folder as `fieldText` (in whatever form
    // the window compares its texts, the same every time).
    void targetShownAs(std::string fieldText);

    // The folder the field names. A field that still shows the loaded folder unchanged names
    // it by its exact bytes: the window's text cannot carry every byte string, and the
    // folder must not become another one by being shown. Any other text is `pathOf(text,
    // &lasting)`; its answer is kept for the same text while `lasting` (a folder that does
    // not exist yet may exist by the next question). A path that equals the loaded bytes is
    // exact whatever the text was.
    using PathOf = std::function<copyrun::TargetFolder(bool* lasting)>;
    copyrun::TargetFolder targetFolder(const std::string& fieldText, const PathOf& pathOf);

    // A confirmed selection, from the file dialog or dropped: it replaces the list. False,
    // and nothing changes, when it holds no file. The first file is remembered for the next
    // start only when its name is exact: a stand-in would name another folder later.
    bool takeSelection(std::vector<copyrun::Entry> files);
    // Files and folders dropped on the list, or a folder chosen with "Add Folder...": each
    // file, and every file below each folder (folderwalk.h), goes to the end of the list
    // unless it is in it already, during a run too. A large folder fills the list in steps:
    // true when fillStep() has more to add. The first exact path is remembered as a
    // selection is, so that a folder's parent becomes the remembered source folder.
    bool addDropped(std::vector<copyrun::Entry> paths);
    // Adds the next part of what was dropped; true while more remains. The window calls it
    // again from its event loop, so that it answers the user between the parts.
    bool fillStep();
    bool filling() const { return !toFill_.empty(); }
    // "Clear Files": the list is emptied, and what a drop still had to add is dropped too.
    void clearFiles();
    // Where the file dialog starts: the remembered source folder at first, then the folder
    // of the last selection, as the desktop's dialogs remember their last folder.
    std::string fileDialogStart() const;
    // The remembered source folder as the dialog keeps it (without a final separator).
    std::string fileDialogInitialDir() const;

    // The desktop, or Exit, asks the window to close. The folders are stored at the first
    // request only (`storeFolders`, the window's FormClose); then the run decides. True:
    // close now. False: the run ends first and then asks again through closeWindow.
    bool closeRequested(const std::function<void()>& storeFolders);
    // The window was let go: its run's end must not ask for the user's attention.
    bool closing() const { return closing_; }
    // The folders to store: the target as targetFolder names it, the last exact selection;
    // and the check boxes as they are at the close.
    bool storeFolders(const copyrun::TargetFolder& target,
                      const rememberedfolders::CheckBoxes& checkBoxes,
                      std::string* errorText) const;

    // The window's check boxes, and the pop-up menu's "Verify after copy", as they are now.
    struct Ticks {
        bool overwrite = false; // "Overwrite Files (dont ask)"
        bool repeat = false;    // "repeat until all done"
        bool verify = false;    // "Verify after copy"
    };
    // The run's options from the window's check boxes, asked anew for every file.
    static copyrun::RunOptions runOptions(const Ticks& ticks);
    // The pop-up menu's "Verify after copy": loaded with the folders, read by the run as each
    // copy begins; the window stores it with its check boxes.
    bool verifyAfterCopy() const { return verifyAfterCopy_; }
    void setVerifyAfterCopy(bool verify);

private:
    copyrun::FileList files_;
    copyrun::CopyRun run_;
    FollowPolicy follow_;
    rememberedfolders::RememberedFolders remembered_;
    std::string shownTarget_; // the field's text that shows the loaded target folder
    bool targetShown_ = false;
    std::string typedText_; // another text of the field, and the folder it names
    copyrun::TargetFolder typedFolder_;
    bool typedKept_ = false;
    std::string lastSelected_; // the first file of the last selection with an exact name
    bool verifyAfterCopy_ = false;
    // What drops still have to add, in their order: a file, or a folder being walked.
    struct ToFill {
        copyrun::Entry file;
        std::unique_ptr<folderwalk::FolderWalk> walk;
    };
    std::deque<ToFill> toFill_;
    bool stored_ = false; // the folders were stored for this close
    bool closing_ = false;
};

// A check box of the window, by its name in the layout (kestrin_u1.ui), with where the run
// reads it and where Kestrin.ini keeps it. Both windows set their boxes from the remembered
// ones, read them for the run and store them at the close through this table alone, so that
// a new box is a control of the layout and a row here.
struct TickBox {
    const char* control;
    bool MainForm::Ticks::*tick;
    bool rememberedfolders::CheckBoxes::*remembered;
};
inline constexpr TickBox kTickBoxes[] = {
    {"CheckBox1", &MainForm::Ticks::overwrite, &rememberedfolders::CheckBoxes::overwriteFiles},
    {"CheckBox2", &MainForm::Ticks::repeat, &rememberedfolders::CheckBoxes::repeatUntilAllDone},
};

// What the window's boxes show, `ticked(row)` for each row of kTickBoxes, with the pop-up
// menu's "Verify after copy": for the run, and to store at the close.
MainForm::Ticks ticksOf(const std::function<bool(std::size_t row)>& ticked, bool verify);
rememberedfolders::CheckBoxes checkBoxesOf(const std::function<bool(std::size_t row)>& ticked,
                                           bool verify);

} // namespace mainform
