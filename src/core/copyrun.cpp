#include "core/copyrun.h"

#include "core/commandline.h"
#include "core/copyahead.h"
#include "core/doKestrinUnit.h"
#include "core/failureside.h"
#include "core/filejob.h"
#include "core/groupeddigits.h"
#include "core/platform/durable.h"
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace copyrun {

const char* const kCaption = "Kestrin V 0.01c";
const char* const kCaptionCopying = "Kestrin V 0.01c (copying)";
const char* const kExitCaption = "&Exit";
const char* const kStopCaption = "&Stop";
const char* const kAppTitle = "Kestrin";
// "A" clashes with neither of the question's "&Yes" and "&No".
const char* const kApplyToAllText = "&Apply to all remaining files of this run";
const char* const kStoppingTip =
    "Stop requested: the run ends after this pass. Press again to stop "
    "now (a file rewritten in place is completed first)";
const char* const kClosingTip = "Closing: the window closes when the file being copied is complete";
const std::string kStalledStoppingTip =
    "Stop requested: the file being copied has made no progress for " +
    std::to_string(kStallSeconds) +
    " seconds. Close the window twice to end the program now; the file keeps what was "
    "written so far";
const std::string kStalledClosingTip =
    "Closing: the file being copied has made no progress for " + std::to_string(kStallSeconds) +
    " seconds. Close again to end the program now; the file keeps what was written so far";

namespace {

const char* const kNoFolderMessage = "Please select Targetpath ...";
const char* const kQuestionCaption = "Confirm";
// The program's line break in message texts: LF then CR.
const char* const kLineBreak = "\n\r";

// Why an entry shows "error" when no copy was tried.
const char* const kNoTargetFolder = "No target folder: the folder field is empty";
const char* const kInexactName =
    "The name holds characters that cannot be given to the file system exactly";
// Why an entry shows "error" after a second Stop ended its copy.
const char* const kStoppedReason = "Stopped before the copy was complete";
// The same when the copy did not stop by itself: a call of it waits on a share that hangs.
const char* const kUnansweredReason = "Stopped: the share did not answer";
// How long a second Stop lets a copy take to stop at its next piece before it is left to
// its thread: a copy blocked in a call that does not return must not hold the run.
constexpr std::chrono::milliseconds kStopPatience{1000};
// Why an existing target was left as it was after a second Stop.
const char* const kStoppedBeforeRewrite =
    "Stopped before the existing file was overwritten: it is unchanged";

// Why a new file that failed for want of room while others were copied at once gets another
// chance.
const char* const kCopiedAtOnce =
    " while other files were copied at the same time; from now on files are copied one at a "
    "time";

// A repeated run that copies nothing waits before its next pass: from a quarter of a second,
// doubling up to four seconds. A file that becomes available is still copied within seconds,
// and a folder that is mistyped costs a few system calls a second instead of a whole core.
constexpr int kFirstBackOffMs = 250;
constexpr int kLongestBackOffMs = 4000;

// A size in the unit that reads best: "24 MiB", "512 KiB", "100 bytes", its number of units
// counted by `in`.
template <typename In> std::string roomText(std::int64_t bytes, const In& in) {
    if (bytes >= (std::int64_t(1) << 20))
        return std::to_string(in(std::int64_t(1) << 20)) + " MiB";
    if (bytes >= 1024)
        return std::to_string(in(1024)) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// A need is never shown smaller than it is, nor the room that is free larger.
std::string neededText(std::int64_t bytes) {
    return roomText(bytes, [bytes](std::int64_t unit) { return (bytes + unit - 1) / unit; });
}

std::string freeText(std::int64_t bytes) {
    return roomText(bytes, [bytes](std::int64_t unit) { return bytes / unit; });
}

} // namespace

struct CopyRun::RunScope {
    RunScope(CopyWait& wait, int copiesAhead, bool aheadFromStart)
        : copier(wait), ahead(copier, copiesAhead, aheadFromStart) {}

    // First, so that it goes last: it gives up every copy begun ahead that is still under way.
    KeepAliveCopier copier;
    CopiesAhead ahead;
    // What the copier's job is doing: a new file may be dropped, a rewrite in place may not.
    enum class InFlight { Nothing, NewTarget, InPlace } inFlight = InFlight::Nothing;
    bool overwriteAll = false; // "Yes" for all remaining files of this run
    bool declineAll = false;   // "No" for all remaining files of this run
    // The entries whose overwrite was declined in this run: their "No" holds until its end.
    std::set<FileList::EntryId> declined;
    bool pausing = false;       // between two passes
    bool stopNow = false;       // a second Stop: the pass ends after this file
    bool advanced = false;      // a file that failed kept more of itself than before
    bool eventsHandled = false; // the window's events were handled since the last file
    // The entry copied last, whose "done" is shown while the next file copies.
    FileList::EntryId doneLater = 0;
    std::size_t doneLaterIndex = 0;
    bool doneLaterVerified = false;
    bool doneLaterBegunAnew = false;
    bool copiedInPass = false;
    // The targets written in this pass, by entry: made durable before their entries leave.
    std::map<FileList::EntryId, std::string> written;
};

OverwriteAnswer RunWindow::askOverwrite(const std::string& text, const overwritedetail::Facts&,
                                        const std::string& caption) {
    OverwriteAnswer answer;
    answer.yes = askYesNo(text, caption);
    return answer;
}

CopyRun::CopyRun(FileList& files, RunWindow& window, int copiesAhead)
    : files_(files), window_(window), copiesAhead_(copiesAhead < 1 ? 1 : copiesAhead) {
    files_.addView(this);
}

CopyRun::~CopyRun() {
    files_.removeView(this);
}

// A copy begun ahead for an entry that has gone is dropped at once: it is never named.
void CopyRun::entriesReplaced() {
    kept_.clear();
    if (scope_)
        scope_->ahead.dropAll();
}

void CopyRun::entriesRemoved(const std::vector<std::ptrdiff_t>&) {
    for (auto it = kept_.begin(); it != kept_.end();)
        it = files_.find(it->first) == FileList::npos ? kept_.erase(it) : std::next(it);
    if (scope_)
        scope_->ahead.dropGone(files_);
}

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

void CopyRun::setPhase(Phase phase) {
    phase_ = phase;
    running_ = phase == Phase::Running;
}

void CopyRun::showState(RunState state) {
    shown_ = state;
    window_.showRunState(state);
}

void CopyRun::copyFiles() {
    if (inRun())
        return; // a run never starts another inside its own event handling
    if (window_.targetFolder().path.empty()) {
        window_.showMessage(kNoFolderMessage, kAppTitle);
        return;
    }
    setPhase(Phase::Running);
    files_.setNote(std::string());
    showState(RunState::Running);
    {
        // Everything a run keeps goes with it, the answers "for all remaining files" too.
        RunScope scope(window_, copiesAhead_, aheadFromStart_);
        scope_ = &scope;
        runPasses();
        scope_ = nullptr;
    }
    const Phase ended = phase_;
    setPhase(Phase::Idle);
    showState(RunState::Idle);
    if (ended == Phase::CloseRequested)
        window_.closeWindow();
}

void CopyRun::stopOrExit() {
    stopOrExit(shown_);
}

void CopyRun::stopOrExit(RunState shown) {
    if (shown == RunState::Idle) {
        window_.closeWindow();
        return;
    }
    switch (phase_) {
    case Phase::Running:
        setPhase(Phase::Stopping);
        showState(RunState::Stopping);
        if (scope_ && scope_->pausing)
            window_.wakeFromCopy(); // the pause ends at once
        return;
    case Phase::Stopping:
        // A second press stops a new file's copy at once; it keeps what arrived. A file
        // rewritten in place goes on: cut off, it would hold part new and part old content.
        if (scope_ && scope_->inFlight == RunScope::InFlight::NewTarget) {
            scope_->stopNow = true;
            scope_->copier.interrupt(kStopPatience);
        }
        window_.showRunState(RunState::Stopping);
        return;
    default:
        // A press on "Stop" that is released after the run's end, or during a close, does
        // nothing more.
        return;
    }
}

bool CopyRun::mayCloseNow() {
    if (!inRun() || phase_ == Phase::ClosedByWindow)
        return true;
    // The run ends before its next file and then closes the window.
    setPhase(Phase::CloseRequested);
    if (scope_ && scope_->copier.busy()) {
        if (scope_->inFlight == RunScope::InFlight::NewTarget) {
            // Written where no one sees it: dropped, and the window goes at once.
            scope_->copier.abandon();
            setPhase(Phase::ClosedByWindow);
            return true;
        }
        // A second close while a rewrite in place has stalled: the user has been told that
        // the file keeps what was written, and no wait would help.
        if (shown_ == RunState::Closing && rewriteStall_.stalled()) {
            scope_->copier.abandon();
            setPhase(Phase::ClosedByWindow);
            return true;
        }
        // Stopped midway, a file rewritten in place would hold part new and part old content.
        showState(RunState::Closing);
        return false;
    }
    if (scope_ && scope_->pausing)
        window_.wakeFromCopy();
    return false;
}

void CopyRun::runPasses() {
    int failedPasses = 0;
    while (!files_.empty()) {
        const bool anyCopied = runPass();

        bool onlyDeclined = true;
        for (std::size_t i = 0; i < files_.size() && onlyDeclined; ++i) {
            const Status status = files_.at(i).status;
            onlyDeclined = status == Status::Done || status == Status::Exists;
        }
        makeDoneDurable();
        files_.removeDone();
        noteACommonFailure();

        const RunOptions options = window_.runOptions();
        if (!options.repeatUntilAllDone || ending())
            break;
        // Asking the same questions again and again would leave no moment to press Stop.
        // With the overwrite box ticked meanwhile, the next pass asks nothing and overwrites.
        if (onlyDeclined && !options.overwriteWithoutAsking && !scope_->overwriteAll)
            break;
        // A pass that got more of a file across than was kept before made headway too: a
        // share that drops every few minutes must not slow the run down to its longest pause.
        const bool advanced = std::exchange(scope_->advanced, false);
        failedPasses = anyCopied || advanced ? 0 : failedPasses + 1;
        if (failedPasses > 0 && !files_.empty()) {
            pauseBeforeNextPass(backOffMs(failedPasses));
            if (ending())
                break;
        }
    }
}

// Entries added during the pass (a drop) are copied in it: they stand after every entry it
// has passed.
bool CopyRun::runPass() {
    scope_->copiedInPass = false;
    std::size_t i = 0;
    for (;;) {
        for (; i < files_.size(); ++i) {
            if (!std::exchange(scope_->eventsHandled, false))
                window_.handlePendingEvents();
            // The list may have been cleared or replaced meanwhile; the pass never reaches
            // past its end, and a close request ends it before the next file.
            if (closeRequested() || scope_->stopNow || i >= files_.size())
                break;
            // What has ended is shown at once, and its place goes to the next copy ahead.
            settle(Settle::Ended);
            beginCopiesAhead(i);
            copyEntry(files_.idAt(i), i);
        }
        settle(Settle::All);
        // Files dropped while the last copies were being named stand after every entry the
        // pass has passed: they are copied in it too.
        if (i >= files_.size() || closeRequested() || scope_->stopNow)
            break;
    }
    scope_->ahead.dropAll();
    showPreviousDone();
    return scope_->copiedInPass;
}

// A file leaves the list only once it is on the disk: the user may pull the stick or delete
// the source as soon as it has gone. One sync for the pass (per file system, not per file)
// costs little; it runs on the copier's thread, so that the window stays alive however long
// a slow stick takes, and a close does not wait for it. A target that could not be made
// durable is an "error", and a repeated run copies it again.
void CopyRun::makeDoneDurable() {
    struct Sync {
        std::vector<std::string> targets;
        std::vector<std::string> failures;
    };
    const auto sync = std::make_shared<Sync>();
    std::vector<FileList::EntryId> ids;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (files_.at(i).status != Status::Done)
            continue;
        const auto written = scope_->written.find(files_.idAt(i));
        if (written == scope_->written.end())
            continue;
        ids.push_back(files_.idAt(i));
        sync->targets.push_back(written->second);
    }
    scope_->written.clear();
    if (ids.empty())
        return;
    scope_->inFlight = RunScope::InFlight::NewTarget;
    const KeepAliveCopier::Outcome outcome = scope_->copier.run([sync](platform::CopyControl&) {
        sync->failures = platform::makeDurable(sync->targets);
        return true;
    });
    scope_->inFlight = RunScope::InFlight::Nothing;
    if (outcome.abandoned)
        return;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::size_t index = files_.find(ids[k]);
        if (sync->failures[k].empty() || index == FileList::npos)
            continue;
        files_.setFailed(
            index, failureside::reasonWithSide({platform::FailedSide::Target, sync->failures[k]}));
    }
}

