// The remembered folders through the real window: what a start loads from Kestrin.ini and
// what a close stores there.
#include "childprocess.h"
#include "filemodes.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "scripteddialogs.h"
#include "tempfiles.h"
#include "unprivileged.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>

using testsupport::readFile;
using testsupport::writeFile;
using Box = ScriptedDialogs::Box;

namespace {

std::string programFolderArgument(const QString& folder) {
    return QFile::encodeName(folder + "/").toStdString();
}

// A file named by bytes that Qt's file names, being text, cannot carry.
QByteArray readRawPath(const QByteArray& path) {
    std::ifstream file(path.constData(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return QByteArray::fromStdString(content);
}

} // namespace

class TestRememberedFolders : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    int caseCount_ = 0;
    QString program_; // the program folder of this case, where Kestrin.ini goes

    QString iniPath() const { return program_ + "/Kestrin.ini"; }

    // One start of the program: the window is made (which loads), shown, and then closed
    // (which stores) when the returned window is closed by the caller.
    std::unique_ptr<TForm1> start(ScriptedDialogs* dialogs) {
        auto form = std::make_unique<TForm1>(dialogs, programFolderArgument(program_));
        form->show();
        return form;
    }

    // A program folder no user can write: a file, so that root is shut out too.
    QString unwritableProgramFolder() const {
        const QString path = program_ + "/program";
        return writeFile(path, "not a folder") ? path : QString();
    }

    // One start whose window closes with `target` in the folder field.
    void startSetTargetAndClose(ScriptedDialogs* dialogs, const QString& programFolder,
                                const QString& target) {
        TForm1 form(dialogs, programFolderArgument(programFolder));
        form.DirectoryEdit1->setText(target);
        form.show();
        form.close();
        QVERIFY(!form.isVisible());
    }

private slots:
    // QTemporaryDir removes its tree through Qt's file names, which are text: folders named
    // by bytes that are not UTF-8 would stay behind after every run.
    void cleanupTestCase() {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(root_.path()).toStdString(), ignored);
    }

    void init() {
        QVERIFY(root_.isValid());
        // Never the user's own configuration folder, whatever a case does.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.path() + "/user config"));
        program_ = root_.path() + QStringLiteral("/case%1").arg(++caseCount_);
        QVERIFY(QDir().mkpath(program_));
    }

    void firstStartWithoutFileCreatesItAtClose() {
        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        QCOMPARE(form->DirectoryEdit1->text(), QString());
        QCOMPARE(form->DirectoryEdit1->InitialDir(), QString());
        QCOMPARE(form->OpenDialog1.InitialDir, QString());
        QVERIFY(!QFile::exists(iniPath())); // loading creates nothing

        form->close();

        QVERIFY(!form->isVisible());
        QCOMPARE(readFile(iniPath()), QByteArray("[Init]\nLastTargetPath=\nLastSourcePath="
                                                 "\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"));
        QCOMPARE(dialogs.boxes.size(), std::size_t(0));
    }

