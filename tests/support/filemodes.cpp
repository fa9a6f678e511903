/*
 * Sets and reads permission bits through chmod and stat; a failed stat gives an all-zero struct,
 * so modeOf then answers 0.
 */
#include "filemodes.h"

#include <QFile>

namespace testsupport {

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString& path) {
    return statOf(path).st_mode & 07777;
}

struct stat statOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st = {};
    return st;
}

} // namespace testsupport
