/*
 * Writes test files, reads them back and generates repeatable content for them; an open that fails
 * shows only in the return value.
 */
#include "tempfiles.h"

#include <QFile>

namespace testsupport {

SharedTempDir::SharedTempDir() {
    if (dir_.isValid())
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                               QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                               QFileDevice::ReadOther | QFileDevice::WriteOther |
                                               QFileDevice::ExeOther);
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure. The flush hands QFile's buffer to the system here, where an
    // error can still be returned; the destructor could not report it.
    return f.write(content) == content.size() && f.flush();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray patternBytes(qint64 size, unsigned seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The multiplier is odd, so different 32-bit seeds give different starting states, and the
    // same seed gives the same bytes each time.
    quint32 x = 2463534242u ^ (seed * 2654435761u);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x & 0xff);
    }
    return bytes;
}

} // namespace testsupport
