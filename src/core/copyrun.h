// The batch copy run: passes over the file list, each file copied into the target folder
// with its status word beside it, the overwrite question, the copied files taken off the
// list, repeat and stop. Every window runs this same code; a window only shows the list,
// answers the few questions below and stays alive while a file copies.
#pragma once

#include "core/filelist.h"
#include "core/keepalivecopier.h"
#include "core/overwritedetail.h"
#include "core/runoptions.h"
#include "core/stallwatch.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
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
extern const char* const kApplyToAllText; // "&Apply to all remaining files of this run"

// The Stop button's tooltip while it is shown held down: the run ends after this pass
// (Stopping), or the window closes after this file (Closing).
extern const char* const kStoppingTip; // "Stop requested: the run ends after this pass. ..."
extern const char* const kClosingTip;  // "Closing: the window closes when the file ..."
// The same once the file rewritten in place has made no progress for kStallSeconds: a second
// close ends the program at once, and the file keeps what was written.
constexpr int kStallSeconds = 10;
extern const std::string kStalledStoppingTip;
extern const std::string kStalledClosingTip;

// The target folder as the run reads it, anew for every file.
struct TargetFolder {
    std::string path;  // the folder's bytes; empty exactly when the field is empty
    bool exact = true; // false: the field's text can only approximate the folder's name
};

// What the run needs of a window. Any of these calls may run the window's own handlers,
// which may change the file list: the run finds its entry again after each of them.
class RunWindow : public CopyWait {
public:
    // The check boxes as they are now; asked anew for every file and after every pass.
    virtual RunOptions runOptions() = 0;
    virtual TargetFolder targetFolder() = 0;
    // A modal box with one OK button.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
    // The Yes/No question; true for Yes.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
    // The overwrite question: the Yes/No question with an unticked check box of the text
    // kApplyToAllText (Qt: QMessageBox::setCheckBox; Windows: a task dialog's verification
    // check box). The default asks askYesNo and leaves the box unticked.
    // `files` tells the existing file and the new one apart; the window writes it under the
    // question's text in its user's locale.
    virtual OverwriteAnswer askOverwrite(const std::string& text,
                                         const overwritedetail::Facts& files,
                                         const std::string& caption);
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

// What a file's copy that broke off keeps for the next attempt (platform/keptcopy.h).
using KeptCopies = std::map<FileList::EntryId, std::unique_ptr<platform::KeptCopy>>;

// How many new files a run copies at once, ahead of the one it shows.
constexpr int kCopiesAhead = 8;

struct Attempt;  // one try at copying one entry into one target folder (filejob.h)
class EntryCopy; // that attempt's copy (copyahead.h)
struct FileJob;

class CopyRun : private FileListView {
public:
    // `copiesAhead`: at most that many new files are copied at once (1: one file at a time).
    CopyRun(FileList& files, RunWindow& window, int copiesAhead = kCopiesAhead);
    ~CopyRun() override;
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    // "Copy Files": the whole run, returning when it has ended. Does nothing inside a run.
    void copyFiles();
    // "Stop"/"Exit", acting as what the button showed when it was pressed (`shown`; the
    // present state when it is left out): a click that began on "Stop" never closes the
    // window, though the run may have ended by the time it is released. "Exit" closes
    // through the window's close sequence.
    // A second press while Stopping, during a new file's copy, stops that copy at once; what
    // arrived is kept for a later run. A file rewritten in place is finished first.
    void stopOrExit();
    void stopOrExit(RunState shown);
    // The desktop asks the window to close. True: close now; a new file being written is
    // abandoned (never named) and the run ends by itself without closing the window again.
    // False: the run ends before its next file (or, when a file is rewritten in place, once
    // it is complete: RunState::Closing) and then closes the window.
    bool mayCloseNow();

    // "Select Files" confirmed: the files replace the list, each "waiting".
    void useSelectedFiles(std::vector<Entry> files);
    // Files dropped (or a folder's files): they go to the end of the list, each "waiting",
    // those already in it left out; during a run this pass copies them too. Returns how many
    // were added.
    std::size_t addFiles(std::vector<Entry> files) { return files_.append(std::move(files)); }
    // "Clear Files".
    void clearFiles();

    // New files are copied ahead on a few threads, and on more once copies have made the run
    // wait (on a share, say): where files copy in microseconds, many threads would only queue
    // up for the target folder. On all of them from the start instead, for the tests and the
    // benchmarks.
    void copyAheadFromTheStart() { aheadFromStart_ = true; }

