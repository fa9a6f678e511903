// The real program started from its command line: what it copies, what it prints, how it
// ends, that it leaves Kestrin.ini alone, and its boxes on a real X server; and its window,
// closed by the desktop during a copy on a share that has stopped answering.
#include "filemodes.h"
#include "realshares.h"
#include "specialfiles.h"
#include "tempfiles.h"
#include "testfiles.h"
#include "unprivileged.h"
#include "xclient.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::entriesOf;
using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr int kProcessTimeoutMs = 30000;

const QString kNoDisplayLine =
    QStringLiteral("kestrin: no display available to open the window (DISPLAY is not set)\n");

QString kestrinBinary() {
    return QStringLiteral(KESTRIN_BINARY);
}

// The module with the result box and the window, built beside the program.
QString windowModule() {
    return QFileInfo(kestrinBinary()).absolutePath() + QStringLiteral("/kestrin_window.so");
}

// The usage text as the program writes it to a terminal: plain newlines, one at the end.
QByteArray consoleUsage() {
    return "To use the commandline use:\n"
           "\n"
           "kestrin sourcefile targetfile [-s]\n"
           "\n"
           "sourcefile  \t- your file to copy (including path)\n"
           "targetfile  \t- name of your targetfile (including path)\n"
           "-s(ilence)  \t- disable Messages\n"
           "\n"
           "STOP: Do NOT use wildcards (? or *) ! \n";
}

QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// The X server the test runs under, and nothing that would steer Qt elsewhere.
QProcessEnvironment withX11Display() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Starts the program in `folder` on the test's X server, where its boxes can be read.
bool startOnDisplay(QProcess& process, const QString& program, const QStringList& arguments,
                    const QString& folder) {
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(withX11Display());
    process.start(program, arguments);
    return process.waitForStarted(kProcessTimeoutMs);
}

struct Outcome {
    bool finished = false;
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Outcome run(const QString& program, const QStringList& arguments, const QString& workingFolder,
            const QProcessEnvironment& env) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(env);
    process.start();
    Outcome outcome;
    outcome.finished = process.waitForStarted(kProcessTimeoutMs) &&
                       process.waitForFinished(kProcessTimeoutMs) &&
                       process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kProcessTimeoutMs);
    }
    outcome.status = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

// Everything below `folder`: files with their content, folders marked as such.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        entries.insert(base.relativeFilePath(path),
                       info.isDir() ? QByteArray("<folder>") : readFile(path));
    }
    return entries;
}

// The source files every case starts from.
QMap<QString, QByteArray> fixture() {
    return {
        {QStringLiteral("src.txt"), patternBytes(70000, 1)}, // more than one block
        {QStringLiteral("-s"), QByteArray("a file named like the switch\n")},
        {QStringLiteral("my file.txt"), QByteArray("a name with blanks\n")},
        {QStringLiteral("old.txt"), patternBytes(150000, 3)}, // longer than src.txt
    };
}

bool makeFixture(const QString& folder) {
    const QMap<QString, QByteArray> files = fixture();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!writeFile(folder + QLatin1Char('/') + it.key(), it.value()))
            return false;
    }
    return QDir(folder).mkdir(QStringLiteral("folder"));
}

QByteArray withFolder(QByteArray text, const QString& folder) {
    return text.replace('@', folder.toLocal8Bit());
}

// A program folder of its own: the binary and its window module beside a Kestrin.ini, so
// that what the program does to the INI file can be watched without touching the build.
bool makeProgramFolder(const QString& folder) {
    const QString binary = folder + QStringLiteral("/kestrin");
    return QFile::copy(kestrinBinary(), binary) &&
           QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner) &&
           QFile::copy(windowModule(), folder + QStringLiteral("/kestrin_window.so"));
}

QString xdotool() {
    return QStandardPaths::findExecutable(QStringLiteral("xdotool"));
}

// What the cases with real boxes lack, or empty when they can run.
QString missingForBoxes() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("needs the private X server that ctest starts for it");
    if (xdotool().isEmpty())
        return QStringLiteral("needs xdotool (scripts/setup.sh installs it)");
    return QString();
}

// Outside CI a missing X server or xdotool skips the case; in CI (CI is set) they belong to
// the set-up, and a case that could not run must not pass as if it had.
#define REQUIRE_BOXES()                                                                            \
    do {                                                                                           \
        const QString missing = missingForBoxes();                                                 \
        if (!missing.isEmpty()) {                                                                  \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                QFAIL(qPrintable(missing));                                                        \
            QSKIP(qPrintable(missing));                                                            \
        }                                                                                          \
    } while (false)

// How many pixels of the window are clearly green. A box shows its text in black on grey
// (its button's focus in blue); green pixels mean it drew markup as formatting.
int greenPixels(const QString& window) {
    QProcess import;
    import.start(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-window"), window, QStringLiteral("-depth"), QStringLiteral("8"),
                  QStringLiteral("rgb:-")});
    if (!import.waitForFinished(kProcessTimeoutMs) || import.exitCode() != 0)
        return -1;
    const QByteArray pixels = import.readAllStandardOutput();
    if (pixels.isEmpty())
        return -1;
    int green = 0;
    for (qsizetype i = 0; i + 2 < pixels.size(); i += 3) {
        const int r = static_cast<unsigned char>(pixels[i]);
        const int g = static_cast<unsigned char>(pixels[i + 1]);
        const int b = static_cast<unsigned char>(pixels[i + 2]);
        if (g - r > 60 && g - b > 60)
            ++green;
    }
    return green;
}

// Runs xdotool with the arguments: true when it succeeded in time, with its standard
// output, trimmed, in `output`.
bool xdo(const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.start(xdotool(), arguments);
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        process.waitForFinished(kProcessTimeoutMs);
        return false;
    }
    if (output != nullptr)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString windowTitle(const QString& window) {
    QString title;
    xdo({QStringLiteral("getwindowname"), window}, &title);
    return title;
}

// The ids of the visible windows with exactly this title, found at once.
QString visibleWindows(const QString& title) {
    QString ids;
    xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
        &ids);
    return ids;
}

// Waits until a visible window has exactly this title; its id, or empty after the timeout.
QString waitForWindow(const QString& title) {
    QString ids;
    xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--name"),
         QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$')},
        &ids);
    return ids.section(QLatin1Char('\n'), 0, 0);
}

// There is no window manager: focus the window ourselves, then type into it.
bool pressKeyIn(const QString& window, const QString& key) {
    return xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
           xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

// Ends a program that is still running, so that a failed check leaves nothing behind.
struct ProcessGuard {
    QProcess& process;
    ~ProcessGuard() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kProcessTimeoutMs);
        }
    }
};

// A FUSE mount that holds a copy midway on command (tests/support/heldfs.py): the test can
// act at a moment it knows to be inside the copy, without guessing times. Read-only, it holds
// the copy's read of src.bin (a source on a share that stops answering); writable, it holds
// the first write into it that reaches past kHoldAt (a target on such a share).
class HeldShare {
public:
    static constexpr qint64 kHoldAt = 1 << 20;
    enum class Mode { ReadOnly, Writable };

    // `content`: src.bin's, on a read-only share; a writable one begins empty.
    explicit HeldShare(const QByteArray& content = QByteArray(), Mode mode = Mode::ReadOnly)
        : mode_(mode) {
        for (const char* name : {"backing", "mnt", "control"})
            QDir(base_.path()).mkdir(QString::fromLatin1(name));
        if (mode_ == Mode::ReadOnly)
            writeFile(base_.filePath(QStringLiteral("backing/src.bin")), content);
    }

    ~HeldShare() {
        release();
        ::umount2(QFile::encodeName(folder()).constData(), MNT_DETACH);
        if (!helper_.waitForFinished(kProcessTimeoutMs)) {
            helper_.kill();
            helper_.waitForFinished(kProcessTimeoutMs);
        }
    }

