// The copy engine on real files in temporary folders: the block copy over existing targets,
// the system copy for new ones, the existence test, and the failures of each. Permission
// cases run as an unprivileged user (root would ignore the modes); a disk that fills midway
// is a real file size limit in a forked child.

#include "childprocess.h"
#include "core/doKestrinUnit.h"
#include "core/platform/faults.h"
#include "core/platform/files.h"
#include "filemodes.h"
#include "specialfiles.h"
#include "tempfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::entriesOf;
using testsupport::modeOf;
using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::setMode;
using testsupport::statOf;
using testsupport::writeFile;

namespace {

constexpr qint64 kBlock = 65535;

int openDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count;
}

// A file that reads as zeros for most of its length and has marks at its start and its end.
bool makeSparseFile(const QString& path, qint64 size, const QByteArray& head,
                    const QByteArray& tail) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(size))
        return false;
    return f.seek(0) && f.write(head) == head.size() && f.seek(size - tail.size()) &&
           f.write(tail) == tail.size();
}

// Whether the file system of `folder` has files without a name (O_TMPFILE); where it has
// none, the copy falls back to a hidden temporary name.
bool hasAnonymousFiles(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

bool hasMarks(const QString& path, qint64 size, const QByteArray& head, const QByteArray& tail) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != size)
        return false;
    if (f.read(head.size()) != head)
        return false;
    return f.seek(size - tail.size()) && f.read(tail.size()) == tail;
}

using platform::faults::Call;

// The seam is process-wide: whatever a test armed must not reach the next one.
struct FaultsCleared {
    ~FaultsCleared() { platform::faults::reset(); }
};

// The block copy writes whole memory pages of this size; the expected positions below
// are counted in them.
constexpr qint64 kPage = 4096;

bool pagesAreOfExpectedSize() {
    return ::sysconf(_SC_PAGESIZE) == kPage;
}

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blockCopyOverExistingTarget_data();
    void blockCopyOverExistingTarget();
    void blockCopyMakesMissingTarget();
    void existingTargetKeepsIdentity();
    void copyOntoItself_data();
    void copyOntoItself();

    void systemCopyToNewTarget_data();
    void systemCopyToNewTarget();
    void isExistingFile_data();
    void isExistingFile();

    void missingSourceLeavesTargetUnchanged();
    void missingTargetFolderFails();
    void targetNamingFolderFails();
    void permissionCases_data();
    void permissionCases();
    void diskFullMidwayLeavesTargetUncut();
    void diskFullMidwayRemovesNewTarget();
    void diskFullOnASmallFileSystem_data();
    void diskFullOnASmallFileSystem();

    void largerThan4GiB();

    void failedCutOrCloseFailsTheCopy_data();
    void failedCutOrCloseFailsTheCopy();
    void specialFilesFailAtOnce_data();
    void specialFilesFailAtOnce();
    void procAndSysFilesAreCopied_data();
    void procAndSysFilesAreCopied();
    void newTargetNamedOnlyWhenComplete_data();
    void newTargetNamedOnlyWhenComplete();
    void leftoversOfKilledCopiesAreRemoved();
    void abandonedNewCopyLeavesNothing_data();
    void abandonedNewCopyLeavesNothing();
    void leasedSourceIsCopiedOnceReleased();
    void injectedFailureLeavesTargetUncut_data();
    void injectedFailureLeavesTargetUncut();
    void progressEndsAtSourceSize_data();
    void progressEndsAtSourceSize();
    void closeSendsHeldBackBytes_data();
    void closeSendsHeldBackBytes();

private:
    QTemporaryDir dir_;
    int descriptorsBefore_ = 0;
    QString path(const QString& name) const { return dir_.filePath(name); }
    static std::string native(const QString& p) { return QFile::encodeName(p).toStdString(); }
};

// Every case must hand back every descriptor it opened, on success and on failure alike.
void TestEngine::init() {
    QVERIFY(dir_.isValid());
    platform::faults::reset();
    descriptorsBefore_ = openDescriptorCount();
    QVERIFY(descriptorsBefore_ > 0);
}

void TestEngine::cleanup() {
    platform::faults::reset();
    QCOMPARE(openDescriptorCount(), descriptorsBefore_);
    QDir(dir_.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.path()));
}

void TestEngine::blockCopyOverExistingTarget_data() {
    QTest::addColumn<qint64>("sourceSize");
    QTest::addColumn<qint64>("targetSize");

    const qint64 sizes[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock, 2 * kBlock + 1};
    for (const qint64 size : sizes) {
        // The longer target reaches past a block boundary beyond the source, so that an
        // uncut tail or a stale second block would show.
        QTest::addRow("%lld over longer", size) << size << size + kBlock + 17;
        if (size > 0)
            QTest::addRow("%lld over shorter", size) << size << size / 2;
        else
            QTest::addRow("0 over empty") << size << qint64(0);
    }
}

