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

// Reserves a new empty file with a unique name in the folder of `path`, for content that is
// then moved to `path`. False, with the reason remembered, when the folder is missing or may
// not be written, or when its path is too long for the temporary's name.
bool reserveTemporaryBeside(const std::string& path, std::string* temporary);

// The reason the system gives when a folder stands where a file is expected.
constexpr unsigned long kFolderInTheWay = 336; // ERROR_DIRECTORY_NOT_SUPPORTED

} // namespace platform::win32