    // Starts the file system; whether it is mounted shows in isReady().
    void start() {
        QStringList arguments{QStringLiteral(KESTRIN_SOURCE_DIR "/tests/support/heldfs.py"),
                              base_.filePath(QStringLiteral("backing")), folder(),
                              base_.filePath(QStringLiteral("control")), QString::number(kHoldAt)};
        if (mode_ == Mode::Writable)
            arguments << QStringLiteral("writable");
        helper_.start(QStringLiteral("/usr/bin/python3"), arguments);
    }
    bool isReady() const { return controlFileExists("ready"); }
    bool isHeld() const { return controlFileExists("held"); }
    // Held, and not yet told to go on.
    bool holds() const { return isHeld() && !controlFileExists("go"); }
    void release() { writeFile(base_.filePath(QStringLiteral("control/go")), QByteArray()); }
    QString folder() const { return base_.filePath(QStringLiteral("mnt")); }
    QString source() const { return folder() + QStringLiteral("/src.bin"); }
    QString helperOutput() { return QString::fromLocal8Bit(helper_.readAllStandardError()); }

private:
    bool controlFileExists(const char* name) const {
        return QFileInfo::exists(base_.filePath(QStringLiteral("control/") + QLatin1String(name)));
    }

    Mode mode_;
    QTemporaryDir base_;
    QProcess helper_;
};

constexpr auto kWindowTitle = "Kestrin V 0.01c";

// The real program's window in `programFolder`, started on the test's X server with a
// Kestrin.ini that names the folders, copying `source` into `target`: the file is chosen in the
// Select Files dialog and the run begun with Copy Files, as a user does it. The window's id,
// or empty when a step failed.
QString copyInTheWindow(QProcess& kestrin, const QString& programFolder, const QString& source,
                        const QString& target,
                        const std::function<void()>& beforeTheRun = nullptr) {
    const QByteArray ini =
        "[Init]\r\nLastTargetPath=" + QFile::encodeName(target) +
        "\r\nLastSourcePath=" + QFile::encodeName(QFileInfo(source).absolutePath()) +
        "\r\nOverwriteFiles=1\r\nRepeatUntilAllDone=0\r\n";
    if (!writeFile(programFolder + QStringLiteral("/Kestrin.ini"), ini) ||
        !startOnDisplay(kestrin, programFolder + QStringLiteral("/kestrin"), {}, programFolder))
        return QString();
    const QString window = waitForWindow(QString::fromLatin1(kWindowTitle));
    if (window.isEmpty() || !pressKeyIn(window, QStringLiteral("alt+s")))
        return QString();
    const QString dialogTitle = QStringLiteral("Kestrin - Select Files");
    const QString dialog = waitForWindow(dialogTitle);
    if (dialog.isEmpty() ||
        !xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}) ||
        !xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), source}) ||
        !pressKeyIn(dialog, QStringLiteral("Return")))
        return QString();
    // The dialog gone, the list holds the file: Copy Files begins the run.
    if (!testfiles::waitUntil([&] { return visibleWindows(dialogTitle).isEmpty(); },
                              std::chrono::milliseconds(kProcessTimeoutMs)))
        return QString();
    if (beforeTheRun)
        beforeTheRun();
    // Without a window manager nothing hands the focus back when the dialog goes, and a key
    // sent at that moment may reach no window: the run has begun once the title says so, and
    // until then Copy Files is pressed again (during a run it does nothing).
    const QString copyingTitle = QString::fromLatin1(kWindowTitle) + QStringLiteral(" (copying)");
    for (int press = 0; press < 5; ++press) {
        if (press > 0)
            qWarning("Copy Files pressed again: the run had not begun");
        if (!pressKeyIn(window, QStringLiteral("alt+c")))
            return QString();
        if (testfiles::waitUntil([&] { return !visibleWindows(copyingTitle).isEmpty(); },
                                 std::chrono::seconds(10)))
            return window;
    }
    return QString();
}

// Mounts the share and makes the program folder for a close during a copy on it; what failed,
// or empty.
QString prepareForAClose(HeldShare& share, const QTemporaryDir& programDir) {
    share.start();
    if (!testfiles::waitUntil([&] { return share.isReady(); }, std::chrono::seconds(20)))
        return QStringLiteral("the held share was not mounted: ") + share.helperOutput();
    if (!programDir.isValid() || !makeProgramFolder(programDir.path()))
        return QStringLiteral("no program folder");
    return QString();
}

// The processes that run `binary` (a program folder's own copy): the window's process is
// not the test's child, and may outlive the one the test started.
QList<qint64> processesRunning(const QString& binary) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == binary)
            found << pid;
    }
    return found;
}

// Ends whatever still runs `binary` when a case ends, so that a failed check leaves nothing.
struct ProgramGuard {
    QString binary;
    ~ProgramGuard() {
        for (const qint64 pid : processesRunning(binary))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
};

// Whether the window with this id is still shown.
bool isShown(const QString& window) {
    QString ids;
    xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
         QStringLiteral("^Kestrin V")},
        &ids);
    return ids.split(QLatin1Char('\n')).contains(window);
}

// What a copy left in `folder` other than hidden partial files, which the next copy's clean-up
// takes.
QStringList visibleLeftovers(const QString& folder) {
    QStringList left;
    for (const QString& name : entriesOf(folder))
        if (!name.startsWith(QStringLiteral(".kestrin-partial-")))
            left << name;
    return left;
}

// A writable FUSE mount served by one of tests/support's Python servers, called as
// `server BACKING MOUNTPOINT CONTROL arguments...`.
class FuseMount {
public:
    FuseMount(const char* server, const QStringList& serverArguments) {
        for (const char* name : {"backing", "mnt", "control"})
            QDir(base_.path()).mkdir(QString::fromLatin1(name));
        QStringList arguments{QStringLiteral(KESTRIN_SOURCE_DIR "/tests/support/") +
                                  QLatin1String(server),
                              base_.filePath(QStringLiteral("backing")), folder(),
                              base_.filePath(QStringLiteral("control"))};
        helper_.start(QStringLiteral("/usr/bin/python3"), arguments + serverArguments);
    }

    ~FuseMount() {
        ::umount2(QFile::encodeName(folder()).constData(), MNT_DETACH);
        if (!helper_.waitForFinished(kProcessTimeoutMs)) {
            helper_.kill();
            helper_.waitForFinished(kProcessTimeoutMs);
        }
    }

    bool isReady() const {
        return QFileInfo::exists(base_.filePath(QStringLiteral("control/ready")));
    }
    QString folder() const { return base_.filePath(QStringLiteral("mnt")); }
    QString helperOutput() { return QString::fromLocal8Bit(helper_.readAllStandardError()); }

private:
    QTemporaryDir base_;
    QProcess helper_;
};

// The environment that loads the system-call fault seam (tests/support/syscallfaults.cpp)
// into the program, with its rules.
QProcessEnvironment withFaults(const QString& rules) {
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTRIN_SYSCALL_FAULTS));
    env.insert(QStringLiteral("KESTRIN_FAULTS"), rules);
    return env;
}

// True when the process has a file open in `folder` that already holds data: a copy midway.
bool writesInto(qint64 pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        const QString entry = fds + QLatin1Char('/') + fd;
        if (!QFile::symLinkTarget(entry).startsWith(folder + QLatin1Char('/')))
            continue;
        const struct stat st = testsupport::statOf(entry);
        if (S_ISREG(st.st_mode) && st.st_size > 0)
            return true;
    }
    return false;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void severalNames_data();
    void severalNames();
    void unusableDisplay_data();
    void unusableDisplay();
    void leavesIniFileAlone_data();
    void leavesIniFileAlone();
    void showsResultBox_data();
    void showsResultBox();
    void usageBoxThenWindow();
    void severalNamesWithoutAFolderShowTheUsageAndNoWindow();
    void folderAmongTheSources_data();
    void folderAmongTheSources();
    void boxOfManyFilesFitsTheScreen_data();
    void boxOfManyFilesFitsTheScreen();
    void specialFilesFailAtOnce_data();
    void specialFilesFailAtOnce();
    void reasons_data();
    void reasons();
    void killedMidwayLeavesNothingUnderTheTargetName();
    void closeDuringACopyFromAHungShareEndsTheProgram();
    void closeDuringACopyToAHungShareEndsTheProgram();
    void closeDuringACopyOnAHungSshfsShareEndsTheProgram_data();
    void closeDuringACopyOnAHungSshfsShareEndsTheProgram();
    void systemCallFaults_data();
    void systemCallFaults();
    void fileSystemWithoutHardLinks_data();
    void fileSystemWithoutHardLinks();
    void closedStandardOutputKeepsTheSuccess();
    void verifyAfterCopy_data();
    void verifyAfterCopy();
};

