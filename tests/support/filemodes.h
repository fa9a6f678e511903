// QString forms of the permission and identity helpers (tests/portable/support/posixfiles.h
// and unprivileged.h), for the window's and the command line's tests.
#pragma once

#include "posixfiles.h"
#include "tempfiles.h"
#include "unprivileged.h"

namespace testsupport {

inline bool setMode(const QString& path, mode_t mode) {
    return testfiles::setMode(native(path), mode);
}

inline mode_t modeOf(const QString& path) {
    return testfiles::modeOf(native(path));
}

inline struct stat statOf(const QString& path) {
    return testfiles::statOf(native(path));
}

inline bool giveToUnprivileged(const QString& path) {
    return giveToUnprivileged(native(path));
}

} // namespace testsupport
