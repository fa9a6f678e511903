// Windows backend of the platform layer: the Win32 file calls the copy engine was designed
// around, with the promises the POSIX backend makes where Win32 allows them.
#include "core/platform/failures_win32.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "core/platform/keptcopy.h"
#include "core/platform/names.h"
#include "core/platform/sourceend.h"
#include "core/platform/verify.h"

#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

thread_local std::string lastFailureText;
thread_local bool failedReading = false; // the last failure was a read of a file's content
thread_local bool failedForRoom = false; // the last failure was a full disk or quota

constexpr DWORD kShareWithOthers = FILE_SHARE_READ | FILE_SHARE_WRITE;

const char kNotARegularFile[] = "not a regular file";
const char kAppearedMeanwhile[] = "a file appeared under this name during the copy";
const char kFolderTooLong[] =
    "the folder's path is too long for the temporary file the copy is written to first";

constexpr DWORD kTemporaryAttempts = 1000;

// The length of a path as the system counts it against MAX_PATH.
int charactersIn(const std::string& path) {
    return MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
}

HANDLE nativeOf(NativeHandle handle) {
    return static_cast<HANDLE>(handle);
}

// The fault seam speaks errno values, as the tests do on every system; here they become the
// Windows codes a real disk would give, so that the reason reads as Windows words it.
DWORD windowsCodeFor(int error) {
    switch (error) {
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    default:
        return ERROR_WRITE_FAULT;
    }
}

bool injectedFailure(faults::Call call) {
    int error = 0;
    if (!faults::detail::shouldFail(call, &error))
        return false;
    win32::rememberFailure(windowsCodeFor(error));
    return true;
}

// A folder cannot be opened as a file: Windows says "access denied", which would send the
// user looking for missing rights.
bool rememberOpenFailure(const std::string& path) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return win32::rememberFailure(win32::kFolderInTheWay);
    return win32::rememberFailure(error);
}

// Opens with the share modes that let other programs read and write the file meanwhile.
// Only disk files are accepted: a console, a pipe or a device such as NUL is never read or
// written as if it were one.
File openDiskFile(const std::string& path, DWORD access, DWORD disposition) {
    const HANDLE handle = CreateFileA(path.c_str(), access, kShareWithOthers, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        rememberOpenFailure(path);
        return File();
    }
    File file(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        win32::rememberFailureText(kNotARegularFile);
        return File();
    }
    return file;
}