void TestCli::initTestCase() {
    QVERIFY2(QFileInfo(kestrinBinary()).isExecutable(), qPrintable(kestrinBinary()));
    QVERIFY2(QFileInfo::exists(windowModule()), qPrintable(windowModule()));
}

void TestCli::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("written"); // the file the copy makes or overwrites, if any
    QTest::addColumn<QString>("from");    // the fixture file whose content it must hold
    QTest::addColumn<QByteArray>("out");  // '@' stands for the working folder
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QString none;
    const QByteArray nothing;
    const QString src = QStringLiteral("src.txt");
    const QString dst = QStringLiteral("dst.txt");
    const QByteArray copied = "OK !\n\nsrc.txt --> dst.txt\n";

    QTest::newRow("two names") << QStringList{src, dst} << dst << src << copied << nothing << 0;
    QTest::newRow("switch last") << QStringList{src, dst, "-s"} << dst << src << nothing << nothing
                                 << 0;
    QTest::newRow("-silent") << QStringList{src, dst, "-silent"} << dst << src << nothing << nothing
                             << 0;
    QTest::newRow("/s") << QStringList{src, dst, "/s"} << dst << src << nothing << nothing << 0;
    QTest::newRow("switch first and last") << QStringList{"-s", "new.txt", "/s"} << "new.txt"
                                           << "-s" << nothing << nothing << 0;
    QTest::newRow("target beginning with -s is silent")
        << QStringList{src, "-sout"} << "-sout" << src << nothing << nothing << 0;
    QTest::newRow("empty arguments dropped")
        << QStringList{"", src, "", dst, ""} << dst << src << copied << nothing << 0;
    QTest::newRow("empty last argument does not undo the switch")
        << QStringList{src, dst, "-s", ""} << dst << src << nothing << nothing << 0;
    QTest::newRow("names with blanks")
        << QStringList{"my file.txt", "copy of my file.txt"} << "copy of my file.txt"
        << "my file.txt" << QByteArray("OK !\n\nmy file.txt --> copy of my file.txt\n") << nothing
        << 0;
    QTest::newRow("absolute names")
        << QStringList{"@/src.txt", "@/abs.txt"} << "abs.txt" << src
        << QByteArray("OK !\n\n@/src.txt --> @/abs.txt\n") << nothing << 0;
    QTest::newRow("relative target in a folder")
        << QStringList{src, "folder/in.txt"} << "folder/in.txt" << src
        << QByteArray("OK !\n\nsrc.txt --> folder/in.txt\n") << nothing << 0;
    QTest::newRow("longer existing target overwritten")
        << QStringList{src, "old.txt"} << "old.txt" << src
        << QByteArray("OK !\n\nsrc.txt --> old.txt\n") << nothing << 0;

    QTest::newRow("missing source")
        << QStringList{"nosuch.txt", dst} << none << none << nothing
        << QByteArray("Error copying nosuch.txt to dst.txt\nsource: No such file or directory\n")
        << 1;
    QTest::newRow("missing source, silent")
        << QStringList{"nosuch.txt", dst, "-s"} << none << none << nothing << nothing << 1;
    QTest::newRow("wildcard is not expanded")
        << QStringList{"*.txt", dst} << none << none << nothing
        << QByteArray("Error copying *.txt to dst.txt\nsource: No such file or directory\n") << 1;
    QTest::newRow("missing target folder")
        << QStringList{src, "nodir/dst.txt"} << none << none << nothing
        << QByteArray(
               "Error copying src.txt to nodir/dst.txt\ntarget folder: No such file or directory\n")
        << 1;
    QTest::newRow("target is a folder: copied into it")
        << QStringList{src, "folder"} << "folder/src.txt" << src
        << QByteArray("OK !\n\nsrc.txt --> folder/src.txt\n") << nothing << 0;
    QTest::newRow("target is a folder given with its separator")
        << QStringList{src, "folder/", "-s"} << "folder/src.txt" << src << nothing << nothing << 0;

    QTest::newRow("one argument -s")
        << QStringList{"-s"} << none << none << nothing << nothing << 0;
    QTest::newRow("one argument /silent")
        << QStringList{"/silent"} << none << none << nothing << nothing << 0;
    QTest::newRow("one -s among empty arguments")
        << QStringList{"", "-s", ""} << none << none << nothing << nothing << 0;
    QTest::newRow("one other argument, no display")
        << QStringList{src} << none << none << nothing << consoleUsage() + kNoDisplayLine.toUtf8()
        << 1;
    QTest::newRow("one -S, no display") << QStringList{"-S"} << none << none << nothing
                                        << consoleUsage() + kNoDisplayLine.toUtf8() << 1;
    QTest::newRow("no arguments, no display")
        << QStringList{} << none << none << nothing << kNoDisplayLine.toUtf8() << 1;
    QTest::newRow("only empty arguments, no display")
        << QStringList{"", ""} << none << none << nothing << kNoDisplayLine.toUtf8() << 1;
}

void TestCli::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    QFETCH(QString, from);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = QDir(work.path()).canonicalPath();
    QVERIFY(makeFixture(folder));
    QMap<QString, QByteArray> expected = snapshot(folder);
    if (!written.isEmpty())
        expected[written] = fixture().value(from);
    for (QString& argument : arguments)
        argument.replace(QLatin1Char('@'), folder);

    const Outcome outcome = run(kestrinBinary(), arguments, folder, withoutDisplay());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.out, withFolder(out, folder));
    QCOMPARE(outcome.err, withFolder(err, folder));
    QCOMPARE(outcome.status, status);
    QCOMPARE(snapshot(folder), expected);
}

// Three or more names: copied into the last when it is an existing folder, else nothing at
// all, since the first two as source and target would overwrite a name given as a source.
void TestCli::severalNames_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("written"); // "made=from": a file made and its fixture file
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QByteArray nothing;
    const QByteArray notAFolder = "Nothing was copied: \"%\" is not an existing folder. Several "
                                  "files are copied into a folder named last.\n";
    const auto refused = [&](const char* name) {
        return consoleUsage() + QByteArray(notAFolder).replace('%', name);
    };

    QTest::newRow("many into a folder")
        << QStringList{"src.txt", "my file.txt", "-s", "folder"}
        << QStringList{"folder/src.txt=src.txt", "folder/my file.txt=my file.txt", "folder/-s=-s"}
        << QByteArray("OK !\n\nsrc.txt --> folder/src.txt\nmy file.txt --> folder/my "
                      "file.txt\n-s --> folder/-s\n")
        << nothing << 0;
    QTest::newRow("many into a folder, silent")
        << QStringList{"@/src.txt", "old.txt", "folder/", "/s"}
        << QStringList{"folder/src.txt=src.txt", "folder/old.txt=old.txt"} << nothing << nothing
        << 0;
    QTest::newRow("one missing among them")
        << QStringList{"src.txt", "nosuch.txt", "old.txt", "folder"}
        << QStringList{"folder/src.txt=src.txt", "folder/old.txt=old.txt"} << nothing
        << QByteArray("Error copying nosuch.txt to folder/nosuch.txt\nsource: No such file or "
                      "directory\n")
        << 1;
    QTest::newRow("a folder into itself")
        << QStringList{"folder", "src.txt", "folder"} << QStringList{"folder/src.txt=src.txt"}
        << nothing
        << QByteArray("Error copying folder to folder/folder\ntarget folder: inside the folder "
                      "to copy, which cannot be copied into itself\n")
        << 1;
    // The shell pattern that once overwrote a photo with another: nothing changes.
    QTest::newRow("three names, last a file")
        << QStringList{"src.txt", "old.txt", "my file.txt"} << QStringList{} << nothing
        << refused("my file.txt") << 1;
    QTest::newRow("last a missing folder") << QStringList{"src.txt", "old.txt", "nas/"}
                                           << QStringList{} << nothing << refused("nas/") << 1;
    QTest::newRow("switch in the middle") << QStringList{"src.txt", "-s", "old.txt"}
                                          << QStringList{} << nothing << refused("old.txt") << 1;
    QTest::newRow("switch first") << QStringList{"-s", "src.txt", "old.txt"} << QStringList{}
                                  << nothing << refused("old.txt") << 1;
    QTest::newRow("-S is not the switch but a name")
        << QStringList{"src.txt", "dst.txt", "-S"} << QStringList{} << nothing << refused("-S")
        << 1;
    QTest::newRow("refused silently") << QStringList{"src.txt", "old.txt", "dst.txt", "-s"}
                                      << QStringList{} << nothing << nothing << 1;
}