void TestEngine::blockCopyOverExistingTarget() {
    QFETCH(qint64, sourceSize);
    QFETCH(qint64, targetSize);
    const QByteArray content = patternBytes(sourceSize, 1);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(writeFile(path("target"), patternBytes(targetSize, 2)));

    QVERIFY(BlockCopyFile(native(path("source")), native(path("target"))));

    const QByteArray copied = readFile(path("target"));
    QCOMPARE(copied.size(), content.size());
    QVERIFY(copied == content);
    QVERIFY(readFile(path("source")) == content);
}

void TestEngine::blockCopyMakesMissingTarget() {
    const QByteArray content = patternBytes(2 * kBlock + 5, 3);
    QVERIFY(writeFile(path("source"), content));

    QVERIFY(BlockCopyFile(native(path("source")), native(path("target"))));
    QVERIFY(readFile(path("target")) == content);
}

// Overwriting in place: the same file, reached by the same links, with its own mode. The
// system copy would carry the source's mode over, so the mode also shows which copy ran.
void TestEngine::existingTargetKeepsIdentity() {
    const QByteArray content = patternBytes(3 * kBlock + 100, 4);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(setMode(path("source"), 0644));
    QVERIFY(writeFile(path("target"), patternBytes(5 * kBlock, 5)));
    QVERIFY(setMode(path("target"), 0604));
    QVERIFY(QFile::link(path("target"), path("symlink")));
    QCOMPARE(::link(QFile::encodeName(path("target")).constData(),
                    QFile::encodeName(path("hardlink")).constData()),
             0);
    const struct stat before = statOf(path("target"));

    QVERIFY(CopyOneFile(native(path("source")), native(path("target"))));

    const struct stat after = statOf(path("target"));
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0604));
    QVERIFY(readFile(path("hardlink")) == content);
    QVERIFY(readFile(path("symlink")) == content);
}

void TestEngine::copyOntoItself_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("one block") << kBlock;
    QTest::newRow("two blocks and a byte") << 2 * kBlock + 1;
}

void TestEngine::copyOntoItself() {
    QFETCH(qint64, size);
    const QByteArray content = patternBytes(size, 6);
    QVERIFY(writeFile(path("file"), content));

    QVERIFY(CopyOneFile(native(path("file")), native(path("file"))));
    QVERIFY(readFile(path("file")) == content);
}

void TestEngine::systemCopyToNewTarget_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("mode");
    QTest::newRow("empty, read-only") << qint64(0) << 0444;
    QTest::newRow("one byte, group-writable") << qint64(1) << 0664;
    QTest::newRow("several blocks, executable") << 7 * kBlock + 3 << 0750;
}

// The new file carries the source's mode (the umask must not narrow it) and its time.
void TestEngine::systemCopyToNewTarget() {
    QFETCH(qint64, size);
    QFETCH(int, mode);
    const QByteArray content = patternBytes(size, 7);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(setMode(path("source"), mode_t(mode)));
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path("source")).constData(), times, 0), 0);

    const mode_t oldMask = ::umask(022);
    const bool copied = CopyOneFile(native(path("source")), native(path("target")));
    ::umask(oldMask);

    QVERIFY(copied);
    QVERIFY(readFile(path("target")) == content);
    const struct stat st = statOf(path("target"));
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
    QCOMPARE(st.st_mtim.tv_sec, time_t(1234567890));
    QCOMPARE(st.st_mtim.tv_nsec, long(123456789));
}

void TestEngine::isExistingFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << "file" << true;
    QTest::newRow("empty file") << "empty" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a file") << "linkToFile" << true;
    QTest::newRow("link to a folder") << "linkToFolder" << false;
    QTest::newRow("dangling link") << "dangling" << true;
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("below a file") << "file/inner" << false;
}

void TestEngine::isExistingFile() {
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QVERIFY(writeFile(path("file"), "x"));
    QVERIFY(writeFile(path("empty"), QByteArray()));
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(QFile::link(path("file"), path("linkToFile")));
    QVERIFY(QFile::link(path("folder"), path("linkToFolder")));
    QVERIFY(QFile::link(path("gone"), path("dangling")));

    QCOMPARE(IsExistingFile(native(path(name))), exists);
}

void TestEngine::missingSourceLeavesTargetUnchanged() {
    const QByteArray old = patternBytes(kBlock + 9, 8);
    QVERIFY(writeFile(path("target"), old));

    QVERIFY(!CopyOneFile(native(path("missing")), native(path("target"))));
    QVERIFY(!BlockCopyFile(native(path("missing")), native(path("target"))));
    QVERIFY(readFile(path("target")) == old);

    // Nor does the system copy leave anything behind for a source that is not there.
    QVERIFY(!CopyOneFile(native(path("missing")), native(path("new"))));
    QVERIFY(!QFileInfo::exists(path("new")));

    // A folder is no source either.
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(!CopyOneFile(native(path("folder")), native(path("target"))));
    QVERIFY(readFile(path("target")) == old);
}