// A file's "done" waits for the next file's copy to be under way: shown in its shadow, it
// costs a run of small files no time. Nothing between the two can see the difference: the
// window's events come after it.
void CopyRun::showPreviousDone() {
    if (scope_->doneLater == 0)
        return;
    const std::size_t index =
        files_.find(std::exchange(scope_->doneLater, 0), scope_->doneLaterIndex);
    if (index == FileList::npos)
        return;
    files_.setDone(index, scope_->doneLaterVerified);
    if (scope_->doneLaterBegunAnew)
        files_.setBegunAnew(index);
}

// The window stays alive and takes every input meanwhile; Stop and a close end the pause at
// once (they wake the wait).
void CopyRun::pauseBeforeNextPass(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    scope_->pausing = true;
    window_.keepAliveUntil([&] { return ending() || Clock::now() >= end; }, [] {});
    scope_->pausing = false;
}

// A "No" holds for its file until the run ends: a repeated run would otherwise ask about it in
// every pass, and the open question would keep Stop out of reach.
bool CopyRun::askOverwrite(FileList::EntryId id, const std::string& question,
                           const overwritedetail::Facts& files) {
    if (scope_->declineAll || scope_->declined.count(id) != 0)
        return false;
    const OverwriteAnswer answer = window_.askOverwrite(question, files, kQuestionCaption);
    if (answer.forAllRemaining)
        (answer.yes ? scope_->overwriteAll : scope_->declineAll) = true;
    if (!answer.yes)
        scope_->declined.insert(id);
    return answer.yes;
}

