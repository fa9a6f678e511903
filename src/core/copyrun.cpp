#include "core/copyrun.h"

#include "core/doKestrinUnit.h"
#include "core/failureside.h"
#include "core/pathnames.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace copyrun {

const char* const kCaption = "Kestrin V 0.01c";
const char* const kCaptionCopying = "Kestrin V 0.01c (copying)";
const char* const kExitCaption = "&Exit";
const char* const kStopCaption = "&Stop";
const char* const kAppTitle = "Kestrin";
const char* const kApplyToAllText = "Apply to all remaining files of this run";
const char* const kStoppingTip = "Stop requested: the run ends after the files of this pass";
const char* const kClosingTip = "Closing: the window closes when the file being copied is complete";
const char* const kStalledStoppingTip =
    "Stop requested: the file being copied has made no progress for 10 seconds. Close the "
    "window twice to end the program now; the file keeps what was written so far";
const char* const kStalledClosingTip =
    "Closing: the file being copied has made no progress for 10 seconds. Close again to end "
    "the program now; the file keeps what was written so far";

namespace {

const char* const kNoFolderMessage = "Please select Targetpath ...";
const char* const kQuestionCaption = "Confirm";

// Why an entry shows "error" when no copy was tried.
const char* const kNoTargetFolder = "No target folder: the folder field is empty";
const char* const kInexactName =
    "The name holds characters that cannot be given to the file system exactly";

// A repeated run that copies nothing waits before its next pass: from a quarter of a second,
// doubling up to four seconds. A file that becomes available is still copied within seconds,
// and a folder that is mistyped costs a few system calls a second instead of a whole core.
constexpr int kFirstBackOffMs = 250;
constexpr int kLongestBackOffMs = 4000;

// A file's paths and what its jobs found out on the copy's thread. Held by the jobs
// themselves: an abandoned job may outlive the run's frame.
struct FileJob {
    std::string source;
    std::string target;
    bool existing = false;
    std::string reason; // with its side, when the copy failed
};

} // namespace

OverwriteAnswer RunWindow::askOverwrite(const std::string& text, const std::string& caption) {
    OverwriteAnswer answer;
    answer.yes = askYesNo(text, caption);
    return answer;
}

CopyRun::CopyRun(FileList& files, RunWindow& window) : files_(files), window_(window) {}

int CopyRun::backOffMs(int failedPasses) {
    int pause = kFirstBackOffMs;
    for (int i = 1; i < failedPasses && pause < kLongestBackOffMs; ++i)
        pause *= 2;
    return std::min(pause, kLongestBackOffMs);
}

void CopyRun::useSelectedFiles(std::vector<Entry> files) {
    for (Entry& entry : files) {
        entry.status = Status::Waiting;
        entry.reason.clear();
        entry.showsProgress = false;
    }
    files_.assign(std::move(files));
}

void CopyRun::clearFiles() {
    files_.clear();
}

void CopyRun::copyFiles() {
    if (inRun_)
        return; // a run never starts another inside its own event handling
    if (window_.targetFolder().path.empty()) {
        window_.showMessage(kNoFolderMessage, kAppTitle);
        return;
    }
    inRun_ = true;
    running_ = true;
    overwriteAll_ = false;
    declineAll_ = false;
    eventsHandledDuringCopy_ = false;
    setState(RunState::Running);

    runPasses();

    running_ = false;
    inRun_ = false;
    setState(RunState::Idle);
    if (closeRequested_) {
        closeRequested_ = false;
        if (!std::exchange(closedByWindow_, false))
            window_.closeWindow();
    }
}

void CopyRun::stopOrExit() {
    stopOrExit(state_);
}

void CopyRun::stopOrExit(RunState shown) {
    if (shown == RunState::Idle) {
        window_.closeWindow();
        return;
    }
    // A press on "Stop" that is released after the run's end does nothing more.
    if (!inRun_ || closeRequested_)
        return;
    if (running_) {
        running_ = false;
        setState(RunState::Stopping);
        if (pausing_)
            window_.wakeFromCopy(); // the pause ends at once
        return;
    }
    // Stopping already; a second press shows the same again (the button stays down).
    window_.showRunState(RunState::Stopping);
}

