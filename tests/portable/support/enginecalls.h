// The copy engine's calls in the shapes only the tests and the benchmarks use: the choice of
// copy by whether the target exists, with no options and no control; a copy that only reports
// its progress; the last failure's words. The program copies through doKestrinUnit.h's calls
// with the run's options and a control, which takes the failure with its side.
#pragma once

#include "core/doKestrinUnit.h"

#include <string>

// Picks the copy by whether the target exists: the block copy over an existing target,
// the system copy for a new one.
bool CopyOneFile(const std::string& source, const std::string& target);

// The engine's two copies with the default options and a control that only takes progress.
bool BlockCopyFile(const std::string& source, const std::string& target,
                   const CopyProgress& progress = nullptr);
bool SystemCopyFile(const std::string& source, const std::string& target,
                    const CopyProgress& progress = nullptr);

// Why the last copy on this thread failed, in words for the user ("No space left on device",
// "not a regular file", ...). Meaningful only right after a copy that returned false.
std::string LastCopyFailure();