// A folder changed as a copy began is the one the file goes to: that copy is dropped and the
// file is begun again.
void CopyRun::copyEntry(FileList::EntryId id, std::size_t index) {
    Attempt attempt{id, index, {}, {}, nullptr};
    do {
        attempt.folder = window_.targetFolder();
        attempt.options = window_.runOptions().copy;
    } while (attemptCopy(attempt) == AttemptEnd::BeginAgain);
}

// Every call into the window may change the list (a drop, a dialog, a message sent to the
// window), so after each one the entry is looked up again by its identity; once it has gone,
// nothing more is shown for it, and a copy not yet begun is not begun.
bool CopyRun::locate(Attempt& attempt) const {
    attempt.index = files_.find(attempt.id, attempt.index);
    return attempt.index != FileList::npos;
}

CopyRun::AttemptEnd CopyRun::attemptCopy(Attempt& attempt) {
    if (!locate(attempt))
        return goneBeforeCopy();
    EntryCopy copy;
    if (!takeCopy(attempt, copy))
        return goneBeforeCopy();
    // Never copy into the root because the field was emptied during the run, nor to or from
    // a file whose name the window's text can only approximate.
    const Entry& entry = files_.at(attempt.index);
    if (!entry.refusal.empty())
        return failBeforeCopy(attempt, entry.refusal);
    if (attempt.folder.path.empty())
        return failBeforeCopy(attempt, kNoTargetFolder);
    if (!entry.exact || !attempt.folder.exact)
        return failBeforeCopy(attempt,
                              (entry.exact ? failureside::kTargetFolder : failureside::kSource) +
                                  std::string(kInexactName));

    beginCopy(attempt, copy);
    showCopyUnderWay(attempt);
    // Whether the target exists decides whether the run may go on before this file is done;
    // a copy begun ahead has usually found out long before.
    bool unanswered = false;
    if (!copy.awaitTargetChecked(*attempt.job, &unanswered)) {
        if (unanswered)
            tellUnanswered(attempt);
        return AttemptEnd::NotCopied;
    }
    // What the window's events did comes first: a file taken off the list, a close, or a
    // folder changed meanwhile drops the copy before its file gets its name.
    const bool folderKept = sameFolder(window_.targetFolder(), attempt.folder);
    const bool keep = folderKept && !closeRequested() && locate(attempt);
    copy.confirm(keep);
    if (keep && copy.mayNameWhileTheRunGoesOn() && targetKnownNew(attempt))
        return leaveToName(attempt, std::move(copy));
    const KeepAliveCopier::Outcome outcome = awaitCopy(attempt, copy);
    if (outcome.unanswered)
        tellUnanswered(attempt);
    if (outcome.abandoned || !locate(attempt))
        return AttemptEnd::NotCopied;
    if (!folderKept)
        return AttemptEnd::BeginAgain;

    if (attempt.job->result.outcome == doKestrinUnit::Outcome::TargetExists)
        return rewriteExisting(attempt);
    return recordOutcome(attempt, outcome);
}

