#include "core/filelist.h"

#include "core/pathnames.h"

#include <algorithm>
#include <iterator>

namespace copyrun {

namespace {

struct Word {
    Status status;
    const char* text;
};
constexpr Word kWords[] = {
    {Status::Waiting, "waiting"}, {Status::Copying, "copy ..."}, {Status::Done, "done"},
    {Status::Error, "error"},     {Status::Exists, "exists"},
};

} // namespace

const char* const kSourceChangedNote =
    "the source changed since the last attempt: copied again from the start";

const char* statusWord(Status status) {
    for (const Word& word : kWords)
        if (word.status == status)
            return word.text;
    return "";
}

std::string targetNameOf(const Entry& entry) {
    return entry.targetName.empty() ? pathnames::fileNameOf(entry.source) : entry.targetName;
}

// Tries the hint, then a binary search, which works because ids rise from front to back. With ids
// 4, 5, 7, looking for 7 with hint 1 misses on 5 and the search gives index 2; looking for 6 lands
// on 7 and returns npos.
std::size_t FileList::find(EntryId id, std::size_t hint) const {
    if (hint < ids_.size() && ids_[hint] == id)
        return hint;
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (at == ids_.end() || *at != id)
        return npos;
    return static_cast<std::size_t>(std::distance(ids_.begin(), at));
}

void FileList::setNote(std::string note) {
    if (note == note_)
        return;
    note_ = std::move(note);
    if (!entries_.empty())
        changed(0);
}

void FileList::assign(std::vector<Entry> entries) {
    aboutToChange();
    note_.clear();
    entries_ = std::move(entries);
    ids_.resize(entries_.size());
    for (EntryId& id : ids_)
        id = nextId_++;
    sources_.clear();
    for (const Entry& entry : entries_)
        ++sources_[entry.source];
    replaced();
}

std::size_t FileList::append(std::vector<Entry> entries) {
    std::vector<Entry> added;
    added.reserve(entries.size());
    for (Entry& entry : entries) {
        if (!sources_.emplace(entry.source, 1).second)
            continue;
        entry.status = Status::Waiting;
        entry.reason.clear();
        entry.showsProgress = false;
        added.push_back(std::move(entry));
    }
    if (added.empty())
        return 0;
    const std::size_t first = entries_.size();
    for (FileListView* view : views_)
        view->entriesAboutToBeAdded(first, added.size());
    entries_.insert(entries_.end(), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
    for (std::size_t i = first; i < entries_.size(); ++i)
        ids_.push_back(nextId_++);
    for (FileListView* view : views_)
        view->entriesAdded(first, added.size());
    return added.size();
}

void FileList::clear() {
    aboutToChange();
    note_.clear();
    entries_.clear();
    ids_.clear();
    sources_.clear();
    replaced();
}

void FileList::setStatus(std::size_t index, Status status) {
    Entry& entry = entries_[index];
    entry.status = status;
    entry.reason.clear();
    entry.showsProgress = false;
    entry.verified = false;
    entry.begunAnew = false;
    changed(index);
}

void FileList::setDone(std::size_t index, bool verified) {
    Entry& entry = entries_[index];
    entry.status = Status::Done;
    entry.reason.clear();
    entry.showsProgress = false;
    entry.verified = verified;
    entry.begunAnew = false;
    changed(index);
}

void FileList::setBegunAnew(std::size_t index) {
    entries_[index].begunAnew = true;
    changed(index);
}

void FileList::setFailed(std::size_t index, std::string reason) {
    Entry& entry = entries_[index];
    entry.status = Status::Error;
    entry.reason = std::move(reason);
    entry.showsProgress = false;
    entry.verified = false;
    entry.begunAnew = false;
    changed(index);
}

void FileList::setProgress(std::size_t index, std::int64_t copied, std::int64_t total) {
    Entry& entry = entries_[index];
    // A repeated report reaches no view. The flag lets the first one through even at 0 of 0, which
    // equals the initial numbers.
    if (entry.showsProgress && entry.copied == copied && entry.total == total)
        return;
    entry.showsProgress = true;
    entry.copied = copied;
    entry.total = total;
    changed(index);
}

std::size_t FileList::removeDone() {
    const bool anyDone = std::any_of(entries_.begin(), entries_.end(), [](const Entry& entry) {
        return entry.status == Status::Done;
    });
    if (!anyDone)
        return 0;
    aboutToChange();
    std::vector<std::ptrdiff_t> newIndexOf(entries_.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].status == Status::Done) {
            const auto held = sources_.find(entries_[i].source);
            if (held != sources_.end() && --held->second == 0)
                sources_.erase(held);
            continue;
        }
        newIndexOf[i] = static_cast<std::ptrdiff_t>(kept);
        if (kept != i) {
            entries_[kept] = std::move(entries_[i]);
            ids_[kept] = ids_[i];
        }
        ++kept;
    }
    const std::size_t removed = entries_.size() - kept;
    entries_.resize(kept);
    ids_.resize(kept);
    for (FileListView* view : views_)
        view->entriesRemoved(newIndexOf);
    return removed;
}

void FileList::addView(FileListView* view) {
    views_.push_back(view);
}

void FileList::removeView(FileListView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void FileList::aboutToChange() {
    for (FileListView* view : views_)
        view->entriesAboutToChange();
}

void FileList::replaced() {
    for (FileListView* view : views_)
        view->entriesReplaced();
}

void FileList::changed(std::size_t index) {
    for (FileListView* view : views_)
        view->entryChanged(index);
}

} // namespace copyrun