void TestCli::severalNames() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = QDir(work.path()).canonicalPath();
    QVERIFY(makeFixture(folder));
    QMap<QString, QByteArray> expected = snapshot(folder);
    for (const QString& pair : written)
        expected[pair.section(QLatin1Char('='), 0, 0)] =
            fixture().value(pair.section(QLatin1Char('='), 1));
    for (QString& argument : arguments)
        argument.replace(QLatin1Char('@'), folder);

    const Outcome outcome = run(kestrinBinary(), arguments, folder, withoutDisplay());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.out, out);
    QCOMPARE(outcome.err, err);
    QCOMPARE(outcome.status, status);
    QCOMPARE(snapshot(folder), expected);
}

// Settings that promise a display which cannot be had: the program must explain itself and
// fall back to printing, never let Qt abort.
void TestCli::unusableDisplay_data() {
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("X server that does not answer")
        << "DISPLAY"
        << ":9876" << QByteArray("the X server at DISPLAY=:9876 does not answer");
    QTest::newRow("xcb asked for, no X server")
        << "QT_QPA_PLATFORM"
        << "xcb" << QByteArray("QT_QPA_PLATFORM asks for xcb, but no X server answers");
    QTest::newRow("Wayland display that does not exist")
        << "WAYLAND_DISPLAY"
        << "kestrin-no-such-display"
        << QByteArray("the Wayland display kestrin-no-such-display cannot be used");
}

void TestCli::unusableDisplay() {
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QByteArray, reason);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    QProcessEnvironment env = withoutDisplay();
    env.insert(variable, value);

    const Outcome window = run(kestrinBinary(), {}, work.path(), env);
    QVERIFY(window.finished); // a crash or Qt's abort would not count as finished
    QCOMPARE(window.status, 1);
    QCOMPARE(window.err, "kestrin: no display available to open the window (" + reason + ")\n");

    const Outcome copy = run(kestrinBinary(), {"src.txt", "dst.txt"}, work.path(), env);
    QVERIFY(copy.finished);
    QCOMPARE(copy.status, 0);
    QCOMPARE(copy.out, QByteArray("OK !\n\nsrc.txt --> dst.txt\n"));
    QCOMPARE(readFile(work.filePath(QStringLiteral("dst.txt"))), fixture().value("src.txt"));
}

void TestCli::leavesIniFileAlone_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");

    QTest::newRow("copy") << QStringList{"src.txt", "dst.txt"} << 0;
    QTest::newRow("silent copy") << QStringList{"src.txt", "dst.txt", "-s"} << 0;
    QTest::newRow("failed copy") << QStringList{"nosuch.txt", "dst.txt"} << 1;
    QTest::newRow("one -s") << QStringList{"-s"} << 0;
    QTest::newRow("usage without display") << QStringList{"src.txt"} << 1;
}

void TestCli::leavesIniFileAlone() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);

    QTemporaryDir programDir;
    QTemporaryDir work;
    QVERIFY(programDir.isValid() && work.isValid());
    QVERIFY(makeProgramFolder(programDir.path()));
    QVERIFY(makeFixture(work.path()));

    const QString ini = programDir.filePath(QStringLiteral("Kestrin.ini"));
    const QByteArray content = "; kept as it is\r\n[Init]\r\nLastTargetPath=/some/where/\r\n"
                               "LastSourcePath=/some/source/\r\n";
    QVERIFY(writeFile(ini, content));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1000000000); // well in the past
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QMap<QString, QByteArray> programFolderBefore = snapshot(programDir.path());

    const Outcome outcome = run(programDir.filePath(QStringLiteral("kestrin")), arguments,
                                work.path(), withoutDisplay());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.status, status);
    QCOMPARE(readFile(ini), content);
    QCOMPARE(QFileInfo(ini).lastModified(), stamp);
    QCOMPARE(snapshot(programDir.path()), programFolderBefore);
}

void TestCli::showsResultBox_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("status");

    QTest::newRow("success") << "src.txt"
                             << "Success" << 0;
    QTest::newRow("error") << "nosuch.txt"
                           << "Error" << 1;
    // A name that looks like markup is shown as it is, not as large green text.
    QTest::newRow("name that looks like markup") << "<h1 style=\"color:green\">OK !</h1>"
                                                 << "Error" << 1;
}

void TestCli::showsResultBox() {
    QFETCH(QString, source);
    QFETCH(QString, caption);
    QFETCH(int, status);
    REQUIRE_BOXES();

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    QVERIFY(
        startOnDisplay(kestrin, kestrinBinary(), {source, QStringLiteral("dst.txt")}, work.path()));

    const QString box = waitForWindow(caption);
    QVERIFY2(!box.isEmpty(), "no box appeared");
    QCOMPARE(windowTitle(box), caption);
    // The box waits for its answer: the copy is made, but the program has not ended.
    QCOMPARE(kestrin.state(), QProcess::Running);
    QCOMPARE(QFileInfo::exists(work.filePath(QStringLiteral("dst.txt"))), status == 0);
    QCOMPARE(greenPixels(box), 0);

    QVERIFY(pressKeyIn(box, QStringLiteral("Return")));
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), status);
    QCOMPARE(kestrin.readAllStandardOutput(), QByteArray());
    if (status == 0)
        QCOMPARE(readFile(work.filePath(QStringLiteral("dst.txt"))), fixture().value("src.txt"));
}

void TestCli::usageBoxThenWindow() {
    REQUIRE_BOXES();

    // A program folder of its own: closing the window stores Kestrin.ini beside the program.
    QTemporaryDir programDir;
    QVERIFY(programDir.isValid());
    QVERIFY(makeProgramFolder(programDir.path()));

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    QVERIFY(startOnDisplay(kestrin, programDir.filePath(QStringLiteral("kestrin")),
                           {QStringLiteral("oops")}, programDir.path()));

    const QString box = waitForWindow(QStringLiteral("Parameter mismatch"));
    QVERIFY2(!box.isEmpty(), "no usage box appeared");
    // The window opens only after the box is confirmed.
    QCOMPARE(visibleWindows(QStringLiteral("Kestrin V 0.01c")), QString());
    QVERIFY(pressKeyIn(box, QStringLiteral("Return")));

    const QString window = waitForWindow(QStringLiteral("Kestrin V 0.01c"));
    QVERIFY2(!window.isEmpty(), "the window did not open after the usage box");
    QCOMPARE(kestrin.state(), QProcess::Running);

    // "&Exit" closes the window the ordinary way, which ends the program.
    QVERIFY(pressKeyIn(window, QStringLiteral("alt+e")));
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);
    QVERIFY(QFileInfo::exists(programDir.filePath(QStringLiteral("Kestrin.ini"))));
}

// Three names without a folder last: the usage box says why, and confirming it ends the
// program with nothing copied; no window follows, as none follows a copy.
void TestCli::severalNamesWithoutAFolderShowTheUsageAndNoWindow() {
    REQUIRE_BOXES();

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    const QMap<QString, QByteArray> before = snapshot(work.path());

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    QVERIFY(startOnDisplay(
        kestrin, kestrinBinary(),
        {QStringLiteral("src.txt"), QStringLiteral("old.txt"), QStringLiteral("my file.txt")},
        work.path()));

    const QString box = waitForWindow(QStringLiteral("Parameter mismatch"));
    QVERIFY2(!box.isEmpty(), "no usage box appeared");
    QCOMPARE(snapshot(work.path()), before);
    QCOMPARE(greenPixels(box), 0);
    QVERIFY(pressKeyIn(box, QStringLiteral("Return")));

    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 1);
    QCOMPARE(snapshot(work.path()), before);
}