CopyRun::AttemptEnd CopyRun::rewriteExisting(Attempt& attempt) {
    // A rewrite in place cannot be stopped once begun: a second Stop or a close that came
    // during the existence test or the question keeps it from beginning at all.
    if (rewriteRefused())
        return leaveUnchanged(attempt);
    const bool overwrite = mayOverwrite(attempt);
    if (!locate(attempt))
        return AttemptEnd::NotCopied;
    if (!overwrite) {
        files_.setStatus(attempt.index, Status::Exists);
        return AttemptEnd::NotCopied;
    }
    if (rewriteRefused())
        return leaveUnchanged(attempt);
    const KeepAliveCopier::Outcome outcome = overwriteInPlace(attempt);
    if (outcome.abandoned)
        return AttemptEnd::NotCopied;
    // A failed rewrite leaves the target part new, part old. Where no entry will show
    // that (its entry has gone, or the window closes after this file), a box tells it.
    const bool shown = locate(attempt);
    if (!outcome.succeeded && (!shown || closeRequested()))
        tellFailedRewrite(attempt, outcome);
    if (!shown)
        return AttemptEnd::NotCopied;
    return recordOutcome(attempt, outcome);
}

// Every entry left failed on the target folder for the same reason (a folder that does not
// exist, a full disk, one that may not be written): hundreds of "error"s with the reason only
// in each one's tooltip tell the user nothing. One line says it for the list, shown with its
// first entry, which stays in view, and on the held Stop button.
void CopyRun::noteACommonFailure() {
    const std::string side = failureside::kTargetFolder;
    // The system's reason without what differs from file to file (": 24 MiB needed ...",
    // ". 1,024 of 4,096 bytes kept ...").
    const auto commonPart = [&side](const std::string& reason) {
        if (reason.compare(0, side.size(), side) != 0)
            return std::string();
        const std::size_t end = reason.find_first_of(":.", side.size());
        return reason.substr(0, end);
    };
    std::string common;
    bool same = files_.size() >= 2;
    for (std::size_t i = 0; i < files_.size() && same; ++i) {
        const Entry& entry = files_.at(i);
        const std::string part = entry.status == Status::Error ? commonPart(entry.reason) : "";
        same = !part.empty() && (i == 0 || part == common);
        common = part;
    }
    const std::string note =
        same ? "All " + std::to_string(files_.size()) + " files failed: " + common : "";
    if (note == files_.note())
        return;
    files_.setNote(note);
    showHeldTip();
    if (!note.empty())
        follow(0);
}