    RunState state() const { return shown_; }
    // The file being rewritten in place has made no progress for kStallSeconds.
    bool rewriteStalled() const { return rewriteStall_.stalled(); }
    // The pause before the next pass once `failedPasses` passes in a row copied nothing.
    static int backOffMs(int failedPasses);
    bool inRun() const { return phase_ != Phase::Idle; }
    // True from the start of a run until a stop is requested or the run ends.
    const bool& FRunning = running_;

private:
    // Where a run stands. Only setPhase() changes it.
    enum class Phase {
        Idle,           // no run
        Running,        // passes go on while files remain and repeat asks for them
        Stopping,       // Stop was pressed: the run ends after this pass
        CloseRequested, // the window asked to close: the run ends before its next file (or
                        // once a file rewritten in place is complete), then closes the window
        ClosedByWindow, // the window closed at once at its request (a new file was dropped):
                        // the run ends by itself and does not close the window again
    };
    // What one run holds from its start to its end.
    struct RunScope;
    // Pending: confirmed and left to name its file while the run goes on; its outcome is
    // shown, in list order, by settle().
    enum class AttemptEnd { Copied, NotCopied, BeginAgain, Pending };

    void setPhase(Phase phase);
    void makeDoneDurable();
    bool ending() const { return phase_ != Phase::Running; }
    bool closeRequested() const {
        return phase_ == Phase::CloseRequested || phase_ == Phase::ClosedByWindow;
    }
    void showState(RunState state);

    void runPasses();
    // One pass over the list; true when a file was copied.
    bool runPass();
    // Copies one entry.
    void copyEntry(FileList::EntryId id, std::size_t index);
    // The steps of one attempt.
    AttemptEnd attemptCopy(Attempt& attempt);
    bool locate(Attempt& attempt) const;
    // The entry went before its copy began.
    AttemptEnd goneBeforeCopy();
    void beginCopiesAhead(std::size_t index);
    // The copy begun ahead for the entry, or else one of its own, once the entries before it
    // are settled. False: the entry went meanwhile.
    bool takeCopy(Attempt& attempt, EntryCopy& copy);
    // The copy's target was found not to exist: the run may go on while it names its file.
    bool targetKnownNew(const Attempt& attempt) const;
    AttemptEnd leaveToName(Attempt& attempt, EntryCopy copy);
    // Which of the copies left to name their files have their outcomes shown now.
    enum class Settle {
        All,        // every one, each awaited
        Ended,      // those that have ended, in list order, without waiting
        ToMakeRoom, // the first ones, until one more copy may be left to name
    };
    void settle(Settle which);
    AttemptEnd failBeforeCopy(Attempt& attempt, std::string reason);
    // The target exists: the question, then the rewrite in place.
    AttemptEnd rewriteExisting(Attempt& attempt);
    void beginCopy(Attempt& attempt, EntryCopy& copy);
    std::shared_ptr<FileJob> ownJob(Attempt& attempt);
    void showCopyUnderWay(Attempt& attempt);
    KeepAliveCopier::Outcome awaitCopy(Attempt& attempt, EntryCopy& copy);
    bool mayOverwrite(Attempt& attempt);
    // A second Stop or a close request has come: no rewrite in place may begin.
    bool rewriteRefused() const;
    AttemptEnd leaveUnchanged(Attempt& attempt);
    // A copy stopped by a second Stop did not answer: it was left to its thread.
    void tellUnanswered(Attempt& attempt);
    // After a pass: the list's note when every entry left failed for the same reason.
    void noteACommonFailure();
    // The held Stop button's tooltip shows the list's note: shown again when it changes.
    void showHeldTip();
    // Keeps the entry at `index` in view, or the first entry while the list has a note.
    void follow(std::size_t index);
    KeepAliveCopier::Outcome overwriteInPlace(Attempt& attempt);
    AttemptEnd recordOutcome(Attempt& attempt, const KeepAliveCopier::Outcome& outcome);
    // The target's disk is full: no more copies at once in this run.
    void copyOneAtATime(const Attempt& attempt);
    static std::string roomNote(const Attempt& attempt);
    static std::string reasonOf(const Attempt& attempt, const KeepAliveCopier::Outcome& outcome);
    // The attempt's copy began anew because the source changed since what was kept.
    static bool begunAnew(const Attempt& attempt);
    void tellFailedRewrite(const Attempt& attempt, const KeepAliveCopier::Outcome& outcome);
    KeepAliveCopier::ProgressView progressView(Attempt& attempt);

    // What is kept goes with its entry: the list replaced, cleared or swept.
    void entriesReplaced() override;
    void entryChanged(std::size_t) override {}
    void entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) override;

    bool askOverwrite(FileList::EntryId id, const std::string& question,
                      const overwritedetail::Facts& files);
    void pauseBeforeNextPass(int milliseconds);
    // Shows the "done" of the file before, put off until this one is under way.
    void showPreviousDone();

    FileList& files_;
    RunWindow& window_;
    const int copiesAhead_;
    bool aheadFromStart_ = false;
    Phase phase_ = Phase::Idle;
    bool running_ = false; // phase_ == Running, for FRunning
    RunState shown_ = RunState::Idle;
    RunScope* scope_ = nullptr; // while a run goes on
    KeptCopies kept_;           // by entry, for as long as the entry stays
    StallWatch rewriteStall_{std::chrono::seconds(kStallSeconds)}; // the rewrite in place's
};

} // namespace copyrun