// A folder among the sources is copied with its tree into the target folder, under its own
// name; what it holds that cannot be copied is listed with its paths.
void TestCli::folderAmongTheSources_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QByteArray nothing;
    QTest::newRow("folder into a folder")
        << QStringList{"photos", "folder"} << QByteArray("OK !\n\nphotos --> folder/photos\n")
        << nothing << 0;
    QTest::newRow("both with separators, silent")
        << QStringList{"photos/", "folder/", "-s"} << nothing << nothing << 0;
    QTest::newRow("among files")
        << QStringList{"src.txt", "photos", "folder"}
        << QByteArray("OK !\n\nsrc.txt --> folder/src.txt\nphotos --> folder/photos\n") << nothing
        << 0;
    QTest::newRow("a link to a folder in the tree")
        << QStringList{"photos", "src.txt", "folder"} << nothing
        << QByteArray("Error copying photos/2024/up to folder/photos/2024/up\nsource: a link to "
                      "a folder, not followed\n")
        << 1;
}

void TestCli::folderAmongTheSources() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    const QDir base(work.path());
    QVERIFY(base.mkpath(QStringLiteral("photos/2024/deep")) &&
            base.mkpath(QStringLiteral("photos/empty")));
    const QMap<QString, QByteArray> tree{
        {QStringLiteral("photos/a.jpg"), patternBytes(90000, 5)},
        {QStringLiteral("photos/2024/b.jpg"), QByteArray("b")},
        {QStringLiteral("photos/2024/deep/c.txt"), QByteArray("c")},
    };
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        QVERIFY(writeFile(base.filePath(it.key()), it.value()));
    if (!err.isEmpty()) // the walk must not follow it up, where it would find itself again
        QVERIFY(
            QFile::link(QStringLiteral("../.."), base.filePath(QStringLiteral("photos/2024/up"))));
    QMap<QString, QByteArray> expected = snapshot(work.path());
    for (const char* folder :
         {"folder/photos", "folder/photos/2024", "folder/photos/2024/deep", "folder/photos/empty"})
        expected[folder] = "<folder>";
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        expected[QStringLiteral("folder/") + it.key()] = it.value();
    if (arguments.contains(QStringLiteral("src.txt")))
        expected[QStringLiteral("folder/src.txt")] = fixture().value(QStringLiteral("src.txt"));

    const Outcome outcome = run(kestrinBinary(), arguments, work.path(), withoutDisplay());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.out, out);
    QCOMPARE(outcome.err, err);
    QCOMPARE(outcome.status, status);
    QCOMPARE(snapshot(work.path()), expected);
}

// Many files copied or failed: the box lists the first few and how many more, and stays
// within the screen; without a display the console lists every one.
void TestCli::boxOfManyFilesFitsTheScreen_data() {
    QTest::addColumn<bool>("copied");
    QTest::newRow("copied") << true;
    QTest::newRow("failed") << false;
}

void TestCli::boxOfManyFilesFitsTheScreen() {
    QFETCH(bool, copied);
    REQUIRE_BOXES();

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    QStringList arguments;
    for (int i = 0; i < 150; ++i) {
        arguments << QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        if (copied)
            QVERIFY(writeFile(work.filePath(arguments.back()), "x"));
    }
    arguments << QStringLiteral("folder");

    const Outcome console = run(kestrinBinary(), arguments, work.path(), withoutDisplay());
    QVERIFY(console.finished);
    QCOMPARE(console.status, copied ? 0 : 1);
    const QByteArray& text = copied ? console.out : console.err;
    QCOMPARE(text.count(copied ? " --> folder/file" : "Error copying file"), 150);
    QVERIFY(!text.contains("more"));

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    QVERIFY(startOnDisplay(kestrin, kestrinBinary(), arguments, work.path()));
    const QString box = waitForWindow(QString::fromLatin1(copied ? "Success" : "Error"));
    QVERIFY2(!box.isEmpty(), "no box appeared");
    QString geometry;
    QVERIFY(xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), box}, &geometry));
    QString screen;
    QVERIFY(xdo({QStringLiteral("getdisplaygeometry")}, &screen));
    const int height =
        geometry.section(QStringLiteral("HEIGHT="), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    const int screenHeight = screen.section(QLatin1Char(' '), 1, 1).toInt();
    QVERIFY2(height > 0 && screenHeight > 0, qPrintable(geometry + QLatin1Char('/') + screen));
    QVERIFY2(height <= screenHeight / 2,
             qPrintable(QStringLiteral("box %1 px high, screen %2").arg(height).arg(screenHeight)));
    QVERIFY(pressKeyIn(box, QStringLiteral("Return")));
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitCode(), copied ? 0 : 1);
}

// A special file as source or as existing target fails at once: exit status 1, the reason
// after the error text, nothing read from or written into it, nothing left behind.
void TestCli::specialFilesFailAtOnce_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // The side the reason names follows from the source alone: special sources are the
    // source's failure, special targets the existing target's.
    QTest::newRow("FIFO to a new target") << "fifo"
                                          << "dst.txt";
    QTest::newRow("FIFO over a file") << "fifo"
                                      << "old.txt";
    QTest::newRow("/dev/null to a new target") << "/dev/null"
                                               << "dst.txt";
    QTest::newRow("/dev/zero to a new target") << "/dev/zero"
                                               << "dst.txt";
    QTest::newRow("file over a FIFO") << "old.txt"
                                      << "fifo"; // more than a pipe holds
    QTest::newRow("file over /dev/null") << "src.txt"
                                         << "/dev/null";
    QTest::newRow("file over /dev/zero") << "src.txt"
                                         << "/dev/zero";
    QTest::newRow("file over /dev/full") << "src.txt"
                                         << "/dev/full";
}

void TestCli::specialFilesFailAtOnce() {
    QFETCH(QString, source);
    QFETCH(QString, target);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    QVERIFY(testsupport::makeFifo(work.filePath(QStringLiteral("fifo"))));
    testsupport::FifoWatch fifo(work.filePath(QStringLiteral("fifo")));
    QVERIFY(fifo.isOpen());
    const QStringList entriesBefore = entriesOf(work.path());

    const Outcome outcome = run(kestrinBinary(), {source, target}, work.path(), withoutDisplay());
    QVERIFY(outcome.finished); // a hang would run into the time-out
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.out, QByteArray());
    const QByteArray side = source == QLatin1String("old.txt") || source == QLatin1String("src.txt")
                                ? QByteArray("target: ")
                                : QByteArray("source: ");
    QCOMPARE(outcome.err, "Error copying " + source.toLocal8Bit() + " to " + target.toLocal8Bit() +
                              "\n" + side + "not a regular file\n");
    QCOMPARE(fifo.bytesWaiting(), 0);
    QCOMPARE(entriesOf(work.path()), entriesBefore);
    QCOMPARE(readFile(work.filePath(QStringLiteral("old.txt"))), fixture().value("old.txt"));
}

namespace {
enum class Situation {
    Plain,
    Unprivileged,     // run as an unprivileged user, for whom the modes count
    FileSizeLimit,    // files may grow to 64 KiB (src.txt is larger)
    SmallDisk,        // "small" is a tmpfs of 64 KiB
    AppearsMeanwhile, // the source is held midway while a file comes under the target's name
};
}

// Why a copy failed, on the line after the error text; the target's folder as before.
void TestCli::reasons_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("reason");
    const auto row = [](const char* name, Situation situation, const char* source,
                        const char* target, const char* reason) {
        QTest::newRow(name) << int(situation) << QString::fromLatin1(source)
                            << QString::fromLatin1(target) << QByteArray(reason);
    };
    row("no such file", Situation::Plain, "nosuch.txt", "dst.txt",
        "source: No such file or directory");
    row("unreadable source", Situation::Unprivileged, "secret.txt", "dst.txt",
        "source: Permission denied");
    row("write-protected folder", Situation::Unprivileged, "src.txt", "locked/dst.txt",
        "target folder: Permission denied");
    row("write-protected target", Situation::Unprivileged, "src.txt", "readonly.txt",
        "target: Permission denied");
    row("file size limit", Situation::FileSizeLimit, "src.txt", "dst.txt",
        "target folder: File too large");
    row("disk full", Situation::SmallDisk, "src.txt", "small/dst.txt",
        "target folder: No space left on device");
    // The room is asked for before the first byte is overwritten: the old file stays whole.
    row("disk full, existing target", Situation::SmallDisk, "src.txt", "small/old.bin",
        "target: No space left on device");
    row("a file appears meanwhile", Situation::AppearsMeanwhile, "held", "dst.txt",
        "target: a file appeared under this name during the copy");
}