void CopyRun::showHeldTip() {
    if (shown_ == RunState::Stopping || shown_ == RunState::Closing)
        window_.showRunState(shown_);
}

void CopyRun::follow(std::size_t index) {
    window_.followEntry(files_.note().empty() ? index : 0);
}

void CopyRun::tellUnanswered(Attempt& attempt) {
    if (locate(attempt))
        files_.setFailed(attempt.index, kUnansweredReason);
}

bool CopyRun::rewriteRefused() const {
    return scope_->stopNow || closeRequested();
}

CopyRun::AttemptEnd CopyRun::leaveUnchanged(Attempt& attempt) {
    showPreviousDone();
    files_.setFailed(attempt.index, kStoppedBeforeRewrite);
    return AttemptEnd::NotCopied;
}

CopyRun::AttemptEnd CopyRun::failBeforeCopy(Attempt& attempt, std::string reason) {
    showPreviousDone();
    files_.setFailed(attempt.index, std::move(reason));
    follow(attempt.index);
    return AttemptEnd::NotCopied;
}

CopyRun::AttemptEnd CopyRun::goneBeforeCopy() {
    showPreviousDone();
    return AttemptEnd::NotCopied;
}

// Begins copies of the new files after the entry at `index`, so that they are under way while
// the run shows that entry. Besides those the copies ahead skip by themselves, an entry that
// keeps part of its copy waits for its turn (it goes on from there when reached), and so does
// an entry whose overwrite was declined.
void CopyRun::beginCopiesAhead(std::size_t index) {
    if (!scope_->ahead.haveRoom())
        return;
    const TargetFolder folder = window_.targetFolder();
    if (folder.path.empty() || !folder.exact)
        return;
    scope_->ahead.begin(files_, index, folder, window_.runOptions().copy,
                        [this](FileList::EntryId id) {
                            return kept_.count(id) != 0 || scope_->declined.count(id) != 0;
                        });
}