void TestEngine::missingTargetFolderFails() {
    QVERIFY(writeFile(path("source"), "content"));
    QVERIFY(!CopyOneFile(native(path("source")), native(path("nowhere/target"))));
    QVERIFY(!BlockCopyFile(native(path("source")), native(path("nowhere/target"))));
    QVERIFY(!QFileInfo::exists(path("nowhere")));
}

void TestEngine::targetNamingFolderFails() {
    QVERIFY(writeFile(path("source"), "content"));
    QVERIFY(QDir().mkpath(path("folder")));

    QVERIFY(!IsExistingFile(native(path("folder"))));
    QVERIFY(!CopyOneFile(native(path("source")), native(path("folder"))));
    QVERIFY(QFileInfo(path("folder")).isDir());
    QVERIFY(QDir(path("folder")).isEmpty());

    // A sound copy right after the failed one is not disturbed by it.
    QVERIFY(CopyOneFile(native(path("source")), native(path("folder/source"))));
    QCOMPARE(readFile(path("folder/source")), QByteArray("content"));
}

// Root would open any of these files, so the copies run as an unprivileged user, who can
// read the source unless it is 0600 and can write the target unless it is 0444.
void TestEngine::permissionCases_data() {
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("targetMode");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("write-protected target") << 0644 << 0444 << true << false;
    QTest::newRow("unreadable source over a target") << 0600 << 0666 << true << false;
    QTest::newRow("unreadable source to a new target") << 0600 << 0 << false << false;
    QTest::newRow("write-protected source over a target") << 0444 << 0666 << true << true;
}

void TestEngine::permissionCases() {
    QFETCH(int, sourceMode);
    QFETCH(int, targetMode);
    QFETCH(bool, targetExists);
    QFETCH(bool, succeeds);

    testsupport::SharedTempDir shared;
    QVERIFY(shared.isValid());
    const QByteArray content = patternBytes(2 * kBlock + 3, 9);
    const QByteArray old = patternBytes(3 * kBlock, 10);
    QVERIFY(writeFile(shared.filePath("source"), content));
    QVERIFY(setMode(shared.filePath("source"), mode_t(sourceMode)));
    if (targetExists) {
        QVERIFY(writeFile(shared.filePath("target"), old));
        QVERIFY(setMode(shared.filePath("target"), mode_t(targetMode)));
    }

    const std::string source = shared.file("source");
    const std::string target = shared.file("target");
    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] {
            const bool blockCopy = !targetExists || BlockCopyFile(source, target);
            return CopyOneFile(source, target) == succeeds &&
                   (!targetExists || blockCopy == succeeds);
        },
        &error);
    QVERIFY2(childAgrees, error.c_str());

    if (succeeds)
        QVERIFY(readFile(shared.filePath("target")) == content);
    else if (targetExists)
        QVERIFY(readFile(shared.filePath("target")) == old);
    else
        QVERIFY(!QFileInfo::exists(shared.filePath("target")));
    if (targetExists)
        QCOMPARE(modeOf(shared.filePath("target")), mode_t(targetMode));
}

// The file system refuses to let the target grow past `limit` bytes. The target already is
// longer than that, so its first `limit` bytes are rewritten before the write past the limit
// fails: the copy fails and the target is not cut, its old tail stays behind the new bytes.
void TestEngine::diskFullMidwayLeavesTargetUncut() {
    const qint64 limit = 3 * kBlock + 1234;
    const QByteArray content = patternBytes(6 * kBlock, 11);
    const QByteArray old = patternBytes(9 * kBlock, 12);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(writeFile(path("target"), old));
    QVERIFY(writeFile(path("small"), "sound"));
    QVERIFY(writeFile(path("smallTarget"), "older content"));

    const std::string source = native(path("source"));
    const std::string target = native(path("target"));
    const std::string small = native(path("small"));
    const std::string smallTarget = native(path("smallTarget"));
    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/limit},
        [&] {
            if (CopyOneFile(source, target) || BlockCopyFile(source, target))
                return false;
            return testsupport::liftFileSizeLimit() && CopyOneFile(small, smallTarget);
        },
        &error);
    QVERIFY2(childAgrees, error.c_str());

    const QByteArray result = readFile(path("target"));
    QCOMPARE(result.size(), old.size());
    QVERIFY(result.left(limit) == content.left(limit));
    QVERIFY(result.mid(limit) == old.mid(limit));
    QCOMPARE(readFile(path("smallTarget")), QByteArray("sound"));
}

