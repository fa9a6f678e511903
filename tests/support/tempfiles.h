// QString forms of the test file helpers (tests/portable/support/testfiles.h), for the
// window's and the command line's tests, which speak Qt.
#pragma once

#include "testfiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>

namespace testsupport {

inline std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

inline QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A temporary folder that an unprivileged user may enter and write in (mode 0777), so that
// permission cases can run as that user in it.
class SharedTempDir {
public:
    bool isValid() const { return folder_.isValid(); }
    QString path() const { return QFile::decodeName(folder_.path().c_str()); }
    QString filePath(const QString& name) const { return path() + QLatin1Char('/') + name; }
    std::string file(const QString& name) const { return native(filePath(name)); }

private:
    testfiles::TempFolder folder_{testfiles::TempFolder::Access::Everyone};
};

inline bool writeFile(const QString& path, const QByteArray& content) {
    return testfiles::writeFile(native(path), content.toStdString());
}

// The content; empty when the file cannot be read.
inline QByteArray readFile(const QString& path) {
    return bytesOf(testfiles::contentOf(native(path)).value_or(std::string()));
}

inline QByteArray patternBytes(qint64 size, unsigned seed = 1) {
    return bytesOf(testfiles::patternBytes(size, seed));
}

} // namespace testsupport
