// Windows backend for whole-file reads and safe rewrites.
#include "core/platform/failures_win32.h"
#include "core/platform/filecontent.h"
#include "core/platform/files.h"
#include "core/platform/wholefiles.h"

#include <windows.h>

namespace platform {

namespace {

// Rewrites an existing file where it stands, for a folder that takes no temporary file
// (a portable copy in a folder the user may not write, with a Kestrin.ini the user may). The
// new content is written whole over the old before the file is cut to its length and
// flushed, so that a write failing midway leaves the file no shorter than it was: new bytes,
// then old ones.
bool rewriteInPlace(const std::string& path, const std::string& content) {
    File file(openExistingForReadWrite(path));
    const bool written =
        file.isOpen() && writeWhole(file, content) && file.cutHere() &&
        (FlushFileBuffers(static_cast<HANDLE>(file.handle())) || win32::rememberLastError());
    return file.close() && written;
}

// Writes `content` to a new temporary file beside `path`, flushed to the disk, and puts it in
// the place of `path`. An existing file is replaced by ReplaceFileA, which keeps what Windows
// keeps with a file's identity (its attributes, its access rights, its creation time); a new
// one is moved into place. The temporary file is removed again on every failure, so `path`
// is either the old or the new file. Where the folder refuses the temporary file, an
// existing file is rewritten in place instead (above).
bool replaceFile(const std::string& path, const std::string& content, bool exists) {
    std::string temporary;
    win32::HeldTemporary held;
    if (!win32::reserveTemporaryBeside(path, &temporary, &held)) {
        if (exists && GetLastError() == ERROR_ACCESS_DENIED)
            return rewriteInPlace(path, content);
        return false;
    }

    bool written;
    {
        File file(openExistingForReadWrite(temporary));
        written =
            file.isOpen() && writeWhole(file, content) &&
            (FlushFileBuffers(static_cast<HANDLE>(file.handle())) || win32::rememberLastError());
        written = file.close() && written;
    }
    held.release(); // before the rename, and before a removal after a failure
    if (written) {
        written = exists ? ReplaceFileA(path.c_str(), temporary.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                         : MoveFileExA(temporary.c_str(), path.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!written)
            win32::rememberLastError();
    }
    if (!written)
        DeleteFileA(temporary.c_str());
    return written;
}

} // namespace

WholeFileRead readWholeFile(const std::string& path, std::string* content) {
    content->clear();
    File file = openForReading(path);
    if (!file.isOpen()) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? WholeFileRead::Missing
                   : WholeFileRead::Failed;
    }
    return readToEnd(file, content) ? WholeFileRead::Read : WholeFileRead::Failed;
}

bool rewriteWholeFile(const std::string& path,
                      const std::function<std::string(const std::string&)>& change) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND)
        return win32::rememberLastError();
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return win32::rememberFailure(win32::kFolderInTheWay);
    // Replacing would succeed over a read-only file, but the user protected it so that it
    // is not changed.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return win32::rememberFailure(ERROR_ACCESS_DENIED);

    std::string content;
    const WholeFileRead read = readWholeFile(path, &content);
    if (read == WholeFileRead::Failed || (exists && read == WholeFileRead::Missing))
        return false;

    return replaceFile(path, change(content), exists);
}

} // namespace platform
