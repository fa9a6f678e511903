// Where Kestrin.ini lives: beside a portable copy the user can write, else in the user's
// configuration folder. The permission cases run as an unprivileged user (root could write
// anywhere).
#include "childprocess.h"
#include "core/inilocation.h"
#include "filemodes.h"
#include "tempfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::giveToUnprivileged;
using testsupport::setMode;
using testsupport::writeFile;

namespace {

// The answer of iniPathFor as the unprivileged user.
bool chosenAsUser(const std::string& programFolder, const std::string& expected,
                  std::string* error) {
    return testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] { return inilocation::iniPathFor(programFolder) == expected; }, error);
}

} // namespace

class TestIniLocation : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("XDG_CONFIG_HOME", "/config home"); }

    void dependsOnWhatTheUserMayWrite_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("besideFile"); // "none", "writable", "read-only"
        QTest::addColumn<bool>("marked");        // by an installer (kInstalledMarkerName)
        QTest::addColumn<bool>("beside");        // else the configuration folder

        QTest::newRow("portable copy") << true << "none" << false << true;
        QTest::newRow("portable copy with its file") << true << "writable" << false << true;
        // The store then fails and says so: the user's own file is not silently bypassed.
        QTest::newRow("portable copy, write-protected file")
            << true << "read-only" << false << true;
        QTest::newRow("installed") << false << "none" << false << false;
        QTest::newRow("installed, a file the user may write")
            << false << "writable" << false << true;
        QTest::newRow("installed, a file left by someone else")
            << false << "read-only" << false << false;
        QTest::newRow("installed for the user") << true << "none" << true << false;
        QTest::newRow("installed for the user, a file of the user")
            << true << "writable" << true << true;
    }
    void dependsOnWhatTheUserMayWrite() {
        QFETCH(bool, folderWritable);
        QFETCH(QString, besideFile);
        QFETCH(bool, marked);
        QFETCH(bool, beside);
        testsupport::SharedTempDir shared;
        QVERIFY(shared.isValid());
        const QString program = shared.filePath("bin");
        QVERIFY(QDir().mkpath(program));
        const QString ini = program + "/Kestrin.ini";
        if (besideFile != QLatin1String("none")) {
            QVERIFY(writeFile(ini, "[Init]\n"));
            if (besideFile == QLatin1String("writable"))
                QVERIFY(giveToUnprivileged(ini));
            QVERIFY(setMode(ini, besideFile == QLatin1String("writable") ? 0644 : 0444));
        }
        if (marked)
            QVERIFY(writeFile(program + "/" + inilocation::kInstalledMarkerName, "installed"));
        if (folderWritable)
            QVERIFY(giveToUnprivileged(program));
        QVERIFY(setMode(program, folderWritable ? 0755 : 0555));

        const std::string folder = QFile::encodeName(program + "/").toStdString();
        const std::string expected = beside ? QFile::encodeName(ini).toStdString()
                                            : std::string("/config home/kestrin/Kestrin.ini");
        std::string error;
        QVERIFY2(chosenAsUser(folder, expected, &error), error.c_str());
        QVERIFY(setMode(program, 0755));
    }

    void configurationFolderFollowsTheXdgRules_data() {
        QTest::addColumn<QByteArray>("configHome"); // empty: unset
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expected");

        QTest::newRow("XDG_CONFIG_HOME")
            << QByteArray("/c") << QByteArray("/h") << "/c/kestrin/Kestrin.ini";
        QTest::newRow("unset: HOME/.config")
            << QByteArray() << QByteArray("/h") << "/h/.config/kestrin/Kestrin.ini";
        QTest::newRow("relative XDG_CONFIG_HOME is ignored")
            << QByteArray("c") << QByteArray("/h/") << "/h/.config/kestrin/Kestrin.ini";
    }
    void configurationFolderFollowsTheXdgRules() {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, expected);
        if (configHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home);
        // A file, not a folder: no user may write there.
        const std::string chosen = inilocation::iniPathFor("/etc/hostname/");
        qputenv("HOME", savedHome);
        QCOMPARE(QString::fromStdString(chosen), expected);
    }

    // No XDG_CONFIG_HOME, no HOME and no account entry to find a home in: there is no
    // configuration folder, and the file stays beside the program (whose store then says
    // that it cannot write) rather than in a folder made up from nothing.
    void noConfigurationFolderAtAll() {
        constexpr uid_t kWithoutAccount = 54321;
        if (::getpwuid(kWithoutAccount) != nullptr)
            QSKIP("the user id meant to have no account entry has one here");
        if (!testsupport::runningAsRoot())
            QSKIP("switching to a user without an account entry needs root (CI runs as root)");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string program = QFile::encodeName(dir.path() + "/").toStdString();
        const std::string beside = program + "Kestrin.ini";

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::unsetenv("XDG_CONFIG_HOME");
            ::unsetenv("HOME");
            if (::setgroups(0, nullptr) != 0 || ::setgid(kWithoutAccount) != 0 ||
                ::setuid(kWithoutAccount) != 0)
                ::_exit(2);
            ::_exit(inilocation::iniPathFor(program) == beside ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void theFirstStoreMakesTheFolder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString config = dir.path() + "/home/.config";
        const std::string ini = QFile::encodeName(config + "/kestrin/Kestrin.ini").toStdString();
        QVERIFY(inilocation::makeFolderFor(ini));
        QVERIFY(QFileInfo(config + "/kestrin").isDir());
        // Configuration folders are the user's own.
        QCOMPARE(QFileInfo(config + "/kestrin").permissions() & QFileDevice::ReadOther,
                 QFileDevice::Permissions());
        QVERIFY(inilocation::makeFolderFor(ini)); // already there

        QVERIFY(writeFile(dir.path() + "/file", "x"));
        QVERIFY(!inilocation::makeFolderFor(
            QFile::encodeName(dir.path() + "/file/kestrin/Kestrin.ini").toStdString()));
    }
};

QTEST_MAIN(TestIniLocation)
#include "tst_inilocation.moc"