void TestCli::reasons() {
    QFETCH(int, situation);
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QByteArray, reason);
    const auto in = Situation(situation);
    if ((in == Situation::SmallDisk || in == Situation::AppearsMeanwhile) &&
        !testsupport::runningAsRoot())
        QSKIP("mounting needs root (CI runs as root)");

    testsupport::SharedTempDir work; // the unprivileged user may work in it
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));
    QVERIFY(writeFile(work.filePath(QStringLiteral("secret.txt")), "secret"));
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("secret.txt")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(writeFile(work.filePath(QStringLiteral("readonly.txt")), "keep me"));
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("readonly.txt")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("locked")));
    QVERIFY(QFile::setPermissions(work.filePath(QStringLiteral("locked")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("small")));
    std::unique_ptr<testsupport::SmallFileSystem> smallDisk;
    if (in == Situation::SmallDisk) {
        smallDisk = std::make_unique<testsupport::SmallFileSystem>(
            work.filePath(QStringLiteral("small")), 64 * 1024);
        QVERIFY2(smallDisk->isMounted(), qPrintable(smallDisk->mountError()));
        QVERIFY(
            writeFile(work.filePath(QStringLiteral("small/old.bin")), patternBytes(40 * 1024, 23)));
    }
    std::unique_ptr<HeldShare> held;
    if (in == Situation::AppearsMeanwhile) {
        held = std::make_unique<HeldShare>(patternBytes(4 * HeldShare::kHoldAt, 21));
        held->start();
        QTRY_VERIFY2_WITH_TIMEOUT(held->isReady(), qPrintable(held->helperOutput()), 20000);
        source = held->source();
    }
    const QString targetFolder = QFileInfo(work.filePath(target)).path();
    const QMap<QString, QByteArray> before = snapshot(work.path());

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    kestrin.setWorkingDirectory(work.path());
    kestrin.setProcessEnvironment(withoutDisplay());
    if (in == Situation::FileSizeLimit) {
        kestrin.setChildProcessModifier([] {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    QStringList command{kestrinBinary(), source, target};
    if (in == Situation::Unprivileged) {
        QStringList prefix;
        for (const std::string& word : testsupport::unprivilegedCommandPrefix())
            prefix << QString::fromStdString(word);
        command = prefix + command;
    }
    kestrin.start(command.takeFirst(), command);
    QVERIFY(kestrin.waitForStarted(kProcessTimeoutMs));
    if (in == Situation::AppearsMeanwhile) {
        QTRY_VERIFY_WITH_TIMEOUT(held->isHeld(), 20000);
        QVERIFY(writeFile(work.filePath(target), "came meanwhile"));
        held->release();
    }
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));

    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 1);
    QCOMPARE(kestrin.readAllStandardOutput(), QByteArray());
    QCOMPARE(kestrin.readAllStandardError(), "Error copying " + source.toLocal8Bit() + " to " +
                                                 target.toLocal8Bit() + "\n" + reason + "\n");
    QMap<QString, QByteArray> expected = before;
    if (in == Situation::AppearsMeanwhile)
        expected.insert(target, "came meanwhile"); // kept as it came
    QCOMPARE(snapshot(work.path()), expected);
    QCOMPARE(entriesOf(targetFolder).filter(QStringLiteral("kestrin")), QStringList());
}

// Killed at a moment known to be inside the copy (data already written), the program leaves
// nothing under the target's name. Where the file system has no files without a name, the
// hidden temporary name may stay behind, and nothing else.
void TestCli::killedMidwayLeavesNothingUnderTheTargetName() {
    if (!testsupport::runningAsRoot())
        QSKIP("mounting FUSE without fusermount needs root (CI runs as root)");
    HeldShare held(patternBytes(4 * HeldShare::kHoldAt, 22));
    held.start();
    QTRY_VERIFY2_WITH_TIMEOUT(held.isReady(), qPrintable(held.helperOutput()), 20000);
    QTemporaryDir targetFolder;
    QVERIFY(targetFolder.isValid());
    const QString folder = QDir(targetFolder.path()).canonicalPath();

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    kestrin.setProcessEnvironment(withoutDisplay());
    kestrin.start(kestrinBinary(),
                  {held.source(), folder + QStringLiteral("/dst.bin"), QStringLiteral("-s")});
    QVERIFY(kestrin.waitForStarted(kProcessTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(held.isHeld(), 20000);
    QTRY_VERIFY(writesInto(kestrin.processId(), folder));

    kestrin.kill();
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitStatus(), QProcess::CrashExit);
    const QStringList left = entriesOf(folder);
    QVERIFY2(left.isEmpty() || (left.size() == 1 && left[0].startsWith(".kestrin-")),
             qPrintable(left.join(QLatin1Char(' '))));
}

// The desktop closes the window while a new file is copied from a share that has stopped
// answering: the window goes at once, and the program ends while the copy's read still waits
// (for a page that the share is to fill, a wait the kernel ends with the process). The
// folders are stored, and the target folder shows nothing of the file.
void TestCli::closeDuringACopyFromAHungShareEndsTheProgram() {
    if (!testsupport::runningAsRoot())
        QSKIP("mounting FUSE without fusermount needs root (CI runs as root)");
    REQUIRE_BOXES();
    HeldShare share(patternBytes(4 * HeldShare::kHoldAt, 23));
    QTemporaryDir programDir;
    QTemporaryDir targetDir;
    QVERIFY(targetDir.isValid());
    const QString unready = prepareForAClose(share, programDir);
    QVERIFY2(unready.isEmpty(), qPrintable(unready));
    const QString target = QDir(targetDir.path()).canonicalPath();
    testsupport::XClient x;
    QVERIFY(x.isValid());

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    const auto letGo = qScopeGuard([&] { share.release(); }); // before the guard's kill
    const QString window = copyInTheWindow(kestrin, programDir.path(), share.source(), target);
    QVERIFY2(!window.isEmpty(), "the copy could not be begun in the window");
    QTRY_VERIFY_WITH_TIMEOUT(share.isHeld(), 30000);
    const QString ini = programDir.filePath(QStringLiteral("Kestrin.ini"));
    QVERIFY(QFile::remove(ini)); // it is stored again by the close
    x.sendProtocol(window.toUInt(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);

    // Within moments; the limit is only there for a program that waits for the share.
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QVERIFY2(share.holds(), "the program ended only once the share answered");
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);
    QVERIFY(readFile(ini).contains("LastTargetPath=" + QFile::encodeName(target)));
    QCOMPARE(visibleLeftovers(target), QStringList());
}

// The same close while the new file is written to a share that has stopped answering. The
// share has taken the write, which keeps the window's process in the kernel until it is
// answered (no signal ends that wait); the program that was started ends all the same, with
// the folders stored, while the share still holds. Once the share answers, the window's
// process removes its hidden file and ends.
void TestCli::closeDuringACopyToAHungShareEndsTheProgram() {
    if (!testsupport::runningAsRoot())
        QSKIP("mounting FUSE without fusermount needs root (CI runs as root)");
    REQUIRE_BOXES();
    HeldShare share({}, HeldShare::Mode::Writable);
    QTemporaryDir programDir;
    QTemporaryDir sourceDir;
    QVERIFY(sourceDir.isValid());
    const QString unready = prepareForAClose(share, programDir);
    QVERIFY2(unready.isEmpty(), qPrintable(unready));
    const QString source = sourceDir.filePath(QStringLiteral("new.bin"));
    QVERIFY(writeFile(source, patternBytes(4 * HeldShare::kHoldAt, 24)));
    const QString ini = programDir.filePath(QStringLiteral("Kestrin.ini"));
    const QString binary = programDir.filePath(QStringLiteral("kestrin"));
    testsupport::XClient x;
    QVERIFY(x.isValid());

    ProgramGuard windowProcess{binary};
    QProcess kestrin;
    ProcessGuard guard{kestrin};
    const auto letGo = qScopeGuard([&] { share.release(); }); // before the guards' kills
    const QString window = copyInTheWindow(kestrin, programDir.path(), source, share.folder());
    QVERIFY2(!window.isEmpty(), "the copy could not be begun in the window");
    QTRY_VERIFY_WITH_TIMEOUT(share.isHeld(), 30000);
    QVERIFY(QFile::remove(ini)); // it is stored again by the close
    x.sendProtocol(window.toUInt(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);

    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), kProcessTimeoutMs);
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QVERIFY2(share.holds(), "the program ended only once the share answered");
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);
    QVERIFY(readFile(ini).contains("LastTargetPath=" + QFile::encodeName(share.folder())));

    share.release();
    QVERIFY(testfiles::waitUntil([&] { return processesRunning(binary).isEmpty(); },
                                 std::chrono::milliseconds(kProcessTimeoutMs)));
    QCOMPARE(entriesOf(share.folder()), QStringList());
}