bool CopyRun::mayCloseNow() {
    if (!inRun_)
        return true;
    // The run ends before its next file and then closes the window.
    closeRequested_ = true;
    running_ = false;
    if (copier_ && copier_->busy()) {
        if (newTargetCopy_) {
            // Written where no one sees it: dropped, and the window goes at once.
            copier_->abandon();
            closedByWindow_ = true;
            return true;
        }
        // A second close while a rewrite in place has stalled: the user has been told that
        // the file keeps what was written, and no wait would help.
        if (state_ == RunState::Closing && rewriteStall_.stalled()) {
            copier_->abandon();
            closedByWindow_ = true;
            return true;
        }
        // Stopped midway, a file rewritten in place would hold part new and part old content.
        setState(RunState::Closing);
        return false;
    }
    if (pausing_)
        window_.wakeFromCopy();
    return false;
}

void CopyRun::setState(RunState state) {
    state_ = state;
    window_.showRunState(state);
}

void CopyRun::runPasses() {
    KeepAliveCopier copier(window_);
    copier_ = &copier;
    int failedPasses = 0;
    while (!files_.empty()) {
        const std::size_t n = files_.size();
        bool anyCopied = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!std::exchange(eventsHandledDuringCopy_, false))
                window_.handlePendingEvents();
            // The list may have been cleared or replaced meanwhile; the pass never reaches
            // past its end, and a close request ends it before the next file.
            if (closeRequested_ || i >= files_.size())
                break;
            anyCopied |= copyEntry(files_.idAt(i), i, copier);
        }
        showDoneLater();

        bool onlyDeclined = true;
        for (std::size_t i = 0; i < files_.size() && onlyDeclined; ++i) {
            const Status status = files_.at(i).status;
            onlyDeclined = status == Status::Done || status == Status::Exists;
        }
        files_.removeDone();

        if (!window_.repeatUntilAllDone() || ending())
            break;
        // Asking the same questions again and again would leave no moment to press Stop.
        // With the overwrite box ticked meanwhile, the next pass asks nothing and overwrites.
        if (onlyDeclined && !window_.overwriteWithoutAsking() && !overwriteAll_)
            break;
        failedPasses = anyCopied ? 0 : failedPasses + 1;
        if (failedPasses > 0 && !files_.empty()) {
            pauseBeforeNextPass(backOffMs(failedPasses));
            if (ending())
                break;
        }
    }
    copier_ = nullptr;
}

// A file's "done" waits for the next file's copy to be under way: shown in its shadow, it
// costs a run of small files no time. Nothing between the two can see the difference: the
// window's events come after it.
void CopyRun::showDoneLater() {
    if (doneLater_ == 0)
        return;
    const std::size_t index = files_.find(std::exchange(doneLater_, 0), doneLaterIndex_);
    if (index != FileList::npos)
        files_.setStatus(index, Status::Done);
}

// The window stays alive and takes every input meanwhile; Stop and a close end the pause at
// once (they wake the wait).
void CopyRun::pauseBeforeNextPass(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    pausing_ = true;
    window_.waitForCopy([&] { return ending() || Clock::now() >= end; }, [] {});
    pausing_ = false;
}

bool CopyRun::askOverwrite(const std::string& question) {
    if (declineAll_)
        return false;
    const OverwriteAnswer answer = window_.askOverwrite(question, kQuestionCaption);
    if (answer.forAllRemaining)
        (answer.yes ? overwriteAll_ : declineAll_) = true;
    return answer.yes;
}

// Every call into the window may change the list (a drop, a dialog, a message sent to the
// window), so after each one the entry is looked up again by its identity; once it has gone,
// nothing more is shown for it, and a copy not yet begun is not begun.
bool CopyRun::copyEntry(FileList::EntryId id, std::size_t index, KeepAliveCopier& copier) {
    for (;;) {
        bool beginAgain = false;
        const bool copied = copyEntryTo(window_.targetFolder(), id, index, copier, &beginAgain);
        if (!beginAgain)
            return copied;
    }
}