// The system copy removes the new file it could not finish, and only that one.
void TestEngine::diskFullMidwayRemovesNewTarget() {
    const QByteArray content = patternBytes(6 * kBlock, 13);
    QVERIFY(writeFile(path("source"), content));
    const std::string source = native(path("source"));
    const std::string target = native(path("target"));
    const std::string fits = native(path("fits"));

    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/2 * kBlock},
        [&] {
            if (CopyOneFile(source, target) || LastCopyFailure() != "File too large")
                return false;
            return testsupport::liftFileSizeLimit() && CopyOneFile(source, fits);
        },
        &error);
    QVERIFY2(childAgrees, error.c_str());
    QVERIFY(!QFileInfo::exists(path("target")));
    QVERIFY(readFile(path("fits")) == content);
    QCOMPARE(entriesOf(dir_.path()), QStringList({"fits", "source"}));
}

// A real full disk: a small tmpfs. A new target leaves nothing behind, whichever way it was
// being made. An existing one is not touched at all: the room for the whole source is asked
// for before its first byte is overwritten, so the old content is never half replaced.
void TestEngine::diskFullOnASmallFileSystem_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("hiddenName"); // the file system has no anonymous files
    QTest::newRow("new target") << false << false;
    QTest::newRow("new target, hidden name") << false << true;
    QTest::newRow("existing target") << true << false;
}

void TestEngine::diskFullOnASmallFileSystem() {
    QFETCH(bool, targetExists);
    QFETCH(bool, hiddenName);
    if (!testsupport::runningAsRoot())
        QSKIP("mounting a small tmpfs needs root (CI runs as root)");
    QVERIFY(QDir().mkpath(path("small")));
    testsupport::SmallFileSystem disk(path("small"), 256 * 1024);
    QVERIFY2(disk.isMounted(), qPrintable(disk.mountError()));
    const QByteArray content = patternBytes(600 * 1024, 14);
    const QByteArray old = patternBytes(100 * 1024, 15);
    QVERIFY(writeFile(path("source"), content));
    if (targetExists)
        QVERIFY(writeFile(path("small/target"), old));
    if (hiddenName)
        platform::faults::failCall(platform::faults::Call::AnonymousFile, 1, EOPNOTSUPP);

    QVERIFY(!CopyOneFile(native(path("source")), native(path("small/target"))));
    QCOMPARE(QString::fromStdString(LastCopyFailure()), QStringLiteral("No space left on device"));

    if (targetExists) {
        QVERIFY(readFile(path("small/target")) == old);
        QCOMPARE(entriesOf(path("small")), QStringList({"target"}));
    } else {
        QCOMPARE(entriesOf(path("small")), QStringList());
    }
}

// Lengths past 32 bits: the counts of the engine concern single blocks, the positions are
// the files' own. Both copies write real zeros for the hole, so the files go at once.
void TestEngine::largerThan4GiB() {
    const qint64 size = (qint64(4) << 30) + 2 * kBlock + 77;
    const QByteArray head = patternBytes(100, 15);
    const QByteArray tail = patternBytes(kBlock + 300, 16);
    QVERIFY(makeSparseFile(path("source"), size, head, tail));

    QVERIFY(CopyOneFile(native(path("source")), native(path("new"))));
    const bool newComplete = hasMarks(path("new"), size, head, tail);
    QFile::remove(path("new"));
    QVERIFY(newComplete);

    QVERIFY(writeFile(path("existing"), patternBytes(1000, 17)));
    QVERIFY(BlockCopyFile(native(path("source")), native(path("existing"))));
    const bool existingComplete = hasMarks(path("existing"), size, head, tail);
    QFile::remove(path("existing"));
    QFile::remove(path("source"));
    QVERIFY(existingComplete);
}

void TestEngine::failedCutOrCloseFailsTheCopy_data() {
    using platform::faults::Call;
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<QByteArray>("left"); // the target afterwards; "-": no target at all

    // The block copy closes the source first, then the target. The longer old target shows
    // whether the cut happened.
    const QByteArray written = patternBytes(kBlock + 10, 31);
    const QByteArray uncut = written + patternBytes(3 * kBlock, 32).mid(kBlock + 10);
    QTest::newRow("block copy, cut fails") << true << int(Call::Cut) << 1 << uncut;
    QTest::newRow("block copy, source close fails") << true << int(Call::Close) << 1 << written;
    QTest::newRow("block copy, target close fails") << true << int(Call::Close) << 2 << written;
    // The system copy removes the new file it cannot vouch for.
    QTest::newRow("system copy, target close fails")
        << false << int(Call::Close) << 1 << QByteArray("-");
}

