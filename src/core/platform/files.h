// Files as the copy engine sees them: opening, reading, writing, cutting and closing, the
// system copy for a new target, and what an entry of a path is. (The rest of what Kestrin asks
// of the system is beside this: folders.h, places.h, names.h, signals.h, wholefiles.h; a
// copy's control and what it keeps for the next attempt: copycontrol.h, keptcopy.h.)
// Everything here behaves like the Windows calls the copy engine was designed around: reads
// deliver the full request unless they reach the end or fail, writes take all bytes or fail,
// and a failing close counts. Paths are byte strings handed to the OS unchanged.
#pragma once

#include "core/platform/copycontrol.h"

#include <cstdint>
#include <string>

namespace platform {

// What the system calls an open file, and the folder separator of its paths. The Windows
// handle is spelled as void* so that <windows.h> (and its macros) stay out of the core;
// the Windows backend turns INVALID_HANDLE_VALUE into kNoHandle.
#ifdef _WIN32
using NativeHandle = void*;
constexpr NativeHandle kNoHandle = nullptr;
constexpr char kFolderSeparator = '\\';
// Where a file name begins: after a backslash, a slash (Windows takes it too) or the colon
// of a drive ("C:name").
constexpr const char* kNameBoundaries = "\\/:";
constexpr bool kHasDriveLetters = true;
#else
using NativeHandle = int;
constexpr NativeHandle kNoHandle = -1;
constexpr char kFolderSeparator = '/';
constexpr const char* kNameBoundaries = "/";
constexpr bool kHasDriveLetters = false;
#endif

// What tells whether an open file is still the one it was: which file it is (device and inode;
// on Windows, volume serial and file index), its size, its modification time and its change
// time (in the system's own unit: nanoseconds, or 100 ns on Windows). The modification time
// can be put back by anyone (touch -d, cp -p, rsync -t, tar do); the change time moves with
// every write and no program can set it, so a file rewritten with its time put back still
// tells. Unknown when the system would not say.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::int64_t size = -1;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool known() const { return size >= 0; }
    bool operator==(const FileIdentity& other) const {
        return known() && volume == other.volume && file == other.file && size == other.size &&
               modified == other.modified && changed == other.changed;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity's modification time in whole seconds since 1970 (UTC).
inline std::int64_t modifiedSecondsSince1970(const FileIdentity& identity) {
#ifdef _WIN32
    // 100 ns steps since 1601.
    constexpr std::int64_t kStepsPerSecond = 10000000;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    return identity.modified / kStepsPerSecond - kSecondsFrom1601To1970;
#else
    constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
    const std::int64_t seconds = identity.modified / kNanosecondsPerSecond;
    return identity.modified % kNanosecondsPerSecond < 0 ? seconds - 1 : seconds;
#endif
}

// An open file. Closes itself when it goes out of scope; close() reports whether the
// close succeeded, which the engine counts as part of a copy.
class File {
public:
    File() = default;
    explicit File(NativeHandle handle) : handle_(handle) {}
    ~File() { close(); }
    File(File&& other) noexcept { takeOver(other); }
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            takeOver(other);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const { return handle_ != kNoHandle; }
    NativeHandle handle() const { return handle_; }

    // Up to `count` bytes at the current position. Returns the number delivered, fewer
    // than asked only at the end of the file, or -1 when the read failed.
    std::int32_t read(char* buffer, std::int32_t count);
    // All `count` bytes at the current position: returns `count`, or -1 when the write failed.
    std::int32_t write(const char* buffer, std::int32_t count);
    // Ends the file at the current position.
    bool cutHere();
    // Moves the current position to `offset` from the start. Before writeInWholePages() only.
    bool seekTo(std::int64_t offset);
    // Up to `count` bytes at `offset`, like read() but wherever the position is; afterwards
    // the position is undefined until the next seekTo().
    std::int32_t readAt(std::int64_t offset, char* buffer, std::int32_t count);
    // Which file this is, with its size and modification time now.
    FileIdentity identity() const;
    // The file's present size in bytes, 0 when it cannot be told (for progress reports and
    // the reservation below only).
    std::int64_t size() const;
    // Makes the disk hold room for the file's first `bytes` without changing its length or
    // content, so that a disk too full for them fails here, before anything is overwritten.
    // False, with the reason kept, only when the disk (or the user's quota) has no room, or
    // on a copy-on-write file system, which rewrites every block anew, when its free space
    // is less than `bytes`; true where the file system cannot reserve, and the writes then
    // tell as before.
    bool reserve(std::int64_t bytes);
    // Makes what was written to the file durable: its content on the disk, not only in the
    // system's cache (fdatasync; FlushFileBuffers). False, with the reason kept, when the
    // disk could not take it.
    bool flushToDisk();
    // Lets the system forget the file's content it holds in memory, once it is durable, so
    // that the next read comes from the disk (or the share) itself. Only a hint; nothing
    // where the system has no such call (Windows).
    void dropCachedContent();
    // Closes the file; false when the close failed. A second call does nothing and
    // returns true.
    bool close();

    // From now on the writes reach the system in whole memory pages: the end of a write
    // that stops inside a page is held back here (never more than a page) and goes out with
    // the next write, the cut or the close. Rewriting a file that is not in memory then
    // never makes the system read a page from the disk only to change part of it.
    // A failure to send held-back bytes shows on the call that sends them, that is the
    // next write, the cut or the close; the file then takes no more writes and no cut.
    // Until they are sent, the handle does not see the held-back bytes. Does nothing
    // for a file without positions (a pipe) or where memory pages are larger than the room
    // held for them, nor in the Windows build, which sends every write as it comes.
    void writeInWholePages();
    // How many of the bytes accepted by write() have not reached the system yet.
    std::int32_t heldBack() const { return held_; }

private:
    bool sendHeldBack();
    void takeOver(File& other) noexcept;

    // Four kibibytes, the memory page of the common processors.
    static constexpr std::int32_t kHoldRoom = 4096;

    NativeHandle handle_ = kNoHandle;
    bool wholePages_ = false;
    int sendFailure_ = 0;       // errno of a failed send in whole pages; no writes after it
    std::int64_t position_ = 0; // the system's position while writing in whole pages
    std::int32_t pageSize_ = 0;
    std::int32_t held_ = 0;
    char heldBytes_[kHoldRoom];
};

// Copies read from and overwrite regular files only (or links to them): a FIFO, a socket or
// a device fails at once with the reason "not a regular file", without blocking and without
// anything read from or written into it. A folder fails as well.

// The source of a copy, read only, at its start.
File openForReading(const std::string& path);
// An existing file for reading and writing at its start; nothing is emptied or created.
File openExistingForReadWrite(const std::string& path);

// Whether `file` lies on a share (a network file system, FUSE) whose writes may be confirmed
// before its server has them, so that a link that drops can lose the last ones: only a sync
// proves what the server holds.
bool writesCrossANetwork(const File& file);

// Copies the content of `source` into a new file at `target`. The file is written where no
// one sees it and gets the target's name only once it is complete, with the source's
// permission bits and modification time; an entry that is under that name by then is never
// replaced (the copy fails: "a file appeared under this name during the copy"). A failed
// copy leaves nothing behind, and a process killed during the copy leaves nothing under the
// target's name. `control` takes the progress, may abandon the copy or hold back its naming,
// and learns the side and reason of a failure.
// With `verify`, the copy proves itself before it is named (verify.h): a copy that does not
// read back as the source fails and is never named.
bool systemCopy(const std::string& source, const std::string& target, CopyControl& control,
                bool verify);
// For a system copy that was abandoned and whose thread has not come back in time (a call
// of it waits on a share): removes the hidden file it writes, from the caller's thread, so
// that a program that ends now leaves nothing behind. Where the system lets no one remove a
// file that is open (Windows, some shares), it stays for the next copy's clean-up.
void removeHiddenFileOf(CopyControl& control);

// The reason for the last failure of a call of this layer on the calling thread, as the
// system words it ("No space left on device") or as this layer does ("not a regular file").
// Like the Windows last error, a success does not clear it.
std::string lastFailure();
// Whether that failure was the file system's want of room (a full disk, a quota reached).
bool lastFailureWasNoRoom();
// The bytes the calling user may still write to the file system of `folder`; -1 when that
// cannot be told.
std::int64_t freeSpaceIn(const std::string& folder);

enum class EntryKind { None, File, Folder };
// What the file system holds under `path`: no entry, a folder (or a link to one), or any
// other entry (a dangling link included).
EntryKind lookUpEntry(const std::string& path);
// The identity of the file a path names now (a link followed); unknown when there is none.
FileIdentity identityOfPath(const std::string& path);
// True when an entry of that name exists, of any kind.
inline bool entryExists(const std::string& path) {
    return lookUpEntry(path) != EntryKind::None;
}

// The full path of the running program file.
std::string programPath();

} // namespace platform
