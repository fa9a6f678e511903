// Small helpers for tests that work on real files in temporary folders.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A temporary folder that an unprivileged user may enter and write in (mode 0777), so that
// permission cases can run as that user in it.
class SharedTempDir {
public:
    SharedTempDir();
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    std::string file(const QString& name) const { return filePath(name).toStdString(); }

private:
    QTemporaryDir dir_;
};

bool writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);
// `size` bytes of a fixed pseudo-random pattern, different for different seeds, so that a
// shifted or repeated block shows.
QByteArray patternBytes(qint64 size, unsigned seed = 1);

} // namespace testsupport