// Every byte arrived, yet the copy failed: the answer must say so, and the reason is told.
void TestEngine::failedCutOrCloseFailsTheCopy() {
    QFETCH(bool, targetExists);
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(QByteArray, left);
    QVERIFY(writeFile(path("source"), patternBytes(kBlock + 10, 31)));
    if (targetExists)
        QVERIFY(writeFile(path("target"), patternBytes(3 * kBlock, 32)));

    platform::faults::failCall(platform::faults::Call(call), nth, EIO);
    const bool copied = CopyOneFile(native(path("source")), native(path("target")));
    platform::faults::reset();

    QVERIFY(!copied);
    QCOMPARE(QString::fromStdString(LastCopyFailure()), QString::fromUtf8(std::strerror(EIO)));
    if (left == "-")
        QVERIFY(!QFileInfo::exists(path("target")));
    else
        QVERIFY(readFile(path("target")) == left);
    // Nothing of the failure stays behind for the next copy.
    QVERIFY(CopyOneFile(native(path("source")), native(path("target"))));
}

// Special files as source or as existing target: every copy fails at once with its reason,
// blocks on nothing and writes nothing into them ("FIFO" and "socket" are made in the test
// folder, "file" is a regular file there, "new" a name that does not exist).
void TestEngine::specialFilesFailAtOnce_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("FIFO to a new target") << "FIFO"
                                          << "new";
    QTest::newRow("FIFO over a file") << "FIFO"
                                      << "file";
    QTest::newRow("socket to a new target") << "socket"
                                            << "new";
    QTest::newRow("/dev/null to a new target") << "/dev/null"
                                               << "new";
    QTest::newRow("/dev/zero to a new target") << "/dev/zero"
                                               << "new";
    QTest::newRow("/dev/zero over a file") << "/dev/zero"
                                           << "file";
    QTest::newRow("file over a FIFO") << "file"
                                      << "FIFO";
    QTest::newRow("file over /dev/null") << "file"
                                         << "/dev/null";
    QTest::newRow("file over /dev/zero") << "file"
                                         << "/dev/zero";
}

void TestEngine::specialFilesFailAtOnce() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    const QByteArray content = patternBytes(3 * kBlock, 18); // more than a pipe holds
    QVERIFY(writeFile(path("file"), content));
    QVERIFY(testsupport::makeFifo(path("FIFO")));
    testsupport::FifoWatch fifo(path("FIFO"));
    QVERIFY(fifo.isOpen());
    testsupport::BoundSocket socket(path("socket"));
    QVERIFY(socket.isBound());
    const QStringList entriesBefore = entriesOf(dir_.path());
    const std::string from = native(source.startsWith(QLatin1Char('/')) ? source : path(source));
    const std::string to = native(target.startsWith(QLatin1Char('/')) ? target : path(target));
    const bool newTarget = target == QLatin1String("new");

    // In a child with a time limit: a copy that blocks on a FIFO or reads a device for
    // ever must fail the case in seconds, and the file size limit keeps it from filling
    // the disk meanwhile.
    std::string error;
    const bool childAgrees = testsupport::runInChild(
        {/*unprivileged=*/false, /*fileSizeLimit=*/1 << 20, /*timeLimitSeconds=*/10},
        [&] {
            const auto failedAsSpecial = [](bool copied) {
                return !copied && LastCopyFailure() == "not a regular file";
            };
            return failedAsSpecial(CopyOneFile(from, to)) &&
                   failedAsSpecial(BlockCopyFile(from, to)) &&
                   (!newTarget || failedAsSpecial(SystemCopyFile(from, to)));
        },
        &error);
    QVERIFY2(childAgrees, error.c_str());

    QCOMPARE(fifo.bytesWaiting(), 0);
    QVERIFY(readFile(path("file")) == content);
    QCOMPARE(entriesOf(dir_.path()), entriesBefore);
}

// Files in /proc and /sys are regular files that claim to be empty: their content is copied.
// On kernels 5.3 to 5.18 the kernel copy answers them with an immediate end, which the copy
// confirms by a read; later kernels refuse the copy between file systems (EXDEV) instead, so
// this case reaches only that refusal there. tst_cli's systemCallFaults holds the immediate
// end through the system-call seam on every kernel.
void TestEngine::procAndSysFilesAreCopied_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("/proc to a new target") << "/proc/version" << false;
    QTest::newRow("/proc over a file") << "/proc/version" << true;
    QTest::newRow("/sys to a new target") << "/sys/devices/system/cpu/possible" << false;
}

void TestEngine::procAndSysFilesAreCopied() {
    QFETCH(QString, source);
    QFETCH(bool, targetExists);
    const QByteArray content = readFile(source);
    QVERIFY(!content.isEmpty());
    if (targetExists)
        QVERIFY(writeFile(path("target"), patternBytes(kBlock, 19)));

    QVERIFY(CopyOneFile(native(source), native(path("target"))));
    QCOMPARE(readFile(path("target")), content);
}

