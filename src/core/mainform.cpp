/*
 * Turns what a window reports into list changes, run options and texts, and hands the answers back
 * without touching a widget. Picked paths pass through takeSelection, dropped ones through
 * addDropped and the queue that fillStep empties, and both end in the run, which works on the
 * form's own file list. The free functions work out tooltips, the look of a run state and a
 * dialog's start folder from their arguments. FollowPolicy is a view of that list, so the index it
 * keeps is corrected when entries go. loadFolders comes first, because targetFolder and the dialog
 * starts read what it loaded.
 */
#include "core/mainform.h"

#include "core/groupeddigits.h"
#include "core/pathnames.h"
#include "core/platform/files.h"

#include <cstring>
#include <utility>

namespace mainform {

const char* const kMailAddress = "mailto:kestrin@example.org";
const char* const kWebAddress = "http://kestrin.example.org";

namespace {

bool isSeparator(char c) {
    return c == '/' || c == platform::kFolderSeparator;
}

// How much of `path` is its root: "/" (or "\\"), or a drive's "C:\\"; 0 for a path that does
// not begin at a root, which names no folder a dialog could start in.
std::size_t rootLengthOf(const std::string& path) {
    // The size is tested first so that the two index reads stay in range. With drive letters,
    // "C:\x" gives 3 but "C:x" gives 0, as no separator follows the colon.
    if (platform::kHasDriveLetters && path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
        return 3;
    return !path.empty() && isSeparator(path[0]) ? 1 : 0;
}

// The folder that holds `path` (separators repeated or at the end skipped), or empty at the
// root. Cut at the separator's byte: the field's texts come as UTF-8 or in an encoding that
// never uses that byte inside a character.
std::string folderAbove(const std::string& path) {
    // "/a/b//c/" has root 1: the end moves back from 8 to 7, the cut from 6 to 5 and then over the
    // doubled separator to 4, which leaves "/a/b".
    const std::size_t root = rootLengthOf(path);
    std::size_t end = path.size();
    while (end > root && isSeparator(path[end - 1]))
        --end;
    // The empty answer ends the climb in folderDialogStart: each pass shortens the path, down to
    // its root and then to nothing.
    if (end <= root)
        return std::string();
    std::size_t cut = end - 1;
    // The cut stops at the root, so "/a" gives "/" and keeps the separator that makes it a folder.
    while (cut > root && !isSeparator(path[cut]))
        --cut;
    while (cut > root && isSeparator(path[cut - 1]))
        --cut;
    return path.substr(0, std::max(cut, root));
}

} // namespace

std::string sourceTip(const copyrun::Entry& entry, const std::string& folder) {
    if (entry.targetName.empty())
        return entry.source;
    if (folder.empty())
        return entry.targetName;
    return pathnames::targetPathFor(folder, entry.targetName);
}

namespace {

std::string plainStatusTip(const copyrun::Entry& entry, const std::string& groupSeparator) {
    if (!entry.reason.empty())
        return entry.reason;
    if (entry.showsProgress) {
        std::string text = groupeddigits::groupedDigits(entry.copied, groupSeparator);
        // An unknown or zero total drops the "of" part: 1024 copied of 0 reads "1,024 bytes" with
        // a comma as separator.
        if (entry.total > 0)
            text += " of " + groupeddigits::groupedDigits(entry.total, groupSeparator);
        return text + " bytes";
    }
    if (entry.status == copyrun::Status::Done && entry.verified)
        return std::string(copyrun::statusWord(entry.status)) + ", verified";
    return copyrun::statusWord(entry.status);
}

} // namespace

std::string statusTip(const copyrun::Entry& entry, const std::string& groupSeparator) {
    std::string tip = plainStatusTip(entry, groupSeparator);
    // The note goes on a second line whichever case gave the first, a failure's reason included.
    if (entry.begunAnew)
        tip += std::string("\n") + copyrun::kSourceChangedNote;
    return tip;
}

std::string statusTipAt(const copyrun::FileList& files, std::size_t index,
                        const std::string& groupSeparator) {
    if (index == 0 && !files.note().empty())
        return files.note();
    return statusTip(files.at(index), groupSeparator);
}

std::string heldStopText(copyrun::RunState state, bool rewriteStalled, const std::string& note) {
    const char* tip = heldStopTip(state, rewriteStalled);
    // Tested before the tip becomes a std::string, which must not be built from a null pointer.
    // The empty text is what RunStateLook::held() reads as not held.
    if (tip == nullptr)
        return std::string();
    return note.empty() ? std::string(tip) : tip + std::string("\n") + note;
}

const char* heldStopTip(copyrun::RunState state, bool rewriteStalled) {
    switch (state) {
    case copyrun::RunState::Stopping:
        return rewriteStalled ? copyrun::kStalledStoppingTip.c_str() : copyrun::kStoppingTip;
    case copyrun::RunState::Closing:
        return rewriteStalled ? copyrun::kStalledClosingTip.c_str() : copyrun::kClosingTip;
    default:
        return nullptr;
    }
}

RunStateLook runStateLook(copyrun::RunState state, copyrun::RunState shown, bool rewriteStalled,
                          const std::string& note, bool closing) {
    const bool idle = state == copyrun::RunState::Idle;
    const bool wasIdle = shown == copyrun::RunState::Idle;
    RunStateLook look;
    look.title = idle ? copyrun::kCaption : copyrun::kCaptionCopying;
    look.stopText = idle ? copyrun::kExitCaption : copyrun::kStopCaption;
    look.heldTip = heldStopText(state, rewriteStalled, note);
    look.busyPointer = !idle;
    // Both flags mark a change, not a state: Idle to a running state starts the follow, and back
    // to Idle asks for attention. A call with the state already shown sets neither.
    look.startsFollow = wasIdle && !idle;
    look.asksAttention = idle && !wasIdle && !closing;
    return look;
}

std::string folderDialogStart(const std::string& fieldText, const std::string& initialDir,
                              const std::function<bool(const std::string&)>& isFolder,
                              const std::string& root) {
    // Only an empty field falls back to initialDir; a text whose folders are all gone ends at
    // `root` instead.
    std::string folder = fieldText.empty() ? initialDir : fieldText;
    if (rootLengthOf(folder) == 0)
        return root;
    // A mistyped last part, or a folder gone since, still starts the dialog near it.
    while (!folder.empty() && !isFolder(folder))
        folder = folderAbove(folder);
    // Empty here means that not even the path's own root is a folder, as with a drive that is no
    // longer there.
    return folder.empty() ? root : folder;
}

void FollowPolicy::startRun() {
    following_ = true;
    // With no entry to compare, the next follow() acts at once, without the interval or a look at
    // the old entry.
    followed_ = copyrun::FileList::npos;
}

bool FollowPolicy::follow(std::size_t index, std::chrono::milliseconds now, const InView& inView) {
    // Right after a start or a new list there is nothing to compare with: the list follows
    // if it followed before.
    if (followed_ != copyrun::FileList::npos) {
        // A new index that comes too early is not recorded: after a look at 0 ms, one at 30 ms is
        // passed over and the one at 50 ms is compared with the entry of the first look.
        if (index == followed_ || now - lastLook_ < kInterval)
            return false;
        // Asks about the entry followed before, not the new one: if that has left the view, the
        // user scrolled away.
        following_ = inView(followed_);
    }
    // Moves on even while not following, so that following resumes once the copy reaches rows the
    // user is looking at.
    followed_ = index;
    lastLook_ = now;
    return following_ && !inView(index);
}

void FollowPolicy::entriesReplaced() {
    // following_ keeps its value, so a list the user had scrolled away from is not pulled back by
    // new entries.
    followed_ = copyrun::FileList::npos;
}

void FollowPolicy::entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) {
    if (followed_ == copyrun::FileList::npos)
        return;
    // A negative new index means that the entry was removed. With entry 5 followed and two rows
    // above it gone, newIndexOf[5] is 3 and the follow goes on there.
    followed_ = followed_ < newIndexOf.size() && newIndexOf[followed_] >= 0
                    ? static_cast<std::size_t>(newIndexOf[followed_])
                    : copyrun::FileList::npos;
}

MainForm::MainForm(std::string programFolder, copyrun::RunWindow& window)
    : run_(files_, window), remembered_(std::move(programFolder)) {
    files_.addView(&follow_);
}

MainForm::~MainForm() {
    // follow_ is destroyed before run_ and files_, being declared after them, so the list must let
    // go of it first.
    files_.removeView(&follow_);
}

const rememberedfolders::Folders& MainForm::loadFolders() {
    const rememberedfolders::Folders& loaded = remembered_.load();
    verifyAfterCopy_ = loaded.checkBoxes.verifyAfterCopy;
    return loaded;
}

void MainForm::targetShownAs(std::string fieldText) {
    shownTarget_ = std::move(fieldText);
    targetShown_ = true;
}

copyrun::TargetFolder MainForm::targetFolder(const std::string& fieldText, const PathOf& pathOf) {
    const std::string& loaded = remembered_.loaded().target;
    // An emptied field never counts as the loaded folder, even when both texts are empty.
    if (targetShown_ && !fieldText.empty() && fieldText == shownTarget_)
        return copyrun::TargetFolder{loaded, true};
    // The run asks for every file: a text is turned into its folder once.
    if (typedKept_ && fieldText == typedText_)
        return typedFolder_;
    bool lasting = true;
    copyrun::TargetFolder folder = pathOf(&lasting);
    if (!folder.path.empty() && folder.path == loaded)
        folder.exact = true;
    typedText_ = fieldText;
    typedFolder_ = folder;
    // An answer that does not last is stored but not marked as kept, so the next question calls
    // pathOf again. A pathOf that leaves `lasting` alone has its answer kept.
    typedKept_ = lasting;
    return folder;
}

bool MainForm::takeSelection(std::vector<copyrun::Entry> files) {
    if (files.empty())
        return false;
    if (files.front().exact)
        lastSelected_ = files.front().source;
    // Folders still being walked from an earlier drop would otherwise add their files to the list
    // that replaces theirs.
    toFill_.clear();
    run_.useSelectedFiles(std::move(files));
    return true;
}

bool MainForm::addDropped(std::vector<copyrun::Entry> paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        copyrun::Entry& path = paths[i];
        ToFill next;
        // A folder is remembered by its path without a final separator: the folder above it
        // becomes the source folder the dialogs start in.
        if (path.exact && platform::lookUpEntry(path.source) == platform::EntryKind::Folder) {
            path.source = pathnames::withoutFinalSeparator(path.source);
            next.walk = std::make_unique<folderwalk::FolderWalk>(path.source);
        }
        // Copied before the entry is moved into the queue below.
        if (i == 0 && path.exact)
            lastSelected_ = path.source;
        next.file = std::move(path);
        toFill_.push_back(std::move(next));
    }
    return fillStep();
}