// The same close on a real sshfs share whose server stopped answering (its session
// processes stopped) after the file was chosen, the share holding the source or the target:
// the copy waits on the share, which has taken a request of the copy's, and the program that
// was started ends all the same, with the folders stored. Once the share answers, the
// window's process ends too and leaves nothing of the file behind.
void TestCli::closeDuringACopyOnAHungSshfsShareEndsTheProgram_data() {
    QTest::addColumn<bool>("targetOnTheShare");
    QTest::newRow("source on the share") << false;
    QTest::newRow("target on the share") << true;
}

void TestCli::closeDuringACopyOnAHungSshfsShareEndsTheProgram() {
    QFETCH(bool, targetOnTheShare);
    using testfiles::RealShare;
    const std::string unavailable = RealShare::unavailable(RealShare::Kind::Sshfs);
    if (!unavailable.empty())
        QSKIP(unavailable.c_str());
    REQUIRE_BOXES();
    RealShare share(RealShare::Kind::Sshfs);
    QVERIFY2(share.isMounted(), share.error().c_str());
    QTemporaryDir programDir;
    QTemporaryDir localDir;
    QVERIFY(programDir.isValid() && localDir.isValid());
    QVERIFY(makeProgramFolder(programDir.path()));
    const QString local = QDir(localDir.path()).canonicalPath();
    const QString shared = QString::fromStdString(share.folder());
    const QString source = (targetOnTheShare ? local : shared) + QStringLiteral("/src.bin");
    const QString target = targetOnTheShare ? shared : local;
    QVERIFY(writeFile(source, patternBytes(4 << 20, 25)));
    const QString binary = programDir.filePath(QStringLiteral("kestrin"));
    testsupport::XClient x;
    QVERIFY(x.isValid());

    ProgramGuard windowProcess{binary};
    QProcess kestrin;
    ProcessGuard guard{kestrin};
    bool hung = false;
    const auto letGo = qScopeGuard([&] { share.letGo(); }); // before the guards' kills
    const QString window =
        copyInTheWindow(kestrin, programDir.path(), source, target, [&] { hung = share.hang(); });
    QVERIFY2(!window.isEmpty(), "the copy could not be begun in the window");
    QVERIFY(hung);
    QTRY_COMPARE_WITH_TIMEOUT(windowTitle(window), QStringLiteral("Kestrin V 0.01c (copying)"),
                              kProcessTimeoutMs);
    const QString ini = programDir.filePath(QStringLiteral("Kestrin.ini"));
    QVERIFY(QFile::remove(ini)); // it is stored again by the close
    x.sendProtocol(window.toUInt(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);

    QTRY_VERIFY_WITH_TIMEOUT(!isShown(window), kProcessTimeoutMs);
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));
    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);
    QVERIFY(readFile(ini).contains("LastTargetPath=" + QFile::encodeName(target)));

    QVERIFY(share.letGo());
    QVERIFY(testfiles::waitUntil([&] { return processesRunning(binary).isEmpty(); },
                                 std::chrono::milliseconds(kProcessTimeoutMs)));
    QCOMPARE(
        visibleLeftovers(targetOnTheShare ? QString::fromStdString(share.serverFolder()) : target),
        QStringList());
}

// The system calls of a copy misbehaving as the kernel may let them, through the fault seam
// loaded into the real program: the answer and what is left must be those of a sound
// program. "@" in the rules stands for the work folder. The target afterwards: "source",
// "old", "none", "intruder" (what another program put there), "torn" (the source's first
// 131070 bytes, then the old target's tail) or "new start" (those bytes alone, over an old
// target shorter than them).
void TestCli::systemCallFaults_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("reason"); // empty: the copy succeeds
    QTest::addColumn<QString>("left");

    const QString noHardLinks =
        QStringLiteral("open_tmpfile:errno=EOPNOTSUPP;renameat2:errno=EINVAL;link:errno=EPERM");
    // On NFS or a share with quotas, a delayed write error shows only at the close.
    QTest::newRow("close reports an error, new target")
        << "close:path=@/dst.bin,errno=EIO"
        << "dst.bin" << QByteArray("target folder: Input/output error") << "none";
    QTest::newRow("close reports an error, existing target")
        << "close:path=@/long.bin,errno=EIO"
        << "long.bin" << QByteArray("target: Input/output error") << "source";
    // A pulled stick midway through an overwrite: the target is not cut to the torn part,
    // and the message tells what it now holds.
    QTest::newRow("read fails midway over a longer target")
        << "read:path=@/big.bin,after=131070,errno=EIO"
        << "long.bin"
        << QByteArray("source: Input/output error; the target now holds the first 131,070 bytes "
                      "of the new content and the old content after them")
        << "torn";
    // The room reserved for the new content must not lengthen the target either: a torn copy
    // over a shorter one holds what came, and nothing behind it.
    QTest::newRow("read fails midway over a shorter target")
        << "read:path=@/big.bin,after=131070,errno=EIO"
        << "short.bin"
        << QByteArray("source: Input/output error; the target now holds the first 131,070 bytes "
                      "of the new content")
        << "new start";
    QTest::newRow("read fails midway to a new target")
        << "read:path=@/big.bin,after=131070,errno=EIO;copy_file_range:errno=EXDEV"
        << "dst.bin" << QByteArray("source: Input/output error") << "none";
    QTest::newRow("write interrupted by a signal") << "writev:path=@/long.bin,errno=EINTR,times=1"
                                                   << "long.bin" << QByteArray() << "source";
    // Some kernels answer an O_TMPFILE open on a file system without it so.
    QTest::newRow("no anonymous files: EISDIR") << "open_tmpfile:errno=EISDIR"
                                                << "dst.bin" << QByteArray() << "source";
    QTest::newRow("no anonymous files: EOPNOTSUPP") << "open_tmpfile:errno=EOPNOTSUPP"
                                                    << "dst.bin" << QByteArray() << "source";
    QTest::newRow("no anonymous files, no rename without replacing, no hard links")
        << noHardLinks << "dst.bin" << QByteArray() << "source";
    QTest::newRow("... and a file appears when the link fails")
        << noHardLinks + ",create=@/dst.bin"
        << "dst.bin" << QByteArray("target: a file appeared under this name during the copy")
        << "intruder";
    QTest::newRow("... and the rename over the claimed name fails")
        << noHardLinks + ";rename:path=dst.bin,errno=EIO"
        << "dst.bin" << QByteArray("target folder: Input/output error") << "none";
    // "OK !" only once the target is on the disk: a sync that fails is a failed copy, though
    // the file stays as written.
    QTest::newRow("sync fails, new target")
        << "syncfs:errno=EIO"
        << "dst.bin" << QByteArray("target: Input/output error") << "source";
    QTest::newRow("sync fails, existing target")
        << "syncfs:errno=EIO"
        << "long.bin" << QByteArray("target: Input/output error") << "source";
    // Files in /proc claim to be empty to the kernel copy; between 5.3 and 5.18 the kernel
    // answers them so. An empty first answer is confirmed by a read.
    QTest::newRow("kernel copy answers empty at once") << "copy_file_range:result=0,times=1"
                                                       << "dst.bin" << QByteArray() << "source";
}