// The new file has no name in the target folder while it is written, whichever way the file
// system allows, and gets the target's name only when complete, with the source's mode. A
// file that comes under that name meanwhile is never replaced, and nothing is left behind.
void TestEngine::newTargetNamedOnlyWhenComplete_data() {
    QTest::addColumn<bool>("anonymous"); // else a hidden temporary name
    QTest::addColumn<bool>("rename");    // the hidden name renamed without replacing, else linked
    QTest::addColumn<bool>("intruder");  // a file appears under the target's name meanwhile
    for (const bool intruder : {false, true}) {
        const char* what = intruder ? ", a file appears" : "";
        QTest::addRow("anonymous file%s", what) << true << false << intruder;
        QTest::addRow("hidden name renamed%s", what) << false << true << intruder;
        QTest::addRow("hidden name linked%s", what) << false << false << intruder;
    }
}

void TestEngine::newTargetNamedOnlyWhenComplete() {
    QFETCH(bool, anonymous);
    QFETCH(bool, rename);
    QFETCH(bool, intruder);
    using platform::faults::Call;
    if (!anonymous)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    if (!anonymous && !rename)
        platform::faults::failCall(Call::NoReplaceRename, 1, EINVAL);
    const QByteArray content = patternBytes(5 * kBlock, 20);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(setMode(path("source"), 0640));
    QVERIFY(QDir().mkpath(path("out")));
    const QByteArray intruderContent = "came meanwhile";

    QStringList seenDuringCopy;
    bool first = true;
    const bool copied = SystemCopyFile(native(path("source")), native(path("out/target")),
                                       [&](std::int64_t, std::int64_t) {
                                           if (!first)
                                               return;
                                           first = false;
                                           seenDuringCopy = entriesOf(path("out"));
                                           if (intruder)
                                               writeFile(path("out/target"), intruderContent);
                                       });

    QVERIFY(!first);
    QVERIFY(!seenDuringCopy.contains(QStringLiteral("target")));
    const bool unnamed = anonymous && hasAnonymousFiles(path("out"));
    QCOMPARE(seenDuringCopy.size(), unnamed ? 0 : 1); // the hidden name, if any
    QCOMPARE(copied, !intruder);
    QCOMPARE(entriesOf(path("out")), QStringList({"target"}));
    if (intruder) {
        QCOMPARE(QString::fromStdString(LastCopyFailure()),
                 QStringLiteral("a file appeared under this name during the copy"));
        QCOMPARE(readFile(path("out/target")), intruderContent);
    } else {
        QVERIFY(readFile(path("out/target")) == content);
        QCOMPARE(modeOf(path("out/target")), mode_t(0640));
    }
}

// On a file system without anonymous files a copy killed midway leaves its hidden file.
// A running copy holds its own locked; the next copy into the folder removes the unlocked
// ones of that name pattern, and nothing else: not a running copy's file, nor a name that
// only looks alike.
void TestEngine::leftoversOfKilledCopiesAreRemoved() {
    const QString folder = path("leftovers");
    QVERIFY(QDir().mkpath(folder));
    const std::string source = native(path("source"));
    QVERIFY(writeFile(path("source"), patternBytes(5 * kBlock, 24)));
    const QStringList lookAlikes = {".kestrin-abc", ".kestrin-abcdefg", "kestrin-abcdef",
                                    ".kestrin-abc.ef", ".Kestrin-abcdef"};
    for (const QString& name : lookAlikes)
        QVERIFY(writeFile(folder + QLatin1Char('/') + name, "not a leftover"));
    const auto hiddenFiles = [&] {
        QStringList names = entriesOf(folder);
        for (const QString& name : lookAlikes)
            names.removeOne(name);
        return names.filter(QStringLiteral(".kestrin-"));
    };

    // A copy in a child that stops for good after its first piece of data, its hidden file
    // written and open.
    const auto startStuckCopy = [&](const QString& name) -> pid_t {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return -1;
        const std::string target = native(folder + QLatin1Char('/') + name);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
            SystemCopyFile(source, target, [&](std::int64_t, std::int64_t) {
                const char piece = 1;
                if (::write(ends[1], &piece, 1) == 1)
                    for (;;)
                        ::pause();
            });
            ::_exit(1);
        }
        ::close(ends[1]);
        char piece = 0;
        const bool written = ::read(ends[0], &piece, 1) == 1;
        ::close(ends[0]);
        return written ? pid : -1;
    };
    const auto end = [](pid_t pid) {
        int status = 0;
        return ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, &status, 0) == pid;
    };
    const auto copyInChild = [&](const QString& name) {
        const std::string target = native(folder + QLatin1Char('/') + name);
        return testsupport::runInChild({}, [&] {
            platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
            return SystemCopyFile(source, target);
        });
    };

    const pid_t running = startStuckCopy(QStringLiteral("running"));
    QVERIFY(running > 0);
    const QStringList runningFile = hiddenFiles();
    QCOMPARE(runningFile.size(), 1);
    const pid_t killed = startStuckCopy(QStringLiteral("killed"));
    QVERIFY(killed > 0);
    QVERIFY(end(killed));
    QCOMPARE(hiddenFiles().size(), 2);

    QVERIFY(copyInChild(QStringLiteral("next")));
    QCOMPARE(hiddenFiles(), runningFile);
    QVERIFY(end(running));
    QVERIFY(copyInChild(QStringLiteral("last")));
    QCOMPARE(hiddenFiles(), QStringList());
    QStringList expected = lookAlikes;
    expected << QStringLiteral("last") << QStringLiteral("next");
    expected.sort();
    QStringList left = entriesOf(folder);
    left.sort();
    QCOMPARE(left, expected);
    for (const QString& name : lookAlikes)
        QCOMPARE(readFile(folder + QLatin1Char('/') + name), QByteArray("not a leftover"));
}