bool MainForm::fillStep() {
    // Entries a step adds at most: the window stays answering between two steps, and a
    // view takes a step's rows in one change.
    constexpr std::size_t kStep = 2048;
    std::vector<copyrun::Entry> entries;
    while (!toFill_.empty() && entries.size() < kStep) {
        ToFill& next = toFill_.front();
        if (next.walk) {
            // The walk gets only the room left in this step: with 2000 entries gathered it is
            // offered 48. While it has more it stays at the front of the queue, and the loop's
            // condition decides whether it goes on now or in the next step.
            if (next.walk->next(kStep - entries.size(), &entries))
                continue;
        } else {
            entries.push_back(std::move(next.file));
        }
        toFill_.pop_front();
    }
    if (!entries.empty())
        run_.addFiles(std::move(entries));
    return !toFill_.empty();
}

void MainForm::clearFiles() {
    toFill_.clear();
    run_.clearFiles();
}

std::string MainForm::fileDialogInitialDir() const {
    return pathnames::withoutFinalSeparator(remembered_.loaded().source);
}

std::string MainForm::fileDialogStart() const {
    if (lastSelected_.empty())
        return fileDialogInitialDir();
    return pathnames::withoutFinalSeparator(pathnames::folderPartOf(lastSelected_));
}

bool MainForm::closeRequested(const std::function<void()>& storeFolders) {
    // A second request while the run finishes a file must not store again.
    if (!std::exchange(stored_, true))
        storeFolders();
    if (!run_.mayCloseNow())
        return false;
    // Set only when the run lets the window go; until then a run that ends still counts as ending
    // in a window that stays.
    closing_ = true;
    return true;
}

