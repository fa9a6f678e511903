// QString forms of the special-file helpers (tests/portable/support/posixfiles.h), for the
// window's and the command line's tests.
#pragma once

#include "posixfiles.h"
#include "tempfiles.h"

#include <QStringList>

namespace testsupport {

inline bool makeFifo(const QString& path) {
    return testfiles::makeFifo(native(path));
}

class FifoWatch : public testfiles::FifoWatch {
public:
    explicit FifoWatch(const QString& path) : testfiles::FifoWatch(native(path)) {}
};

class BoundSocket : public testfiles::BoundSocket {
public:
    explicit BoundSocket(const QString& path) : testfiles::BoundSocket(native(path)) {}
};

class SmallFileSystem : public testfiles::SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes)
        : testfiles::SmallFileSystem(native(folder), bytes) {}
    QString mountError() const {
        return QString::fromStdString(testfiles::SmallFileSystem::mountError());
    }
};

// The names in a folder, hidden ones included, sorted: to see that nothing was left behind.
inline QStringList entriesOf(const QString& folder) {
    QStringList names;
    for (const std::string& name : testfiles::entriesOf(native(folder)))
        names.append(QFile::decodeName(name.c_str()));
    return names;
}

} // namespace testsupport
