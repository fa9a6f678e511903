/*
 * Thin adapters that supply default options and a control built on the stack for one call, so
 * tests need not handle either.
 */
#include "enginecalls.h"

#include "core/platform/files.h"

std::string LastCopyFailure() {
    return platform::lastFailure();
}

bool CopyOneFile(const std::string& source, const std::string& target) {
    if (IsExistingFile(target))
        return BlockCopyFile(source, target);
    return SystemCopyFile(source, target);
}

bool SystemCopyFile(const std::string& source, const std::string& target,
                    const CopyProgress& progress) {
    platform::CopyControl control(progress);
    // Passing CopyOptions and a control picks the engine's overload, so this does not call itself.
    return SystemCopyFile(source, target, copyrun::CopyOptions{}, control);
}

bool BlockCopyFile(const std::string& source, const std::string& target,
                   const CopyProgress& progress) {
    platform::CopyControl control(progress);
    return BlockCopyFile(source, target, copyrun::CopyOptions{}, control);
}