bool CopyRun::takeCopy(Attempt& attempt, EntryCopy& copy) {
    copy = scope_->ahead.take(attempt, files_.at(attempt.index));
    if (!copy.beginsAfterEarlierEntries())
        return true;
    settle(Settle::All);
    return locate(attempt);
}

// A confirmed copy may name its file while the run goes on only when its target was found not
// to exist: else the overwrite question comes first, before any later entry.
bool CopyRun::targetKnownNew(const Attempt& attempt) const {
    return attempt.job->checked.load(std::memory_order_acquire) && !attempt.job->exists;
}

// A new file confirmed names itself while the run goes on to the next entries.
CopyRun::AttemptEnd CopyRun::leaveToName(Attempt& attempt, EntryCopy copy) {
    scope_->inFlight = RunScope::InFlight::Nothing;
    std::string targetKey = targetNameKey(files_.at(attempt.index));
    settle(Settle::ToMakeRoom);
    scope_->ahead.leaveToName({attempt, std::move(copy), std::move(targetKey)});
    return AttemptEnd::Pending;
}

// Shows the outcomes of the confirmed copies in list order, waiting for each as for any copy:
// all of them, only those that have ended, or until one more may be left to name.
void CopyRun::settle(Settle which) {
    CopiesAhead& ahead = scope_->ahead;
    const auto next = [&ahead, which] {
        switch (which) {
        case Settle::Ended:
            return ahead.takeEnded();
        case Settle::ToMakeRoom:
            return ahead.takeToMakeRoom();
        case Settle::All:
            break;
        }
        return ahead.takeFirst();
    };
    while (std::optional<CopiesAhead::Confirmed> confirmed = next()) {
        Attempt& attempt = confirmed->attempt;
        scope_->inFlight = RunScope::InFlight::NewTarget;
        const KeepAliveCopier::Outcome outcome = confirmed->copy.finish(progressView(attempt));
        scope_->inFlight = RunScope::InFlight::Nothing;
        if (outcome.unanswered) {
            tellUnanswered(attempt);
            continue;
        }
        if (outcome.abandoned) {
            ahead.forgetConfirmed();
            return;
        }
        if (!locate(attempt))
            continue;
        showPreviousDone();
        recordOutcome(attempt, outcome);
    }
}