    void targetFolderComesBackAtNextStart_data() {
        QTest::addColumn<bool>("browse");
        QTest::addColumn<QString>("folder"); // relative to the case folder, or absolute

        QTest::newRow("typed, with final separator") << false << "target dir/";
        QTest::newRow("typed, without final separator") << false << "target dir";
        QTest::newRow("typed, a folder that does not exist") << false << "/no/such/folder/";
        QTest::newRow("chosen with the browse button") << true << "target dir";
        QTest::newRow("emptied field") << false << QString();
    }
    void targetFolderComesBackAtNextStart() {
        QFETCH(bool, browse);
        QFETCH(QString, folder);
        const QString existing = program_ + "/target dir";
        QVERIFY(QDir().mkpath(existing));
        if (!folder.isEmpty() && !folder.startsWith('/'))
            folder = program_ + "/" + folder;
        // The previous close stored another folder.
        QVERIFY(writeFile(iniPath(), "[Init]\nLastTargetPath=/earlier/\nLastSourcePath=\n"));

        ScriptedDialogs dialogs;
        {
            auto form = start(&dialogs);
            QCOMPARE(form->DirectoryEdit1->text(), QStringLiteral("/earlier/"));
            form->DirectoryEdit1->clear();
            if (browse) {
                dialogs.folderSelections.push_back(folder);
                form->DirectoryEdit1->browse();
            } else {
                QTest::keyClicks(form->DirectoryEdit1, folder);
            }
            QCOMPARE(form->DirectoryEdit1->text(), folder);
            form->close();
            QVERIFY(!form->isVisible());
        }
        QCOMPARE(readFile(iniPath()),
                 "[Init]\nLastTargetPath=" + QFile::encodeName(folder) +
                     "\nLastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");

        auto next = start(&dialogs);
        QCOMPARE(next->DirectoryEdit1->text(), folder);
        QCOMPARE(next->DirectoryEdit1->InitialDir(), folder);
        // The field's browse dialog starts in the remembered folder when it exists.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            next->DirectoryEdit1->browse();
            QCOMPARE(dialogs.folderStarts.back(), folder);
        }
        QCOMPARE(dialogs.count(Box::Kind::Error), 0);
    }

    void checkBoxesComeBackAtNextStart_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("overwrite unticked") << false << true;
        QTest::newRow("repeat unticked") << true << false;
        QTest::newRow("both unticked") << false << false;
        QTest::newRow("both ticked again") << true << true;
    }
    void checkBoxesComeBackAtNextStart() {
        QFETCH(bool, overwrite);
        QFETCH(bool, repeat);
        // The start before unticked both, so that ticking counts as much as unticking.
        QVERIFY(writeFile(iniPath(), "[Init]\nOverwriteFiles=0\nRepeatUntilAllDone=0\n"));
        ScriptedDialogs dialogs;
        {
            auto form = start(&dialogs);
            QVERIFY(!form->CheckBox1->isChecked());
            QVERIFY(!form->CheckBox2->isChecked());
            // As the user does it: a click on each box that should change.
            if (overwrite)
                QTest::mouseClick(form->CheckBox1, Qt::LeftButton);
            if (repeat)
                QTest::mouseClick(form->CheckBox2, Qt::LeftButton);
            form->close();
            QVERIFY(!form->isVisible());
        }
        auto next = start(&dialogs);
        QCOMPARE(next->CheckBox1->isChecked(), overwrite);
        QCOMPARE(next->CheckBox2->isChecked(), repeat);
        QCOMPARE(dialogs.boxes.size(), std::size_t(0));
    }

    void withoutTheKeysBothBoxesStartTicked() {
        QVERIFY(writeFile(iniPath(), "[Init]\nLastTargetPath=/t/\n"));
        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        QVERIFY(form->CheckBox1->isChecked());
        QVERIFY(form->CheckBox2->isChecked());
    }

    void selectedFilesStoreTheirFolder() {
        const QString sources = program_ + "/sources";
        QVERIFY(QDir().mkpath(sources + "/other"));
        QVERIFY(writeFile(sources + "/b.txt", "b") && writeFile(sources + "/a.txt", "a"));
        QVERIFY(writeFile(sources + "/other/c.txt", "c"));

        ScriptedDialogs dialogs;
        {
            auto form = start(&dialogs);
            // Several files at once: the folder of the first one in the dialog's list.
            dialogs.fileSelections.push_back(QStringList{sources + "/b.txt", sources + "/a.txt"});
            form->Button1Click();
            // A cancelled selection and a cleared list change nothing.
            dialogs.fileSelections.push_back(std::nullopt);
            form->Button1Click();
            form->Button3Click();
            form->close();
        }
        QCOMPARE(readFile(iniPath()),
                 "[Init]\nLastTargetPath=\nLastSourcePath=" + QFile::encodeName(sources) +
                     "/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");

        // The next start opens the file dialog there, without the final separator.
        auto next = start(&dialogs);
        QCOMPARE(next->OpenDialog1.InitialDir, sources);
        dialogs.fileSelections.push_back(QStringList{sources + "/other/c.txt"});
        next->Button1Click();
        QCOMPARE(dialogs.fileRequests.back().initialDir, sources);
        next->close();
        QCOMPARE(readFile(iniPath()),
                 "[Init]\nLastTargetPath=\nLastSourcePath=" + QFile::encodeName(sources) +
                     "/other/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");
    }

    // A start without a selection keeps the folder the user had: storing an empty one would
    // lose it for good.
    void startWithoutSelectionKeepsTheSourceFolder() {
        QVERIFY(writeFile(iniPath(), "[Init]\nLastTargetPath=/t/\nLastSourcePath=/s/\n"));
        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        QCOMPARE(form->OpenDialog1.InitialDir, QStringLiteral("/s"));
        dialogs.fileSelections.push_back(std::nullopt);
        form->Button1Click(); // cancelled
        form->close();
        QCOMPARE(readFile(iniPath()), QByteArray("[Init]\nLastTargetPath=/t/\nLastSourcePath=/s/"
                                                 "\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"));
    }

    // Within one start the file dialog reopens where the last selection was made; a
    // cancelled dialog changes nothing.
    void selectFilesReopensInTheLastSelectionsFolder() {
        const QString first = program_ + "/first";
        const QString second = program_ + "/second";
        QVERIFY(QDir().mkpath(first) && QDir().mkpath(second));
        QVERIFY(writeFile(first + "/a", "a") && writeFile(second + "/b", "b"));
        QVERIFY(writeFile(iniPath(), "[Init]\nLastSourcePath=/remembered/\n"));
        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        dialogs.fileSelections = {QStringList{first + "/a"}, std::nullopt,
                                  QStringList{second + "/b"}, std::nullopt};
        for (int opening = 0; opening < 4; ++opening)
            form->Button1Click();
        QCOMPARE(dialogs.fileRequests.size(), std::size_t(4));
        QCOMPARE(dialogs.fileRequests[0].initialDir, QStringLiteral("/remembered"));
        QCOMPARE(dialogs.fileRequests[1].initialDir, first);
        QCOMPARE(dialogs.fileRequests[2].initialDir, first);
        QCOMPARE(dialogs.fileRequests[3].initialDir, second);
        QCOMPARE(form->OpenDialog1.InitialDir, QStringLiteral("/remembered"));
    }

    // Folder names are bytes. Those that are not valid UTF-8 cannot be shown exactly; while
    // the user leaves them alone they are stored back exactly and the run uses them.
    void bytesThatAreNotTextSurvive_data() {
        QTest::addColumn<bool>("changeField");
        QTest::addColumn<bool>("select");
        QTest::newRow("nothing changed") << false << false;
        QTest::newRow("field changed") << true << false;
        QTest::newRow("files selected") << false << true;
    }
    void bytesThatAreNotTextSurvive() {
        QFETCH(bool, changeField);
        QFETCH(bool, select);
        const QByteArray program = QFile::encodeName(program_);
        const QByteArray target = program + "/t\xff\xfe/";
        const QByteArray source = program + "/s\xe9/";
        QVERIFY(::mkdir(target.constData(), 0755) == 0 && ::mkdir(source.constData(), 0755) == 0);
        // The folder the text shown in the field would name; nothing may land there.
        const QString shownTarget = QString::fromLocal8Bit(target);
        QVERIFY(QDir().mkpath(shownTarget));
        const QByteArray before =
            "; mine\n[Init]\nLastTargetPath=" + target + "\nLastSourcePath=" + source + "\n";
        QVERIFY(writeFile(iniPath(), before));
        const QString picked = program_ + "/picked";
        QVERIFY(QDir().mkpath(picked) && writeFile(picked + "/file", "content"));

        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        QCOMPARE(form->DirectoryEdit1->text(), shownTarget);
        if (select) {
            dialogs.fileSelections.push_back(QStringList{picked + "/file"});
            form->Button1Click();
            form->CheckBox2->setChecked(false);
            form->Button2Click();
            QCOMPARE(form->ListBox1->Items()->count(), 0);
            QCOMPARE(readRawPath(target + "file"), QByteArray("content"));
            QVERIFY(!QFile::exists(shownTarget + "file"));
        }
        if (changeField)
            form->DirectoryEdit1->setText(program_ + "/new/");
        form->close();

        QByteArray expected = before;
        if (changeField)
            expected.replace(target, QFile::encodeName(program_ + "/new/"));
        if (select)
            expected.replace(source, QFile::encodeName(picked + "/"));
        expected += QByteArray("OverwriteFiles=1\nRepeatUntilAllDone=") + (select ? "0" : "1") +
                    "\n"; // the run was made with repeat unticked
        QCOMPARE(readFile(iniPath()), expected);
    }

    void loadsWhatTheFileHolds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("target");      // the field's text
        QTest::addColumn<QString>("sourceStart"); // the file dialog's start folder

        QTest::newRow("folder loses its final separator")
            << QByteArray("[Init]\nLastTargetPath=/t/\nLastSourcePath=/home/u/src/\n")
            << QStringLiteral("/t/") << QStringLiteral("/home/u/src");
        QTest::newRow("root keeps its separator")
            << QByteArray("[Init]\nLastSourcePath=/\n") << QString() << QStringLiteral("/");
        QTest::newRow("only one final separator dropped")
            << QByteArray("[Init]\nLastSourcePath=/a//\n") << QString() << QStringLiteral("/a/");
        QTest::newRow("no final separator")
            << QByteArray("[Init]\nLastSourcePath=/a/b\n") << QString() << QStringLiteral("/a/b");
        QTest::newRow("written by hand: other case, blanks, quotes")
            << QByteArray("[ init ]\r\n  lastsourcepath = \"/q d/\"  \r\n"
                          "LASTTARGETPATH=\t/t d/ \r\n")
            << QStringLiteral("/t d/") << QStringLiteral("/q d");
        QTest::newRow("long value cut to 2047 characters")
            << QByteArray("[Init]\nLastTargetPath=/" + QByteArray(3000, 'x') + "\n")
            << QString("/" + QString(2046, 'x')) << QString();
        QTest::newRow("keys in another section only")
            << QByteArray("[Other]\nLastTargetPath=/t/\nLastSourcePath=/s/\n") << QString()
            << QString();
    }
    void loadsWhatTheFileHolds() {
        QFETCH(QByteArray, content);
        QFETCH(QString, target);
        QFETCH(QString, sourceStart);
        QVERIFY(writeFile(iniPath(), content));
        ScriptedDialogs dialogs;
        TForm1 form(&dialogs, programFolderArgument(program_));
        QCOMPARE(form.DirectoryEdit1->text(), target);
        QCOMPARE(form.DirectoryEdit1->InitialDir(), target);
        QCOMPARE(form.OpenDialog1.InitialDir, sourceStart);
        QCOMPARE(readFile(iniPath()), content); // loading writes nothing
    }

    void closeKeepsOtherSectionsAndReplacesKeysInOtherCase() {
        const QByteArray before = "; my settings\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\n"
                                  "lastsourcepath=/s/\r\nlasttargetpath = /old/\r\nMine=1\r\n"
                                  "\r\n[Last]\r\nX=y";
        QVERIFY(writeFile(iniPath(), before));
        ScriptedDialogs dialogs;
        auto form = start(&dialogs);
        form->DirectoryEdit1->setText("/new/");
        form->close();
        QCOMPARE(readFile(iniPath()),
                 QByteArray("; my settings\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\n"
                            "lastsourcepath=/s/\r\nlasttargetpath=/new/\r\nMine=1\r\n"
                            "OverwriteFiles=1\r\nRepeatUntilAllDone=1\r\n\r\n[Last]\r\nX=y"));
    }

    void writeProtectedFileShowsTheErrorAndStaysUnchanged() {
        testsupport::SharedTempDir shared;
        QVERIFY(shared.isValid());
        const QString path = shared.filePath("Kestrin.ini");
        const QByteArray before = "[Init]\nLastTargetPath=/kept/\nLastSourcePath=/kept too/\n";
        QVERIFY(writeFile(path, before));
        QVERIFY(testsupport::giveToUnprivileged(path));
        QVERIFY(testsupport::setMode(path, 0444));
        const std::string folder = programFolderArgument(shared.path());
        const QString expectedText =
            QStringLiteral("nach %1 kann nicht geschrieben werden.").arg(path);

        std::string error;
        // As root the write would succeed: the case must run with ordinary rights.
        const bool asExpected = testsupport::runInChild(
            {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
            [&] {
                ScriptedDialogs dialogs;
                TForm1 form(&dialogs, folder);
                if (form.DirectoryEdit1->text() != QStringLiteral("/kept/"))
                    return false;
                form.DirectoryEdit1->setText("/changed/");
                form.show();
                form.close();
                return !form.isVisible() && dialogs.boxes.size() == 1 &&
                       dialogs.boxes[0].kind == Box::Kind::Error &&
                       dialogs.boxes[0].text == expectedText &&
                       dialogs.boxes[0].caption == QStringLiteral("Kestrin");
            },
            &error);
        QVERIFY2(asExpected, error.c_str());
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Kestrin.ini"});
    }

    // The folders live in the user's configuration folder, as for an installed program.
    void unwritableProgramFolderStoresInTheConfigurationFolder() {
        const QString program = unwritableProgramFolder();
        const QString config = program_ + "/config";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        ScriptedDialogs dialogs;
        startSetTargetAndClose(&dialogs, program, "/t/");
        QCOMPARE(dialogs.boxes.size(), std::size_t(0));
        QCOMPARE(readFile(config + "/kestrin/Kestrin.ini"),
                 QByteArray("[Init]\nLastTargetPath=/t/"
                            "\nLastSourcePath=\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"));
        TForm1 next(&dialogs, programFolderArgument(program));
        QCOMPARE(next.DirectoryEdit1->text(), QStringLiteral("/t/"));
    }

    void unwritableConfigurationFolderShowsTheErrorAndTheWindowCloses() {
        const QString program = unwritableProgramFolder();
        // The configuration folder cannot be made: a file stands in its way.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(program));
        ScriptedDialogs dialogs;
        startSetTargetAndClose(&dialogs, program, "/t/");
        QCOMPARE(dialogs.boxes.size(), std::size_t(1));
        QCOMPARE(dialogs.boxes[0].kind, Box::Kind::Error);
        QCOMPARE(dialogs.boxes[0].text,
                 QStringLiteral("nach %1/kestrin/Kestrin.ini kann nicht geschrieben werden.")
                     .arg(program));
        QCOMPARE(dialogs.boxes[0].caption, QStringLiteral("Kestrin"));
        QCOMPARE(readFile(program), QByteArray("not a folder"));
    }
};

QTEST_MAIN(TestRememberedFolders)
#include "tst_rememberedfolders.moc"