void TestEngine::abandonedNewCopyLeavesNothing_data() {
    QTest::addColumn<bool>("anonymous"); // else a hidden temporary name
    QTest::addColumn<bool>("fromTheStart");
    QTest::newRow("anonymous file, abandoned midway") << true << false;
    QTest::newRow("hidden name, abandoned midway") << false << false;
    QTest::newRow("abandoned before it began") << true << true;
}

// The caller gives a new-target copy up: it fails with the reason of a cancelled operation
// and leaves nothing, under the target's name or beside it. The same flag cleared, the next
// copy goes through.
void TestEngine::abandonedNewCopyLeavesNothing() {
    QFETCH(bool, anonymous);
    QFETCH(bool, fromTheStart);
    if (!anonymous)
        platform::faults::failCall(Call::AnonymousFile, 1, EOPNOTSUPP);
    const QByteArray content = patternBytes(5 * kBlock, 25);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(QDir().mkpath(path("out")));

    std::atomic<bool> abandon{fromTheStart};
    int reports = 0;
    const bool copied = SystemCopyFile(
        native(path("source")), native(path("out/target")),
        [&](std::int64_t, std::int64_t) {
            ++reports;
            abandon = true;
        },
        abandon);

    QVERIFY(!copied);
    QCOMPARE(reports, fromTheStart ? 0 : 1);
    QCOMPARE(QString::fromStdString(LastCopyFailure()), reasonOf(ECANCELED));
    QCOMPARE(entriesOf(path("out")), QStringList());

    abandon = false;
    QVERIFY(SystemCopyFile(native(path("source")), native(path("out/target")), nullptr, abandon));
    QVERIFY(readFile(path("out/target")) == content);
}

// A file under a lease, as a file server takes one, is no special file: the copy waits for
// the lease to be released, as a plain open does, and then succeeds.
void TestEngine::leasedSourceIsCopiedOnceReleased() {
    const QByteArray content = patternBytes(kBlock, 23);
    QVERIFY(writeFile(path("source"), content));
    const auto oldHandler = ::signal(SIGIO, SIG_IGN); // the holder's notice of the break
    const int holder = ::open(QFile::encodeName(path("source")).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(holder >= 0);
    QCOMPARE(::fcntl(holder, F_SETLEASE, F_WRLCK), 0);
    const std::string source = native(path("source"));
    const std::string target = native(path("target"));

    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0)
        ::_exit(CopyOneFile(source, target) ? 0 : 1);
    // The lease is being broken: the copy's open has come and waits.
    QTRY_VERIFY(::fcntl(holder, F_GETLEASE) != F_WRLCK);
    QCOMPARE(::fcntl(holder, F_SETLEASE, F_UNLCK), 0);
    ::close(holder);
    ::signal(SIGIO, oldHandler);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(readFile(path("target")) == content);
}

// The target's writes reach the system in whole pages, each block's unaligned end held
// back until the next block, the cut or the close. A failure of any of those system calls
// must still fail the copy and leave the target uncut: new bytes exactly up to where the
// system took them, the old content behind them, and no progress report beyond that.
void TestEngine::injectedFailureLeavesTargetUncut_data() {
    QTest::addColumn<qint64>("sourceSize");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<qint64>("reached");

    const int write = int(Call::Write);
    QTest::newRow("first write: nothing reaches the target")
        << 3 * kBlock << write << 1 << qint64(0);
    QTest::newRow("second write, first block's end held back")
        << 3 * kBlock << write << 2 << 15 * kPage;
    QTest::newRow("third write, second block's end held back")
        << 3 * kBlock << write << 3 << 31 * kPage;
    QTest::newRow("last bytes sent before the cut") << kBlock + 100 << write << 3 << 16 * kPage;
    QTest::newRow("source within one page, sent only before the cut")
        << qint64(100) << write << 1 << qint64(0);
    QTest::newRow("cut itself, after the last bytes were sent")
        << kBlock + 100 << int(Call::Cut) << 1 << kBlock + 100;
}