void TestCli::systemCallFaults() {
    QFETCH(QString, rules);
    QFETCH(QString, target);
    QFETCH(QByteArray, reason);
    QFETCH(QString, left);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString folder = QDir(work.path()).canonicalPath();
    const QByteArray source = patternBytes(300000, 41);
    const QByteArray old = patternBytes(400000, 42);
    QVERIFY(writeFile(folder + QStringLiteral("/big.bin"), source));
    QVERIFY(writeFile(folder + QStringLiteral("/long.bin"), old));
    QVERIFY(writeFile(folder + QStringLiteral("/short.bin"), old.left(100000)));

    const Outcome outcome = run(kestrinBinary(), {QStringLiteral("big.bin"), target}, folder,
                                withFaults(rules.replace(QLatin1Char('@'), folder)));
    QVERIFY(outcome.finished);
    if (reason.isEmpty()) {
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err, QByteArray());
    } else {
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.err,
                 "Error copying big.bin to " + target.toLocal8Bit() + "\n" + reason + "\n");
    }
    const QString targetPath = folder + QLatin1Char('/') + target;
    if (left == QLatin1String("none"))
        QVERIFY(!QFileInfo::exists(targetPath));
    else if (left == QLatin1String("intruder"))
        QCOMPARE(readFile(targetPath), QByteArray("came meanwhile"));
    else if (left == QLatin1String("torn"))
        QVERIFY(readFile(targetPath) == source.left(131070) + old.mid(131070));
    else if (left == QLatin1String("new start"))
        QVERIFY(readFile(targetPath) == source.left(131070));
    else
        QVERIFY(readFile(targetPath) == source);
    QCOMPARE(entriesOf(folder).filter(QStringLiteral("kestrin")), QStringList());
    QCOMPARE(readFile(folder + QStringLiteral("/big.bin")), source);
}

// A writable FUSE mount without hard links, as FAT through FUSE and servers that leave link
// out are: new targets are made there, never in place of a file that came meanwhile, and no
// hidden file stays behind.
void TestCli::fileSystemWithoutHardLinks_data() {
    QTest::addColumn<QString>("linkError");
    // What comes under the target's name at the end, if anything (see below).
    QTest::addColumn<QString>("appears");
    QTest::newRow("link answers EROFS (fusepy's default)") << "EROFS" << QString();
    QTest::newRow("link answers EPERM (FAT)") << "EPERM" << QString();
    QTest::newRow("FAT, a file appears at the last moment") << "EPERM"
                                                            << "full";
    // Only the exclusive create tells an empty file that came from the claim's own.
    QTest::newRow("FAT, an empty file appears at the last moment") << "EPERM"
                                                                   << "empty";
    QTest::newRow("FAT, another program writes into the claimed name") << "EPERM"
                                                                       << "fills";
}

void TestCli::fileSystemWithoutHardLinks() {
    QFETCH(QString, linkError);
    QFETCH(QString, appears);
    if (!testsupport::runningAsRoot())
        QSKIP("mounting FUSE without fusermount needs root (CI runs as root)");
    // The answers of FAT through FUSE (tests/support/nolinkfs.py): no files without a name, no
    // rename that refuses to replace, and `link` failing with the given error. With
    // `appears`, a file comes under the target's name at the first create or rename onto it,
    // at the very moment another program could make it: a file with content ("full"), an
    // empty one ("empty"), or content written into the file just created ("fills").
    FuseMount mount("nolinkfs.py",
                    appears.isEmpty() ? QStringList{linkError}
                                      : QStringList{linkError, QStringLiteral("dst.bin"), appears});
    QTRY_VERIFY2_WITH_TIMEOUT(mount.isReady(), qPrintable(mount.helperOutput()), 20000);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray content = patternBytes(200000, 43);
    QVERIFY(writeFile(work.filePath(QStringLiteral("src.bin")), content));
    const QString target = mount.folder() + QStringLiteral("/dst.bin");

    const Outcome outcome =
        run(kestrinBinary(), {QStringLiteral("src.bin"), target}, work.path(), withoutDisplay());
    QVERIFY(outcome.finished);
    if (!appears.isEmpty()) {
        QCOMPARE(outcome.status, 1);
        QCOMPARE(outcome.err, "Error copying src.bin to " + target.toLocal8Bit() +
                                  "\ntarget: a file appeared under this name during the copy\n");
        QCOMPARE(readFile(target),
                 appears == QLatin1String("empty") ? QByteArray() : QByteArray("came meanwhile"));
    } else {
        QCOMPARE(outcome.status, 0);
        QCOMPARE(outcome.err, QByteArray());
        QVERIFY(readFile(target) == content);
    }
    QCOMPARE(entriesOf(mount.folder()), QStringList({"dst.bin"}));
}

// Standard output is a pipe that nobody reads any more: the report cannot be written, but
// the copy was made and the program says so by its exit status instead of dying of SIGPIPE.
// "-v": the copy is read back from a card that stores one byte wrong (tests/support/
// untrustedfs.py) and compared; a new file that differs is never named, an existing one is
// reported, and the exit status is 1. Without "-v" the copy succeeds, wrong byte and all.
void TestCli::verifyAfterCopy_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<QByteArray>("err"); // empty: the copy succeeds
    QTest::addColumn<QByteArray>("out");

    const QByteArray differs = "verify: the copy differs from the source at byte 100,000\n";
    const QByteArray unread = "verify: the copy could not be read back: Input/output error\n";
    QTest::newRow("new target differs")
        << "flip" << false << QStringList{"-v"} << differs << QByteArray();
    QTest::newRow("existing target differs")
        << "flip" << true << QStringList{"/v"} << differs << QByteArray();
    QTest::newRow("read back fails")
        << "failread" << false << QStringList{"-v"} << unread << QByteArray();
    QTest::newRow("silent") << "flip" << false << QStringList{"-v", "-s"} << QByteArray("-")
                            << QByteArray();
    QTest::newRow("not verified") << "flip" << false << QStringList{} << QByteArray()
                                  << QByteArray("OK !\n\nsrc.bin --> @\n");
    QTest::newRow("verified") << "flip 400000" << false << QStringList{"-v"} << QByteArray()
                              << QByteArray("OK !\n\nsrc.bin --> @\n\nverified\n");
}

void TestCli::verifyAfterCopy() {
    QFETCH(QString, mode);
    QFETCH(bool, existing);
    QFETCH(QStringList, switches);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, out);
    if (!testsupport::runningAsRoot())
        QSKIP("mounting FUSE without fusermount needs root (CI runs as root)");
    QStringList arguments = mode.split(QLatin1Char(' '));
    if (arguments.size() == 1)
        arguments << QStringLiteral("100000");
    FuseMount card("untrustedfs.py", arguments);
    QTRY_VERIFY2_WITH_TIMEOUT(card.isReady(), qPrintable(card.helperOutput()), 20000);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray content = patternBytes(300000, 45);
    QVERIFY(writeFile(work.filePath(QStringLiteral("src.bin")), content));
    const QString target = card.folder() + QStringLiteral("/dst.bin");
    if (existing)
        QVERIFY(writeFile(target, QByteArray("old")));

    const Outcome outcome = run(kestrinBinary(), QStringList{"src.bin", target} + switches,
                                work.path(), withoutDisplay());

    QVERIFY(outcome.finished);
    const bool copied = err.isEmpty();
    QCOMPARE(outcome.status, copied ? 0 : 1);
    if (err == "-")
        QCOMPARE(outcome.err, QByteArray());
    else if (!copied)
        QCOMPARE(outcome.err, "Error copying src.bin to " + target.toLocal8Bit() + "\n" + err);
    QCOMPARE(outcome.out, QByteArray(out).replace('@', target.toLocal8Bit()));
    QCOMPARE(entriesOf(card.folder()),
             copied || existing ? QStringList({"dst.bin"}) : QStringList());
}

void TestCli::closedStandardOutputKeepsTheSuccess() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(makeFixture(work.path()));

    QProcess kestrin;
    ProcessGuard guard{kestrin};
    kestrin.setWorkingDirectory(work.path());
    kestrin.setProcessEnvironment(withoutDisplay());
    kestrin.setChildProcessModifier([] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
        ::signal(SIGPIPE, SIG_DFL); // as a shell would hand it over
    });
    kestrin.start(kestrinBinary(), {QStringLiteral("src.txt"), QStringLiteral("dst.txt")});
    QVERIFY(kestrin.waitForStarted(kProcessTimeoutMs));
    QVERIFY(kestrin.waitForFinished(kProcessTimeoutMs));

    QCOMPARE(kestrin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrin.exitCode(), 0);
    QCOMPARE(readFile(work.filePath(QStringLiteral("dst.txt"))), fixture().value("src.txt"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
