// The batch copy run: passes over the file list, each file copied into the target folder
// with its status word beside it, the overwrite question, the copied files taken off the
// list, repeat and stop. Every window runs this same code; a window only shows the list,
// answers the few questions below and stays alive while a file copies.
#pragma once

#include "core/filelist.h"
#include "core/keepalivecopier.h"
#include "core/stallwatch.h"

#include <cstddef>
#include <string>

namespace copyrun {

// The texts the run shows.
extern const char* const kCaption;        // "Kestrin V 0.01c"
extern const char* const kCaptionCopying; // "Kestrin V 0.01c (copying)"
extern const char* const kExitCaption;    // "&Exit"
extern const char* const kStopCaption;    // "&Stop"
extern const char* const kAppTitle;       // "Kestrin": the caption of the run's message

enum class RunState {
    Idle,     // no run: the button reads "&Exit"
    Running,  // a run: "&Stop", the title says "(copying)"
    Stopping, // a stop was requested; the run ends after this pass (the button held down)
    Closing,  // the window was asked to close while a file is rewritten in place, which
              // cannot stop midway: the window closes once this file is copied
};

// The answer to the overwrite question.
struct OverwriteAnswer {
    bool yes = false;
    // "Apply to all remaining files of this run" was ticked: Yes acts as if the overwrite
    // box were ticked for the rest of the run, No declines every further existing target.
    bool forAllRemaining = false;
};
extern const char* const kApplyToAllText; // "Apply to all remaining files of this run"

// The Stop button's tooltip while it is shown held down: the run ends after this pass
// (Stopping), or the window closes after this file (Closing).
extern const char* const kStoppingTip; // "Stop requested: the run ends after the files ..."
extern const char* const kClosingTip;  // "Closing: the window closes when the file ..."
// The same once the file rewritten in place has made no progress for kStallSeconds: a second
// close ends the program at once, and the file keeps what was written.
extern const char* const kStalledStoppingTip;
extern const char* const kStalledClosingTip;
constexpr int kStallSeconds = 10;

// The target folder as the run reads it, anew for every file.
struct TargetFolder {
    std::string path;  // the folder's bytes; empty exactly when the field is empty
    bool exact = true; // false: the field's text can only approximate the folder's name
};

// What the run needs of a window. Any of these calls may run the window's own handlers,
// which may change the file list: the run finds its entry again after each of them.
class RunWindow : public CopyWait {
public:
    virtual bool overwriteWithoutAsking() = 0; // "Overwrite Files (dont ask)" ticked
    virtual bool repeatUntilAllDone() = 0;     // "repeat until all done" ticked
    virtual TargetFolder targetFolder() = 0;
    // A modal box with one OK button.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
    // The Yes/No question; true for Yes.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
    // The overwrite question: the Yes/No question with an unticked check box of the text
    // kApplyToAllText (Qt: QMessageBox::setCheckBox; Windows: a task dialog's verification
    // check box). The default asks askYesNo and leaves the box unticked.
    virtual OverwriteAnswer askOverwrite(const std::string& text, const std::string& caption);
    // Handles every event already waiting and returns as soon as none is left. Called
    // between files, mostly just after the next file's copy has begun on the copy's thread.
    virtual void handlePendingEvents() = 0;
    // The entry at `index` is being copied: keep it in view while the user follows along.
    virtual void followEntry(std::size_t index) = 0;
    // Captions, the busy pointer and the Stop button held down, for each state.
    virtual void showRunState(RunState state) = 0;
    // The window's close sequence, once a run that was asked to close has ended.
    virtual void closeWindow() = 0;
};

class CopyRun {
public:
    CopyRun(FileList& files, RunWindow& window);

    // "Copy Files": the whole run, returning when it has ended. Does nothing inside a run.
    void copyFiles();
    // "Stop"/"Exit", acting as what the button showed when it was pressed (`shown`; the
    // present state when it is left out): a click that began on "Stop" never closes the
    // window, though the run may have ended by the time it is released. "Exit" closes
    // through the window's close sequence.
    void stopOrExit();
    void stopOrExit(RunState shown);
    // The desktop asks the window to close. True: close now; a new file being written is
    // abandoned (never named) and the run ends by itself without closing the window again.
    // False: the run ends before its next file (or, when a file is rewritten in place, once
    // it is complete: RunState::Closing) and then closes the window.
    bool mayCloseNow();

    // "Select Files" confirmed, or files dropped: they replace the list, each "waiting".
    void useSelectedFiles(std::vector<Entry> files);
    // "Clear Files".
    void clearFiles();

    RunState state() const { return state_; }
    // The file being rewritten in place has made no progress for kStallSeconds.
    bool rewriteStalled() const { return rewriteStall_.stalled(); }
    // The pause before the next pass once `failedPasses` passes in a row copied nothing.
    static int backOffMs(int failedPasses);
    bool inRun() const { return inRun_; }
    // True from the start of a run until a stop is requested or the run ends.
    const bool& FRunning = running_;

private:
    void runPasses();
    // Copies one entry; true when it was copied.
    bool copyEntry(FileList::EntryId id, std::size_t index, KeepAliveCopier& copier);
    // One attempt of that into `folder`; `*beginAgain` when the window's folder changed as the
    // copy began, which dropped it.
    bool copyEntryTo(const TargetFolder& folder, FileList::EntryId id, std::size_t& index,
                     KeepAliveCopier& copier, bool* beginAgain);
    bool askOverwrite(const std::string& question);
    void pauseBeforeNextPass(int milliseconds);
    void showDoneLater();
    bool ending() const { return !running_ || closeRequested_; }
    void setState(RunState state);

    FileList& files_;
    RunWindow& window_;
    RunState state_ = RunState::Idle;
    bool running_ = false;
    bool inRun_ = false;
    bool closeRequested_ = false;
    bool closedByWindow_ = false; // the window closed itself at the request; no closeWindow
    bool overwriteAll_ = false;   // "Yes" for all remaining files of this run
    bool declineAll_ = false;     // "No" for all remaining files of this run
    bool pausing_ = false;
    KeepAliveCopier* copier_ = nullptr; // the run's copier, while a run goes on
    bool newTargetCopy_ = false; // the copier's job writes a new file, which may be abandoned
    bool eventsHandledDuringCopy_ = false; // the window's events were handled since the last file
    StallWatch rewriteStall_{std::chrono::seconds(kStallSeconds)}; // the in-place rewrite's
    // The entry copied last, whose "done" is shown while the next file copies.
    FileList::EntryId doneLater_ = 0;
    std::size_t doneLaterIndex_ = 0;
};

} // namespace copyrun
