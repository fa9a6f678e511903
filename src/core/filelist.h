// The files of a copy run: one list of entries, each a source file with its status word, the
// reason of its last failure and the progress of its copy. Both windows show it as two lists
// side by side; keeping one entry per file is what keeps a status beside its own file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace copyrun {

enum class Status { Waiting, Copying, Done, Error, Exists };

// The word shown for each status: "waiting", "copy ...", "done", "error", "exists". These
// are the only places the words are written.
const char* statusWord(Status status);

// Told with an entry whose copy began at byte 0 although an earlier attempt had kept part of
// it: the kept part was of no use.
extern const char* const kSourceChangedNote;

struct Entry {
    std::string source; // the file's full path, as the file system's bytes
    bool exact = true;  // false: the window could only approximate the name (never copied)
    // Where the file goes under the target folder: empty for its own file name; for a file
    // of a dropped folder the path from that folder's parent ("photos/2024/a.jpg").
    std::string targetName;
    bool isFolder = false; // an empty folder of a dropped tree: its copy makes the folder
    // Why the entry can never be copied (a folder that could not be read, a link to a
    // folder, which is never followed); it fails at once with this reason. Empty otherwise.
    std::string refusal;
    Status status = Status::Waiting;
    std::string reason;    // why the last copy failed, for the user; empty otherwise
    bool verified = false; // "done" by a copy that was read back and compared
    // This attempt began at byte 0 although an earlier one had kept part of the file, because
    // the source changed since (kSourceChangedNote).
    bool begunAnew = false;
    bool showsProgress = false; // the entry is being copied and has reported progress
    std::int64_t copied = 0;    // bytes that reached the target so far
    std::int64_t total = 0;     // the source's size when the copy began; 0 when unknown
};

// The path under the target folder an entry goes to: its targetName, else its file name.
std::string targetNameOf(const Entry& entry);

// A change of the list, told to every view of it.
class FileListView {
public:
    virtual ~FileListView() = default;
    // Told before the entries are replaced or swept, while they still stand where they were.
    virtual void entriesAboutToChange() {}
    // Every entry may be new: the list was filled, emptied or replaced.
    virtual void entriesReplaced() = 0;
    // The status, reason or progress of one entry changed.
    virtual void entryChanged(std::size_t index) = 0;
    // Entries were taken out in one sweep; `newIndexOf[old]` is where the entry that stood at
    // `old` stands now, or -1 when it went.
    virtual void entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) = 0;
    // `count` entries are about to be added at the end, from index `first` on; then they
    // were. Views that show rows must take both.
    virtual void entriesAboutToBeAdded(std::size_t /*first*/, std::size_t /*count*/) {}
    virtual void entriesAdded(std::size_t /*first*/, std::size_t /*count*/) {}
};

class FileList {
public:
    // Stands for one entry for as long as it is in the list, wherever it moves to.
    using EntryId = std::uint64_t;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    FileList() = default;
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& at(std::size_t index) const { return entries_[index]; }
    EntryId idAt(std::size_t index) const { return ids_[index]; }
    // Where the entry stands now, or npos once it has gone. `hint`: where it stood last.
    std::size_t find(EntryId id, std::size_t hint = npos) const;

    // A confirmed selection: the files replace the whole list, each "waiting".
    void assign(std::vector<Entry> entries);
    // A drop: the files go to the end of the list, each "waiting", except those whose source
    // is in the list already. Returns how many were added.
    std::size_t append(std::vector<Entry> entries);
    void clear();
    bool holds(const std::string& source) const { return sources_.count(source) != 0; }

    // A new status drops the reason and the progress.
    void setStatus(std::size_t index, Status status);
    void setFailed(std::size_t index, std::string reason);
    // "done", by a copy that was verified or not.
    void setDone(std::size_t index, bool verified);
    // After the status of this attempt: it began anew because the source changed.
    void setBegunAnew(std::size_t index);
    void setProgress(std::size_t index, std::int64_t copied, std::int64_t total);

    // A line about the whole list, shown with its first entry (empty: none): every entry left
    // failed for the same reason. A new selection or an emptied list drops it.
    const std::string& note() const { return note_; }
    void setNote(std::string note);

    // Takes every entry showing "done" out and keeps the others in their order, in one sweep
    // (a pass over 100,000 files must not pay for each removal with a shift of the rest).
    // Returns how many went.
    std::size_t removeDone();

    void addView(FileListView* view);
    void removeView(FileListView* view);

private:
    void aboutToChange();
    void replaced();
    void changed(std::size_t index);

    std::vector<Entry> entries_;
    std::vector<EntryId> ids_; // rising from front to back: entries never change their order
    EntryId nextId_ = 1;
    // How many entries have each source, so that a drop adds none twice. A selection may
    // hold a path twice.
    std::unordered_map<std::string, std::size_t> sources_;
    std::vector<FileListView*> views_;
    std::string note_;
};

} // namespace copyrun