DWORD attributesOf(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeTemporary(const std::string& path) {
    // The system copy carries the source's read-only attribute over, which would keep
    // DeleteFile from removing it.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

// A temporary file that goes away again unless it was given its final name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!path_.empty())
            removeTemporary(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void take(std::string path) { path_ = std::move(path); }
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

struct CopyProgress {
    CopyControl& control;
    std::int64_t reported = 0;

    bool abandoned() const { return control.abandoned(); }
};

// Keeps the failure just remembered in `control`, with the side it happened on.
bool failedOn(CopyControl& control, FailedSide side) {
    control.fail(side, lastFailureText, failedForRoom);
    return false;
}

// Which side a failed system copy failed on. The source was open a moment before, and the
// copy makes its temporary itself: a missing file or folder is the target folder's when that
// folder is missing (or was taken away), else the source's, which went since; an unreadable
// source gives the rest of the source's codes.
FailedSide sideOfSystemCopyFailure(DWORD error, const std::string& target) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        // The copy makes its file itself, so "not found" may be either side: the target's
        // folder is looked at, since it stays where it is while a source that went in the
        // moment since it was opened is the source's failure.
        return isFolder(attributesOf(folderPartOf(target))) ? FailedSide::Source
                                                            : FailedSide::TargetFolder;
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
        return FailedSide::Source;
    default:
        return FailedSide::TargetFolder;
    }
}

// Called by the system copy between its pieces (by Windows; Wine's copy does not call it,
// so the end of the copy reports once more).
DWORD CALLBACK onCopyProgress(LARGE_INTEGER totalSize, LARGE_INTEGER transferred, LARGE_INTEGER,
                              LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE, LPVOID data) {
    auto* progress = static_cast<CopyProgress*>(data);
    progress->reported = transferred.QuadPart;
    progress->control.reportProgress(transferred.QuadPart, totalSize.QuadPart);
    return progress->abandoned() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

std::int32_t failedTransfer() {
    win32::rememberLastError();
    return -1;
}

} // namespace

namespace win32 {

bool rememberFailure(unsigned long code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    // The system's texts end in a full stop and a line break; the reason is shown inside
    // a sentence of the program's own.
    while (!reason.empty() && (std::strchr(" \t\r\n.", reason.back()) != nullptr))
        reason.pop_back();
    if (reason.empty())
        reason = code == kFolderInTheWay ? "is a folder" : "Windows error " + std::to_string(code);
    lastFailureText = reason;
    failedReading = false;
    failedForRoom = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
    SetLastError(code);
    return false;
}

bool rememberLastError() {
    return rememberFailure(GetLastError());
}

bool rememberFailureText(const std::string& reason) {
    lastFailureText = reason;
    failedReading = false;
    failedForRoom = false;
    return false;
}

bool temporaryPathBeside(const std::string& path, std::string* temporary) {
    // Names made here rather than by GetTempFileNameA, which writes a name of any length into
    // a buffer of MAX_PATH characters and documents a folder of at most MAX_PATH - 14
    // characters.
    // Empty when the path names no folder: the temporary then goes to the current folder.
    const std::string folder = folderPartOf(path);
    removeLeftoverTemporaries(folder);
    std::string name = folder + temporaryName(TemporaryForm::Own);
    // The "A" calls take paths of fewer than MAX_PATH characters (UTF-16 units, not bytes).
    // A folder too long for the program's own form still takes the old short one, which
    // the clean-up never removes: a user may have made a file of that name.
    if (charactersIn(name) >= MAX_PATH)
        name = folder + temporaryName(TemporaryForm::Short);
    if (charactersIn(name) >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return rememberFailureText(kFolderTooLong);
    }
    *temporary = std::move(name);
    return true;
}

bool reserveTemporaryBeside(const std::string& path, std::string* temporary, HeldTemporary* held) {
    for (DWORD attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        std::string name;
        if (!temporaryPathBeside(path, &name))
            return false;
        // A temporary cannot be marked for deletion from its creation on: it is opened again
        // to be written, and neither a file whose deletion is pending nor one held open for
        // deletion lets it (Windows and Wine refuse with a sharing violation). A killed
        // writer's temporary is removed by the next copy into the folder instead.
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, kShareWithOthers, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            held->hold(handle);
            *temporary = name;
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            continue;
        // A missing folder is "path not found", which is what the user needs to hear; some
        // systems call it an invalid folder name.
        return rememberFailure(error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error);
    }
    return rememberFailure(ERROR_FILE_EXISTS);
}

} // namespace win32

// Writes go to the system as they come: nothing is ever held back here.
void File::takeOver(File& other) noexcept {
    handle_ = std::exchange(other.handle_, kNoHandle);
}

void File::writeInWholePages() {}

bool File::sendHeldBack() {
    return true;
}

std::int32_t File::read(char* buffer, std::int32_t count) {
    std::int32_t total = 0;
    while (total < count) {
        faults::detail::waitForRead(count - total);
        if (injectedFailure(faults::Call::Read)) {
            failedReading = true;
            return -1;
        }
        DWORD delivered = 0;
        if (!ReadFile(nativeOf(handle_), buffer + total, static_cast<DWORD>(count - total),
                      &delivered, nullptr)) {
            failedTransfer();
            failedReading = true;
            return -1;
        }
        faults::detail::countRead(delivered);
        if (delivered == 0)
            break;
        total += static_cast<std::int32_t>(delivered);
    }
    return total;
}

std::int32_t File::write(const char* buffer, std::int32_t count) {
    std::int32_t total = 0;
    while (total < count) {
        if (injectedFailure(faults::Call::Write))
            return -1;
        DWORD accepted = 0;
        if (!WriteFile(nativeOf(handle_), buffer + total, static_cast<DWORD>(count - total),
                       &accepted, nullptr))
            return failedTransfer();
        if (accepted == 0) {
            win32::rememberFailure(ERROR_DISK_FULL);
            return -1;
        }
        total += static_cast<std::int32_t>(accepted);
    }
    return total;
}

bool File::cutHere() {
    if (injectedFailure(faults::Call::Cut))
        return false;
    return SetEndOfFile(nativeOf(handle_)) || win32::rememberLastError();
}

bool File::reserve(std::int64_t bytes) {
    // Only ever more than the file has: a smaller allocation would cut the file.
    if (!isOpen() || bytes <= size())
        return true;
    FILE_ALLOCATION_INFO allocation;
    allocation.AllocationSize.QuadPart = bytes;
    if (SetFileInformationByHandle(nativeOf(handle_), FileAllocationInfo, &allocation,
                                   sizeof allocation))
        return true;
    // Only a missing room is an answer; elsewhere the writes tell, as without it.
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        return win32::rememberFailure(error);
    return true;
}

bool File::seekTo(std::int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(nativeOf(handle_), to, nullptr, FILE_BEGIN) ||
           win32::rememberLastError();
}

std::int32_t File::readAt(std::int64_t offset, char* buffer, std::int32_t count) {
    std::int32_t total = 0;
    while (total < count) {
        OVERLAPPED at = {};
        const auto position = static_cast<std::uint64_t>(offset + total);
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD delivered = 0;
        if (!ReadFile(nativeOf(handle_), buffer + total, static_cast<DWORD>(count - total),
                      &delivered, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                break;
            failedTransfer();
            failedReading = true;
            return -1;
        }
        faults::detail::countRead(delivered);
        if (delivered == 0)
            break;
        total += static_cast<std::int32_t>(delivered);
    }
    return total;
}

namespace {
FileIdentity identityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return FileIdentity();
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size =
        static_cast<std::int64_t>((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity.modified =
        static_cast<std::int64_t>((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                  info.ftLastWriteTime.dwLowDateTime);
    // The change time is the one no program can put back. A file system that does not keep
    // it answers 0 on both looks, which compares equal as before.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        identity.changed = basic.ChangeTime.QuadPart;
    return identity;
}
} // namespace

FileIdentity File::identity() const {
    return isOpen() ? identityOfHandle(nativeOf(handle_)) : FileIdentity();
}

FileIdentity identityOfPath(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FileIdentity();
    const FileIdentity identity = identityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

// A new target's unfinished temporary, kept under its own name between attempts. Held open
// meanwhile, so that no clean-up of leftovers (this process's or another's) takes it for a
// killed copy's; removed when the kept copy is dropped.
struct KeptCopy::Partial {
    std::string path;
    win32::HeldTemporary held;

    ~Partial() {
        held.release();
        if (!path.empty())
            removeTemporary(path);
    }
};
KeptCopy::KeptCopy() = default;
KeptCopy::~KeptCopy() = default;

// Not told here yet: a rewrite that lost writes on a Windows share begins anew, as before.
bool writesCrossANetwork(const File&) {
    return false;
}

bool File::flushToDisk() {
    if (injectedFailure(faults::Call::Sync))
        return false;
    return FlushFileBuffers(nativeOf(handle_)) || win32::rememberLastError();
}

// Windows has no call to forget one file's cached content; the read-back may come from memory.
void File::dropCachedContent() {}

std::int64_t File::size() const {
    LARGE_INTEGER size;
    return isOpen() && GetFileSizeEx(nativeOf(handle_), &size) ? size.QuadPart : 0;
}

bool File::close() {
    if (!isOpen())
        return true;
    const HANDLE handle = nativeOf(std::exchange(handle_, kNoHandle));
    if (injectedFailure(faults::Call::Close)) {
        CloseHandle(handle);
        return false;
    }
    return CloseHandle(handle) || win32::rememberLastError();
}

File openForReading(const std::string& path) {
    return openDiskFile(path, GENERIC_READ, OPEN_EXISTING);
}

File openExistingForReadWrite(const std::string& path) {
    return openDiskFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
}

namespace {

// What the source's one open before the system copy tells of it. Asked for one by one rather
// than through GetFileInformationByHandle (or FileIdInfo), whose volume serial number Wine
// answers through a round trip to its mount manager, another process, for every file.
struct SourceFacts {
    std::int64_t size = 0;
    FILE_BASIC_INFO basics{};
    // The file's number on its volume, as GetFileInformationByHandle tells it; 0 when the
    // file system does not say.
    std::uint64_t file = 0;

    bool takeFrom(HANDLE handle) {
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(handle, &length) ||
            !GetFileInformationByHandleEx(handle, FileBasicInfo, &basics, sizeof basics))
            return win32::rememberLastError();
        size = length.QuadPart;
        IO_STATUS_BLOCK status{};
        FILE_INTERNAL_INFORMATION internal{};
        if (NtQueryInformationFile(handle, &status, &internal, sizeof internal,
                                   FileInternalInformation) >= 0)
            file = static_cast<std::uint64_t>(internal.IndexNumber.QuadPart);
        return true;
    }
};

// What the system's copy read, as far as its open told: the source now, when it is still that
// file (its number; the path, and with it the volume, is the same), of that size and time.
// (The change time, which that open did not ask for, is taken now: on the next attempt it
// tells every change since.) Unknown when the source changed.
FileIdentity sourceAsCopied(const std::string& source, const SourceFacts& opened) {
    const FileIdentity now = identityOfPath(source);
    const bool same = now.known() && opened.file != 0 && now.file == opened.file &&
                      now.size == opened.size &&
                      now.modified == opened.basics.LastWriteTime.QuadPart;
    return same ? now : FileIdentity();
}

// Keeps the temporary of a copy that broke off for the next attempt, under its own name and
// held open: it holds the first bytes of `source` (as it was read) as far as it reaches.
// Otherwise it goes with `temporary`, as before.
void keepTemporary(CopyControl& control, TemporaryFile& temporary, const std::string& target,
                   const FileIdentity& source) {
    if (!source.known() || (control.abandoned() && !control.keepsWhatArrived()))
        return;
    const HANDLE holding = CreateFileA(temporary.path().c_str(), GENERIC_READ, kShareWithOthers,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holding == INVALID_HANDLE_VALUE)
        return;
    auto kept = std::make_unique<KeptCopy>();
    kept->partial = std::make_unique<KeptCopy::Partial>();
    kept->partial->held.hold(holding);
    kept->targetAsLeft = identityOfHandle(holding);
    if (kept->targetAsLeft.size <= 0 || kept->targetAsLeft.size > source.size)
        return;
    kept->target = target;
    kept->bytes = kept->targetAsLeft.size;
    kept->total = source.size;
    kept->sourceAsCopied = source;
    kept->partial->path = temporary.path();
    temporary.keep();
    control.keep(std::move(kept));
}

// The kept temporary, opened again by its name: the handle that wrote it may have died with a
// share's link, and a share whose link came back answers a new open while it fails every read
// and write of the old one. Found as the same file, no longer than it was left and, at that
// length, of the time it was left with, no one removed or replaced it. (Shorter, it lost the
// last writes its server had confirmed: it goes on from where it ends.)
File reopenKept(const KeptCopy& kept, bool* stillNamed) {
    File file = openExistingForReadWrite(kept.partial->path);
    const FileIdentity now = file.identity();
    const FileIdentity& left = kept.targetAsLeft;
    *stillNamed = now.known() && now.volume == left.volume && now.file == left.file &&
                  now.size <= left.size && (now.size < left.size || now.modified == left.modified);
    return file;
}

bool isNotFound(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Pieces of the copy that goes on from a kept temporary: large enough for a share, small
// enough that a drop loses little of what was sent.
constexpr std::int32_t kResumePiece = 1 << 20;

enum class GoneOn { Copied, Failed, NotResumable };

// The temporary an earlier attempt kept, gone on from where the resume rule says, with the
// program's own reads and writes (the system's copy can only begin anew). NotResumable when
// the rule refuses it: it is removed, and the copy begins anew.
// Once Copied, the complete file is in `*complete`, of the source `*copiedFrom`, with
// `*reported` bytes told as copied; it is then named as the system copy's is.
GoneOn goOnFromKept(const std::string& source, const std::string& target,
                    std::unique_ptr<KeptCopy> kept, CopyControl& control, bool verify,
                    TemporaryFile* complete, FileIdentity* copiedFrom, std::int64_t* reported) {
    File in = openForReading(source);
    if (!in.isOpen()) {
        failedOn(control, FailedSide::Source);
        control.keep(std::move(kept)); // for when the source answers again
        return GoneOn::Failed;
    }
    CopyStart start;
    start.target = target;
    start.source = &in;
    start.sourceNow = in.identity();
    File out = reopenKept(*kept, &start.writtenStillNamed);
    if (!out.isOpen() && !isNotFound(GetLastError())) {
        // A share that does not answer yet: the temporary may still be whole there.
        failedOn(control, FailedSide::TargetFolder);
        control.keep(std::move(kept));
        return GoneOn::Failed;
    }
    start.written = out.isOpen() ? &out : nullptr;
    const ResumePoint point = resumeOffset(kept.get(), start);
    if (point.sourceChanged)
        control.reportBegunAnew();
    if (point.offset <= 0) {
        out.close();
        return GoneOn::NotResumable;
    }
    // From here the temporary is this copy's: removed by it on a failure that keeps nothing.
    TemporaryFile temporary;
    temporary.take(std::exchange(kept->partial->path, std::string()));
    const FileIdentity sourceNow = start.sourceNow;
    const std::int64_t offset = point.offset;
    const auto keepIt = [&] {
        out.close();
        kept.reset();
        keepTemporary(control, temporary, target, sourceNow);
    };
    const auto fail = [&](FailedSide side) {
        failedOn(control, side);
        keepIt();
        return GoneOn::Failed;
    };
    // The proof covers the whole file: the kept part of the source is read again for it.
    ContentHash sourceRead;
    if (verify && (!sourceRead.addFrom(in, 0, offset) || !in.seekTo(offset)))
        return fail(FailedSide::Source);
    control.reportProgress(offset, sourceNow.size);
    std::vector<char> buffer(kResumePiece);
    std::int64_t copied = offset;
    for (;;) {
        if (control.abandoned()) {
            win32::rememberFailureText(kCopyAbandoned);
            return fail(FailedSide::None);
        }
        const std::int32_t n = in.read(buffer.data(), kResumePiece);
        if (n < 0)
            return fail(FailedSide::Source);
        if (n == 0)
            break;
        if (verify)
            sourceRead.add(buffer.data(), static_cast<std::size_t>(n));
        if (out.write(buffer.data(), n) != n)
            return fail(FailedSide::TargetFolder);
        copied += n;
        control.reportProgress(copied, sourceNow.size);
        if (n < kResumePiece)
            break;
    }
    // A source that ended before its size without having shrunk broke off like a failed read.
    if (endedEarly(in, source, copied, sourceNow.size)) {
        control.fail(FailedSide::Source, endedEarlyReason(copied, sourceNow.size));
        keepIt();
        return GoneOn::Failed;
    }
    // A copy that does not read back as the source is never named, and nothing of it is kept.
    if (verify) {
        const std::string proof = verifyCopy(in, out, sourceRead);
        if (!proof.empty()) {
            control.fail(FailedSide::None, proof);
            out.close();
            kept.reset(); // lets go of the hold, so that the removal can take the file
            return GoneOn::Failed;
        }
    }
    if (!in.close())
        return fail(FailedSide::Source);
    if (!out.close())
        return fail(FailedSide::TargetFolder);
    // The naming holds the file again, with an open of its own.
    kept.reset();
    complete->take(temporary.path());
    temporary.keep();
    *copiedFrom = sourceNow;
    *reported = copied;
    return GoneOn::Copied;
}

} // namespace

namespace {

// The path as the native calls take it: "\\??\\" before the full path (UNC paths as
// "\\??\\UNC\\server\\share\\...").
std::wstring nativePathOf(const std::string& path) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    if (full.empty())
        return std::wstring();
    full.resize(
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return L"\\??\\" + full.substr(4);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

// Gives the file held open (with DELETE access) the name `target`, failing rather than
// replacing a file there, as MoveFileEx without MOVEFILE_REPLACE_EXISTING does.
bool renameHeld(HANDLE held, const std::string& target) {
    const std::wstring name = nativePathOf(target);
    if (name.empty())
        return false;
    const std::size_t bytes = name.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, name.data(), bytes);
    return SetFileInformationByHandle(held, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

} // namespace

// The system's own copy, into a temporary name beside the target that is then moved to the
// target's name without replacing anything: the file appears there only complete, and a
// file that someone else put there meanwhile is never destroyed. A failed copy leaves
// nothing behind.
bool systemCopy(const std::string& source, const std::string& target, CopyControl& control,
                bool verify) {
    // Only disk files: the system copy would read a device or a pipe forever. The one open
    // that checks this also tells the size, the read-only attribute and which file it is, so
    // the source's path is not looked up again for them.
    SourceFacts sourceFacts;
    {
        File in = openForReading(source);
        if (!in.isOpen() || !sourceFacts.takeFrom(nativeOf(in.handle())))
            return failedOn(control, FailedSide::Source);
        if (!in.close())
            return failedOn(control, FailedSide::Source);
    }
    const std::int64_t total = sourceFacts.size;
    // The copy makes its temporary itself, failing if the name exists: that create is the
    // name's reservation, and the copy's own open holds the file while it is written.
    // Copying into a file made beforehand cost a second create, an open to tell it from the
    // source and, since the system copy then empties the existing file first, made ext4
    // write the whole content out when the copy closed it (a file emptied and rewritten is
    // flushed at its close, to keep a replaced file's content).
    TemporaryFile temporary;
    // Declared after `temporary`, so that a failure lets go of the file before its removal.
    win32::HeldTemporary held;
    CopyProgress state{control};
    // A temporary that an earlier attempt kept goes on where it broke off; the system's copy,
    // which always begins at byte 0, is the first attempt's. Nothing else kept can be gone on
    // from here (a rewrite in place kept for a target that is gone since).
    FileIdentity resumedFrom;
    std::unique_ptr<KeptCopy> kept = control.takeKept();
    if (kept && kept->partial && !kept->inPlace &&
        goOnFromKept(source, target, std::move(kept), control, verify, &temporary, &resumedFrom,
                     &state.reported) == GoneOn::Failed)
        return false;
    kept.reset();
    const bool resumed = !temporary.path().empty();
    // What arrived, kept for the next attempt where it may go on from it.
    const auto keepWhatArrived = [&] {
        keepTemporary(control, temporary, target,
                      resumed ? resumedFrom : sourceAsCopied(source, sourceFacts));
    };
    // Known at once, rather than after copying the whole content next to it.
    if (!control.targetKnownMissing() && isFolder(attributesOf(target))) {
        win32::rememberFailure(win32::kFolderInTheWay);
        return failedOn(control, FailedSide::TargetFolder);
    }

    BOOL cancel = FALSE;
    for (DWORD attempt = 0; temporary.path().empty(); ++attempt) {
        std::string name;
        if (!win32::temporaryPathBeside(target, &name))
            return failedOn(control, FailedSide::TargetFolder);
        int injected = 0;
        const bool copied = faults::detail::shouldFail(faults::Call::SystemCopy, &injected)
                                ? (SetLastError(windowsCodeFor(injected)), false)
                                : CopyFileExA(source.c_str(), name.c_str(), onCopyProgress, &state,
                                              &cancel, COPY_FILE_FAIL_IF_EXISTS) != 0;
        if (copied) {
            temporary.take(name);
            break;
        }
        const DWORD error = GetLastError();
        // Someone else's file: drawn again, and never removed.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
            if (attempt + 1 < kTemporaryAttempts)
                continue;
            win32::rememberFailure(error);
            return failedOn(control, FailedSide::TargetFolder);
        }
        // A copy that failed after making its file leaves it: removed with the temporary.
        temporary.take(name);
        if (state.abandoned()) {
            win32::rememberFailureText(kCopyAbandoned);
            failedOn(control, FailedSide::None);
            if (control.keepsWhatArrived()) // a second Stop, for a later run
                keepWhatArrived();
            return false;
        }
        // A missing folder is "path not found", which is what the user needs to hear; some
        // systems call it an invalid folder name.
        const FailedSide side = sideOfSystemCopyFailure(error, target);
        win32::rememberFailure(error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error);
        failedOn(control, side);
        // What arrived before the break is kept: the next attempt goes on from there.
        keepWhatArrived();
        return false;
    }
    // The system copy reads the source out of sight: the proof reads it once more, then the
    // copy back from its disk. A copy that differs is never named. (A resumed copy proved
    // itself.)
    if (verify && !resumed && !state.abandoned()) {
        File in = openForReading(source);
        ContentHash sourceRead;
        if (!in.isOpen() || !sourceRead.addFrom(in, 0, in.size()))
            return failedOn(control, FailedSide::Source);
        File copied = openExistingForReadWrite(temporary.path());
        if (!copied.isOpen())
            return failedOn(control, FailedSide::TargetFolder);
        const std::string proof = verifyCopy(in, copied, sourceRead);
        if (!proof.empty()) {
            control.fail(FailedSide::None, proof);
            return false;
        }
    }
    // Held open again until its move: while the copy waits to be named, no clean-up of another
    // copy into this folder takes the finished file for a killed copy's leftover. The hold is
    // allowed to rename it, so that the move needs no open of its own (under Wine one more
    // round trip to its server; on a share, requests) and nothing is let go before it.
    const HANDLE holding =
        CreateFileA(temporary.path().c_str(), GENERIC_READ | DELETE, kShareWithOthers, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (holding == INVALID_HANDLE_VALUE) {
        win32::rememberLastError();
        return failedOn(control, FailedSide::TargetFolder);
    }
    held.hold(holding);
    // The system's copy ends where the source's reads end, and a share whose link dropped
    // may end them early without a failure: a file shorter than the source, which has not
    // shrunk, broke off. (A resumed copy looked itself.)
    LARGE_INTEGER arrived{};
    if (!resumed && GetFileSizeEx(holding, &arrived) && arrived.QuadPart < total &&
        endedEarly(File(), source, arrived.QuadPart, total)) {
        control.fail(FailedSide::Source, endedEarlyReason(arrived.QuadPart, total));
        held.release();
        keepWhatArrived();
        return false;
    }
    // Wine's copy calls no progress routine: an abandon then shows only here.
    if (state.abandoned() || !control.mayName()) {
        win32::rememberFailureText(kCopyAbandoned);
        failedOn(control, FailedSide::None);
        held.release();
        if (control.keepsWhatArrived()) // a second Stop, for a later run
            keepWhatArrived();
        return false;
    }

    // Renamed through the hold, without replacing what is there.
    if (!renameHeld(holding, target)) {
        const DWORD error = GetLastError();
        held.release();
        if (isFolder(attributesOf(target))) {
            win32::rememberFailure(win32::kFolderInTheWay);
            return failedOn(control, FailedSide::TargetFolder);
        }
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            win32::rememberFailureText(kAppearedMeanwhile);
            return failedOn(control, FailedSide::Target);
        }
        win32::rememberFailure(error);
        failedOn(control, FailedSide::TargetFolder);
        // Whole as far as this copy knows: the next attempt proves it and names it.
        keepWhatArrived();
        return false;
    }
    held.release();
    temporary.keep();
    // Windows' copy gives the new file the source's read-only attribute, as Explorer's does;
    // Wine's does not always. Set here, both systems agree.
    if ((sourceFacts.basics.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        const DWORD targetAttributes = attributesOf(target);
        if (targetAttributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesA(target.c_str(), targetAttributes | FILE_ATTRIBUTE_READONLY);
    }
    if (state.reported < total)
        control.reportProgress(total, total);
    return true;
}

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A path that FindFirstFileA finds no entry for even where it names a folder: one ending in a
// separator or a drive's colon (C:\ and C:), or a share's root (\\server\share). Counted
// in characters: in a double-byte code page a character's second byte may be a backslash.
bool mayNameFolderWithoutEntry(const std::string& path) {
    if (endsInNameBoundary(path))
        return true;
    if (path.size() < 2 || !isSeparator(path[0]) || !isSeparator(path[1]))
        return false;
    // The share's root: the boundary before its name is the only one after the leading two.
    const std::size_t share = lastNameBoundary(path);
    return share != std::string::npos && share > 1 && lastNameBoundary(path.substr(0, share)) == 1;
}

} // namespace

EntryKind lookUpEntry(const std::string& path) {
    // FindFirstFileA would take these as a pattern and find some other file.
    if (path.empty() || path.find_first_of("*?") != std::string::npos)
        return EntryKind::None;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's root, a share's root or a path ending in a separator is no entry of a
        // folder, but it names a folder all the same. Any other path is looked at only once:
        // on a share each look is a request, under Wine a read of the whole folder.
        return mayNameFolderWithoutEntry(path) && isFolder(attributesOf(path)) ? EntryKind::Folder
                                                                               : EntryKind::None;
    }
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
                                                                    : EntryKind::File;
}

std::string lastFailure() {
    return lastFailureText;
}

void removeHiddenFileOf(CopyControl&) {
    // The copy holds its temporary open without sharing its removal: only the next copy's
    // clean-up, once this process has ended, can take it.
}

bool lastFailureWasNoRoom() {
    return failedForRoom;
}

std::int64_t freeSpaceIn(const std::string& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(folder.empty() ? nullptr : folder.c_str(), &available, nullptr,
                             nullptr))
        return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}

std::string programPath() {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (length == 0)
            return std::string();
        if (length < size)
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

namespace detail {
// Windows has no file system whose sizes are made up: every size is the content's.
bool sizeIsContentLength(const File&) {
    return true;
}
} // namespace detail

} // namespace platform