bool CopyRun::copyEntryTo(const TargetFolder& folder, FileList::EntryId id, std::size_t& index,
                          KeepAliveCopier& copier, bool* beginAgain) {
    const auto stillThere = [&] {
        index = files_.find(id, index);
        return index != FileList::npos;
    };
    if (!stillThere()) {
        showDoneLater();
        return false;
    }
    const Entry& entry = files_.at(index);
    // Never copy into the root because the field was emptied during the run, nor to or from
    // a file whose name the window's text can only approximate.
    const auto fail = [&](std::string reason) {
        showDoneLater();
        files_.setFailed(index, std::move(reason));
        window_.followEntry(index);
        return false;
    };
    if (folder.path.empty())
        return fail(kNoTargetFolder);
    if (!entry.exact || !folder.exact)
        return fail((entry.exact ? failureside::kTargetFolder : failureside::kSource) +
                    std::string(kInexactName));
    const auto job = std::make_shared<FileJob>();
    job->source = entry.source;
    const std::string fileName = pathnames::fileNameOf(job->source);
    job->target = pathnames::targetPathFor(folder.path, fileName);

    const KeepAliveCopier::ProgressView showProgress = [&](std::int64_t copied,
                                                           std::int64_t total) {
        if (!stillThere())
            return;
        files_.setProgress(index, copied, total);
        window_.followEntry(index);
    };
    // The existence test goes to the copy's thread with the copy: on a stalled share it can
    // block as long as a read.
    newTargetCopy_ = true;
    copier.start([job](const CopyProgress& progress) {
        job->existing = IsExistingFile(job->target);
        if (job->existing)
            return false;
        if (SystemCopyFile(job->source, job->target, progress))
            return true;
        job->reason = failureside::reasonWithSide(job->source, job->target, LastCopyFailure());
        return false;
    });
    // The window handles its events and shows the copy while it runs, instead of before the
    // file: in a run of small files that work then costs no time of its own. What those
    // events did still comes first: a file that was taken off the list or closed over
    // meanwhile is dropped before it gets its name.
    showDoneLater();
    window_.handlePendingEvents();
    eventsHandledDuringCopy_ = true;
    if (stillThere()) {
        files_.setStatus(index, Status::Copying);
        window_.followEntry(index);
    }
    // A folder changed meanwhile is the one the file goes to: this copy is dropped, and the
    // file is begun again.
    const TargetFolder folderNow = window_.targetFolder();
    const bool sameFolder = folderNow.path == folder.path && folderNow.exact == folder.exact;
    copier.confirm(sameFolder && !closeRequested_ && stillThere());
    KeepAliveCopier::Outcome outcome = copier.finish(showProgress);
    newTargetCopy_ = false;
    if (outcome.abandoned || !stillThere())
        return false;
    if (!sameFolder) {
        *beginAgain = true;
        return false;
    }
    if (job->existing) {
        const bool overwrite =
            window_.overwriteWithoutAsking() || overwriteAll_ ||
            askOverwrite("Overwrite " + folder.path + pathnames::kSeparator + fileName + " ?");
        if (!stillThere())
            return false;
        if (!overwrite) {
            files_.setStatus(index, Status::Exists);
            return false;
        }
        // A rewrite that stalls is told on the held Stop button (see mayCloseNow).
        rewriteStall_.start();
        outcome = copier.run(
            [job](const CopyProgress& progress) {
                if (BlockCopyFile(job->source, job->target, progress))
                    return true;
                job->reason =
                    failureside::reasonWithSide(job->source, job->target, LastCopyFailure());
                return false;
            },
            [&](std::int64_t copied, std::int64_t total) {
                showProgress(copied, total);
                if (rewriteStall_.justStalled(copied) && state_ != RunState::Running)
                    window_.showRunState(state_);
            });
        rewriteStall_.stop();
        if (outcome.abandoned || !stillThere())
            return false;
    }
    if (outcome.succeeded) {
        doneLater_ = id;
        doneLaterIndex_ = index;
        return true;
    }
    files_.setFailed(index, job->reason.empty() ? outcome.failure : job->reason);
    return false;
}

} // namespace copyrun
