// What the Windows backend's files share: how a failure is remembered for lastFailure(), and
// where a file's temporary sibling goes. Kept free of <windows.h>; an error code is a DWORD,
// which is an unsigned long on Windows.
#pragma once

#include <string>

namespace platform::win32 {

// Remembers the system's wording of `code` as the reason of the last failure and sets it as
// the thread's last error again. Returns false, for `return remember...(...)` in callers.
bool rememberFailure(unsigned long code);
// The same for the calling thread's last error.
bool rememberLastError();
// Remembers a reason that has no system code ("not a regular file").
bool rememberFailureText(const std::string& reason);

// An open handle on a temporary that is in use: while it is held, no clean-up takes the file
// for a leftover of a killed copy (that needs the only open of the file). It shares reading
// and writing, so the system copy may write into the file, but not its removal: released
// just before the temporary is renamed.
class HeldTemporary {
public:
    HeldTemporary() = default;
    ~HeldTemporary() { release(); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

    void hold(void* handle);
    void release();

private:
    void* handle_ = nullptr;
};

// Reserves a new empty file with a unique name in the folder of `path`, for content that is
// then moved to `path`, and holds it open in `held`. False, with the reason remembered, when
// the folder is missing or may not be written, or when its path is too long for the
// temporary's name. The first reservation in a folder first removes the leftovers there.
bool reserveTemporaryBeside(const std::string& path, std::string* temporary, HeldTemporary* held);

// A fresh name for a temporary in the folder of `path`, for content that is then moved to
// `path`, without making the file: the copy that makes it must fail if the name is taken
// (drawn at random, a taken name is someone else's file). False, with the reason remembered,
// when the folder's path is too long for the temporary's name. The first call for a folder
// first removes the leftovers there.
bool temporaryPathBeside(const std::string& path, std::string* temporary);

// The name of a new temporary: the program's own form, "~kestrin-partial-", sixteen
// lowercase hexadecimal digits of a random number and ".tmp" (37 characters), which no user
// makes by hand and no two copies draw alike; or, for a folder whose path leaves too little
// room for that under MAX_PATH, the short form "~ks", four capital hexadecimal digits and
// ".tmp" (11 characters).
enum class TemporaryForm { Own, Short };
std::string temporaryName(TemporaryForm form);
// True when `name` (a bare file name) has the program's own form exactly.
bool hasTemporaryNameForm(const char* name);

// Removes from `folder` (ending in a name boundary, or empty for the current folder) the
// files that a killed copy left: names of the program's own form exactly, open nowhere and,
// on a network path, last written more than a day ago (a copy on another computer holds its
// temporary open there too, but what a server reports of that is its own affair). A copy
// that is running holds its temporary open, so it is never taken. The short form is never
// removed: a user may have a file of that name. Once per folder and process; a failure is
// ignored.
void removeLeftoverTemporaries(const std::string& folder);

// The reason the system gives when a folder stands where a file is expected.
constexpr unsigned long kFolderInTheWay = 336; // ERROR_DIRECTORY_NOT_SUPPORTED

} // namespace platform::win32