// The existence test goes to the copy's thread with the copy: on a stalled share it can block
// as long as a read.
void CopyRun::beginCopy(Attempt& attempt, EntryCopy& copy) {
    scope_->inFlight = RunScope::InFlight::NewTarget;
    copy.begin([this, &attempt] { return newTargetJob(ownJob(attempt)); });
}

// The job of an entry without a copy begun ahead: it goes on from what an earlier attempt kept.
std::shared_ptr<FileJob> CopyRun::ownJob(Attempt& attempt) {
    const auto job = jobFor(files_.at(attempt.index), attempt.folder.path, attempt.options);
    const auto kept = kept_.find(attempt.id);
    if (kept != kept_.end()) {
        job->kept = std::move(kept->second);
        job->keptBefore = job->kept->bytes;
        kept_.erase(kept);
    }
    job->parallel = scope_->ahead.underWay();
    attempt.job = job;
    return job;
}

// The window handles its events and shows the copy while it runs, instead of before the
// file: in a run of small files that work then costs no time of its own.
void CopyRun::showCopyUnderWay(Attempt& attempt) {
    showPreviousDone();
    window_.handlePendingEvents();
    scope_->eventsHandled = true;
    if (locate(attempt)) {
        files_.setStatus(attempt.index, Status::Copying);
        follow(attempt.index);
    }
}

// The entries before come first: a copy that could not be left to name its file is shown in
// list order.
KeepAliveCopier::Outcome CopyRun::awaitCopy(Attempt& attempt, EntryCopy& copy) {
    settle(Settle::All);
    scope_->inFlight = RunScope::InFlight::NewTarget;
    KeepAliveCopier::Outcome outcome = copy.finish(progressView(attempt));
    scope_->inFlight = RunScope::InFlight::Nothing;
    return outcome;
}

bool CopyRun::mayOverwrite(Attempt& attempt) {
    // The entries before come first, their "done" too: the question is asked in list order.
    showPreviousDone();
    if (window_.runOptions().overwriteWithoutAsking || scope_->overwriteAll)
        return true;
    return askOverwrite(attempt.id, "Overwrite " + attempt.job->target + " ?", attempt.job->files);
}

KeepAliveCopier::Outcome CopyRun::overwriteInPlace(Attempt& attempt) {
    scope_->inFlight = RunScope::InFlight::InPlace;
    // A rewrite that stalls is told on the held Stop button (see mayCloseNow).
    rewriteStall_.start();
    const KeepAliveCopier::ProgressView showProgress = progressView(attempt);
    KeepAliveCopier::Outcome outcome =
        scope_->copier.run(inPlaceJob(attempt.job), [&](std::int64_t copied, std::int64_t total) {
            showProgress(copied, total);
            if (rewriteStall_.justStalled(copied) && shown_ != RunState::Running)
                window_.showRunState(shown_);
        });
    rewriteStall_.stop();
    scope_->inFlight = RunScope::InFlight::Nothing;
    return outcome;
}

std::string CopyRun::reasonOf(const Attempt& attempt, const KeepAliveCopier::Outcome& outcome) {
    std::string reason = attempt.job->result.reason;
    return reason.empty() ? failureside::reasonWithSide(outcome.failure) : reason;
}

void CopyRun::tellFailedRewrite(const Attempt& attempt, const KeepAliveCopier::Outcome& outcome) {
    window_.showMessage(commandline::errorText(attempt.job->source, attempt.job->target) +
                            kLineBreak + kLineBreak + reasonOf(attempt, outcome),
                        kAppTitle);
}

