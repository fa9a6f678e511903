// Permission bits and other facts of files, for tests that set or check them.
#pragma once

#include <QString>

#include <sys/stat.h>

namespace testsupport {

bool setMode(const QString& path, mode_t mode);

// The permission bits (07777) of the file, or 0 when it cannot be examined.
mode_t modeOf(const QString& path);

// What stat() tells of the file (identity, mode, size, ...); all zero when it cannot be
// examined.
struct stat statOf(const QString& path);

} // namespace testsupport