void TestEngine::injectedFailureLeavesTargetUncut() {
    QFETCH(qint64, sourceSize);
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(qint64, reached);
    if (!pagesAreOfExpectedSize())
        QSKIP("the positions of this table are counted in pages of 4 KiB");
    const QByteArray content = patternBytes(sourceSize, 18);
    const QByteArray old = patternBytes(5 * kBlock, 19);
    QVERIFY(writeFile(path("source"), content));
    QVERIFY(writeFile(path("target"), old));

    FaultsCleared faultsCleared;
    platform::faults::failCall(Call(call), nth, EIO);
    qint64 mostReported = -1;
    const bool copied = BlockCopyFile(native(path("source")), native(path("target")),
                                      [&](std::int64_t bytes, std::int64_t) {
                                          mostReported = std::max<qint64>(mostReported, bytes);
                                      });
    platform::faults::reset();

    QVERIFY(!copied);
    QCOMPARE(QString::fromStdString(LastCopyFailure()), reasonOf(EIO));
    const QByteArray result = readFile(path("target"));
    QCOMPARE(result.size(), old.size());
    QVERIFY(result.left(reached) == content.left(reached));
    QVERIFY(result.mid(reached) == old.mid(reached));
    QVERIFY2(mostReported <= reached, qPrintable(QString::number(mostReported)));

    // Nothing of the failed copy lingers in the next one.
    QVERIFY(BlockCopyFile(native(path("source")), native(path("target"))));
    QVERIFY(readFile(path("target")) == content);
}

void TestEngine::progressEndsAtSourceSize_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("within one page") << qint64(100);
    QTest::newRow("one block") << kBlock;
    QTest::newRow("one block and a byte, ending on a page") << kBlock + 1;
    QTest::newRow("two blocks and a byte") << 2 * kBlock + 1;
}

// Reports never run ahead of the target and never go back; the last one, sent once the
// held-back end has reached the target, is the whole source.
void TestEngine::progressEndsAtSourceSize() {
    QFETCH(qint64, size);
    QVERIFY(writeFile(path("source"), patternBytes(size, 20)));
    QVERIFY(writeFile(path("target"), patternBytes(3 * kBlock, 21)));

    QList<qint64> reports;
    QList<qint64> totals;
    QVERIFY(BlockCopyFile(native(path("source")), native(path("target")),
                          [&](std::int64_t copied, std::int64_t total) {
                              reports.append(copied);
                              totals.append(total);
                          }));

    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last(), size);
    QVERIFY(std::is_sorted(reports.begin(), reports.end()));
    QCOMPARE(totals.count(size), totals.size());
}

void TestEngine::closeSendsHeldBackBytes_data() {
    QTest::addColumn<bool>("sendFails");
    QTest::newRow("sent") << false;
    QTest::newRow("send fails") << true;
}

// Outside the block copy, a file written in whole pages and closed without a cut: the close
// sends what is held back, and a failure of that send is the close's failure.
void TestEngine::closeSendsHeldBackBytes() {
    QFETCH(bool, sendFails);
    if (!pagesAreOfExpectedSize())
        QSKIP("the positions of this case are counted in pages of 4 KiB");
    const QByteArray old = patternBytes(3 * kPage, 22);
    const QByteArray content = patternBytes(kPage + 100, 23);
    QVERIFY(writeFile(path("target"), old));

    FaultsCleared faultsCleared;
    platform::File file = platform::openExistingForReadWrite(native(path("target")));
    QVERIFY(file.isOpen());
    file.writeInWholePages();
    QCOMPARE(file.write(content.constData(), std::int32_t(content.size())),
             std::int32_t(content.size()));
    QCOMPARE(file.heldBack(), std::int32_t(100));
    if (sendFails)
        platform::faults::failCall(Call::Write, 1, ENOSPC);

    QCOMPARE(file.close(), !sendFails);
    platform::faults::reset();

    const qint64 reached = sendFails ? kPage : content.size();
    const QByteArray result = readFile(path("target"));
    QCOMPARE(result.size(), old.size());
    QVERIFY(result.left(reached) == content.left(reached));
    QVERIFY(result.mid(reached) == old.mid(reached));
    if (sendFails)
        QCOMPARE(QString::fromStdString(platform::lastFailure()), reasonOf(ENOSPC));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