void CopyRun::copyOneAtATime(const Attempt& attempt) {
    if (!scope_->ahead.copyOneAtATime())
        return;
    // What entries further on keep holds room as well; they begin anew when reached.
    for (auto it = kept_.begin(); it != kept_.end();) {
        const std::size_t index = files_.find(it->first);
        it = index != FileList::npos && index > attempt.index ? kept_.erase(it) : std::next(it);
    }
}

// ": 24 MiB needed, 3 MiB free": what the file still needs beyond what it keeps, and the room
// left where it goes. Nothing where the room would do (a quota, not the disk, is full).
std::string CopyRun::roomNote(const Attempt& attempt) {
    const std::int64_t size = platform::identityOfPath(attempt.job->source).size;
    const std::int64_t free = platform::freeSpaceIn(attempt.folder.path);
    if (size < 0 || free < 0)
        return std::string();
    const std::int64_t kept = attempt.job->kept ? attempt.job->kept->bytes : 0;
    const std::int64_t needed = std::max<std::int64_t>(size - kept, 0);
    if (free >= needed)
        return std::string();
    return ": " + neededText(needed) + " needed, " + freeText(free) + " free";
}

CopyRun::AttemptEnd CopyRun::recordOutcome(Attempt& attempt,
                                           const KeepAliveCopier::Outcome& outcome) {
    if (outcome.succeeded) {
        if (!files_.note().empty()) {
            files_.setNote(std::string());
            showHeldTip();
        }
        scope_->copiedInPass = true;
        scope_->written[attempt.id] = attempt.job->target;
        scope_->doneLaterVerified = attempt.job->options.verifyAfterCopy;
        scope_->doneLaterBegunAnew = begunAnew(attempt);
        scope_->doneLater = attempt.id;
        scope_->doneLaterIndex = attempt.index;
        return AttemptEnd::Copied;
    }
    std::string reason = reasonOf(attempt, outcome);
    if (scope_->stopNow && outcome.failure.reason == platform::kCopyAbandoned)
        reason = kStoppedReason;
    const platform::FailedSide side = outcome.failure.side;
    if (outcome.failure.noRoom &&
        (side == platform::FailedSide::Target || side == platform::FailedSide::TargetFolder)) {
        // What a copy made beside others holds is a share of the room that they took from
        // each other: it goes, and so do the other copies, so that one file at a time gets
        // all the room there is.
        const bool parallel = attempt.job->parallel;
        if (parallel)
            attempt.job->kept.reset();
        copyOneAtATime(attempt);
        // How much is needed and free says something only of a copy that had the room to
        // itself: after the copies at once have gone, the disk may be nearly empty.
        reason += parallel ? kCopiedAtOnce : roomNote(attempt);
    }
    // What arrived stays with the entry for the next attempt, and the entry says so.
    if (std::unique_ptr<platform::KeptCopy> kept = std::move(attempt.job->kept)) {
        scope_->advanced |= kept->bytes > attempt.job->keptBefore;
        reason +=
            ". " + groupeddigits::groupedDigits(kept->bytes) + " of " +
            groupeddigits::groupedDigits(kept->total) + " bytes kept; the next " +
            (window_.runOptions().repeatUntilAllDone && phase_ == Phase::Running ? "pass" : "run") +
            " goes on from there";
        kept_[attempt.id] = std::move(kept);
    }
    files_.setFailed(attempt.index, std::move(reason));
    if (begunAnew(attempt))
        files_.setBegunAnew(attempt.index);
    return AttemptEnd::NotCopied;
}

bool CopyRun::begunAnew(const Attempt& attempt) {
    return attempt.job->begunAnew.load(std::memory_order_acquire);
}

KeepAliveCopier::ProgressView CopyRun::progressView(Attempt& attempt) {
    return [this, &attempt](std::int64_t copied, std::int64_t total) {
        if (!locate(attempt))
            return;
        // First: the progress shown already says why the copy began anew.
        if (begunAnew(attempt) && !files_.at(attempt.index).begunAnew)
            files_.setBegunAnew(attempt.index);
        files_.setProgress(attempt.index, copied, total);
        follow(attempt.index);
    };
}

} // namespace copyrun
