#include "core/copyrun.h"

#include "core/doKestrinUnit.h"
#include "core/pathnames.h"

namespace copyrun {

const char* const kCaption = "Kestrin V 0.01c";
const char* const kCaptionCopying = "Kestrin V 0.01c (copying)";
const char* const kExitCaption = "&Exit";
const char* const kStopCaption = "&Stop";
const char* const kAppTitle = "Kestrin";

namespace {

const char* const kNoFolderMessage = "Please select Targetpath ...";
const char* const kQuestionCaption = "Confirm";

// Why an entry shows "error" when no copy was tried.
const char* const kNoTargetFolder = "No target folder: the folder field is empty";
const char* const kInexactName =
    "The name holds characters that cannot be given to the file system exactly";

} // namespace

CopyRun::CopyRun(FileList& files, RunWindow& window) : files_(files), window_(window) {}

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
    setState(RunState::Running);

    runPasses();

    running_ = false;
    inRun_ = false;
    setState(RunState::Idle);
    if (closeRequested_) {
        closeRequested_ = false;
        window_.closeWindow();
    }
}

void CopyRun::stopOrExit() {
    if (running_) {
        running_ = false;
        setState(RunState::Stopping);
        return;
    }
    if (inRun_) {
        // Stopping already; a second press shows the same again (the button stays down).
        window_.showRunState(RunState::Stopping);
        return;
    }
    window_.closeWindow();
}

bool CopyRun::mayCloseNow() {
    if (!inRun_)
        return true;
    // The run ends before its next file and then closes the window.
    closeRequested_ = true;
    running_ = false;
    return false;
}

void CopyRun::setState(RunState state) {
    state_ = state;
    window_.showRunState(state);
}

void CopyRun::runPasses() {
    KeepAliveCopier copier(window_);
    while (!files_.empty()) {
        const std::size_t n = files_.size();
        for (std::size_t i = 0; i < n; ++i) {
            window_.handlePendingEvents();
            // The list may have been cleared or replaced meanwhile; the pass never reaches
            // past its end, and a close request ends it before the next file.
            if (closeRequested_ || i >= files_.size())
                break;
            copyEntry(files_.idAt(i), i, copier);
        }

        bool onlyDeclined = true;
        for (std::size_t i = 0; i < files_.size() && onlyDeclined; ++i) {
            const Status status = files_.at(i).status;
            onlyDeclined = status == Status::Done || status == Status::Exists;
        }
        files_.removeDone();

        if (!window_.repeatUntilAllDone() || !running_ || closeRequested_)
            break;
        // Asking the same questions again and again would leave no moment to press Stop.
        // With the overwrite box ticked meanwhile, the next pass asks nothing and overwrites.
        if (onlyDeclined && !window_.overwriteWithoutAsking())
            break;
    }
}

// Every call into the window may change the list (a drop, a dialog, a message sent to the
// window), so after each one the entry is looked up again by its identity; once it has gone,
// nothing more is shown for it, and a copy not yet begun is not begun.
void CopyRun::copyEntry(FileList::EntryId id, std::size_t index, KeepAliveCopier& copier) {
    const auto stillThere = [&] {
        index = files_.find(id, index);
        return index != FileList::npos;
    };
    files_.setStatus(index, Status::Copying);
    window_.followEntry(index);
    const TargetFolder folder = window_.targetFolder();
    if (!stillThere())
        return;
    const Entry& entry = files_.at(index);
    // Never copy into the root because the field was emptied during the run, nor to or from
    // a file whose name the window's text can only approximate.
    if (folder.path.empty()) {
        files_.setFailed(index, kNoTargetFolder);
        return;
    }
    if (!entry.exact || !folder.exact) {
        files_.setFailed(index, kInexactName);
        return;
    }
    const std::string source = entry.source;
    const std::string fileName = pathnames::fileNameOf(source);
    const std::string target = pathnames::targetPathFor(folder.path, fileName);

    const KeepAliveCopier::ProgressView showProgress = [&](std::int64_t copied,
                                                           std::int64_t total) {
        if (!stillThere())
            return;
        files_.setProgress(index, copied, total);
        window_.followEntry(index);
    };
    // The existence test goes to the copy's thread with the copy: on a stalled share it can
    // block as long as a read.
    bool existing = false;
    KeepAliveCopier::Outcome outcome = copier.run(
        [&](const CopyProgress& progress) {
            existing = IsExistingFile(target);
            return !existing && SystemCopyFile(source, target, progress);
        },
        showProgress);
    if (!stillThere())
        return;
    if (existing) {
        if (!window_.overwriteWithoutAsking()) {
            const bool yes = window_.askYesNo("Overwrite " + folder.path + pathnames::kSeparator +
                                                  fileName + " ?",
                                              kQuestionCaption);
            if (!stillThere())
                return;
            if (!yes) {
                files_.setStatus(index, Status::Exists);
                return;
            }
        }
        outcome = copier.run(
            [&](const CopyProgress& progress) { return BlockCopyFile(source, target, progress); },
            showProgress);
        if (!stillThere())
            return;
    }
    if (outcome.succeeded)
        files_.setStatus(index, Status::Done);
    else
        files_.setFailed(index, outcome.failure);
}

} // namespace copyrun