bool MainForm::storeFolders(const copyrun::TargetFolder& target,
                            const rememberedfolders::CheckBoxes& checkBoxes,
                            std::string* errorText) const {
    return remembered_.store(target.path, lastSelected_, checkBoxes, errorText);
}

copyrun::RunOptions MainForm::runOptions(const Ticks& ticks) {
    copyrun::RunOptions options;
    options.overwriteWithoutAsking = ticks.overwrite;
    options.repeatUntilAllDone = ticks.repeat;
    options.copy.verifyAfterCopy = ticks.verify;
    return options;
}

void MainForm::setVerifyAfterCopy(bool verify) {
    verifyAfterCopy_ = verify;
}

MainForm::Ticks ticksOf(const std::function<bool(std::size_t row)>& ticked, bool verify) {
    MainForm::Ticks ticks;
    // Each row's member pointer picks the field to set: row 0 ticked sets `overwrite`, row 1
    // `repeat`. The verify choice is no row of the table and is passed by itself.
    for (std::size_t row = 0; row < std::size(kTickBoxes); ++row)
        ticks.*kTickBoxes[row].tick = ticked(row);
    ticks.verify = verify;
    return ticks;
}

rememberedfolders::CheckBoxes checkBoxesOf(const std::function<bool(std::size_t row)>& ticked,
                                           bool verify) {
    rememberedfolders::CheckBoxes boxes;
    for (std::size_t row = 0; row < std::size(kTickBoxes); ++row)
        boxes.*kTickBoxes[row].remembered = ticked(row);
    boxes.verifyAfterCopy = verify;
    return boxes;
}

} // namespace mainform
