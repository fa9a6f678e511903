// The copy run through the real window, with the dialogs answered by a script.
#include "filemodes.h"
#include "gui/JLabel.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "realshares.h"
#include "scripteddialogs.h"
#include "specialfiles.h"
#include "tempfiles.h"
#include "testfiles.h"
#include "unprivileged.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <ctime>
#include <fstream>
#include <functional>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::statOf;
using testsupport::writeFile;
using Box = ScriptedDialogs::Box;

class TestBatchRun : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    QString sources_; // folder of source files
    QString target_;  // target folder
    QString program_; // where Kestrin.ini goes
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    int sourceCount_ = 0;

    ListItems* sourceItems() { return form_->ListBox1->Items(); }
    ListItems* statusItems() { return form_->ListBox2->Items(); }

    QString makeSource(const QString& name, const QByteArray& content) {
        const QString path = sources_ + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, content);
        return path;
    }

    // Puts the files into the lists the way the user does: through the file dialog.
    void select(const QStringList& files) {
        dialogs_.fileSelections.push_back(files);
        form_->Button1Click();
    }

    QStringList statuses() { return statusItems()->toStringList(); }

    // Calls `action` each time the status of an entry becomes `status`: the change itself,
    // not every change of the entry while it shows it (the progress of a copy, which comes as
    // often as the copy's thread reports, more often on a busy machine).
    void onStatus(const QString& status, const std::function<void(int row)>& action) {
        auto shown = std::make_shared<QStringList>(statuses());
        connect(statusItems(), &QAbstractItemModel::modelReset, this,
                [this, shown] { *shown = statuses(); });
        connect(statusItems(), &QAbstractItemModel::dataChanged, this,
                [this, status, action, shown](const QModelIndex& index) {
                    const int row = index.row();
                    const QString now = statusItems()->at(row);
                    const bool becomes =
                        now == status && (row >= shown->size() || shown->at(row) != status);
                    if (row < shown->size())
                        (*shown)[row] = now;
                    if (becomes)
                        action(row);
                });
    }

    void expectIdle() {
        QCOMPARE(form_->FRunning, false);
        QCOMPARE(form_->Button4->text(), QStringLiteral("&Exit"));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Kestrin V 0.01c"));
    }

private slots:
    void init() {
        QVERIFY(root_.isValid());
        const QString base = root_.path() + QStringLiteral("/case%1").arg(++sourceCount_);
        sources_ = base + QStringLiteral("/sources");
        target_ = base + QStringLiteral("/target");
        program_ = base + QStringLiteral("/program");
        QVERIFY(QDir().mkpath(sources_) && QDir().mkpath(target_) && QDir().mkpath(program_));
        dialogs_ = ScriptedDialogs();
        form_ =
            std::make_unique<TForm1>(&dialogs_, QFile::encodeName(program_ + "/").toStdString());
        form_->DirectoryEdit1->setText(target_);
        form_->show();
    }

    void cleanup() { form_.reset(); }

    void emptyFolderFieldOnlyShowsTheMessage() {
        form_->DirectoryEdit1->clear();
        select({makeSource("a.txt", "a"), makeSource("b.txt", "b")});

        form_->Button2Click();

        QCOMPARE(dialogs_.count(Box::Kind::Message), 1);
        QCOMPARE(dialogs_.boxes.back().text, QStringLiteral("Please select Targetpath ..."));
        QCOMPARE(dialogs_.boxes.back().caption, QStringLiteral("Kestrin"));
        QCOMPARE(statuses(), QStringList({"waiting", "waiting"}));
        QCOMPARE(sourceItems()->count(), 2);
        expectIdle();
        QVERIFY(!QFile::exists(target_ + "/a.txt"));
    }

    void allCopiedEmptiesTheListsInOnePass_data() {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("repeat ticked") << true;
        QTest::newRow("repeat not ticked") << false;
    }
    void allCopiedEmptiesTheListsInOnePass() {
        QFETCH(bool, repeat);
        form_->CheckBox2->setChecked(repeat);
        const QByteArray big = patternBytes(200000, 3);
        select({makeSource("one.bin", big), makeSource("two.txt", "two"),
                makeSource("empty", QByteArray())});
        int passes = 0;
        onStatus("copy ...", [&](int row) { passes += row == 0 ? 1 : 0; });

        form_->Button2Click();

        QCOMPARE(passes, 1);
        QCOMPARE(sourceItems()->count(), 0);
        QCOMPARE(statusItems()->count(), 0);
        QCOMPARE(readFile(target_ + "/one.bin"), big);
        QCOMPARE(readFile(target_ + "/two.txt"), QByteArray("two"));
        QVERIFY(QFileInfo(target_ + "/empty").isFile());
        expectIdle();
        QCOMPARE(dialogs_.boxes.size(), std::size_t(0));
    }

    // Onto a real share (a private Samba server through smbnetfs, a private sshd through
    // sshfs), as a user copies to a NAS: the new files and the existing one arrive whole,
    // nothing else is left there, and the lists empty in one pass.
    void filesOntoARealShareLeaveTheLists_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("Samba") << int(testfiles::RealShare::Kind::Samba);
        QTest::newRow("sshfs") << int(testfiles::RealShare::Kind::Sshfs);
    }
    void filesOntoARealShareLeaveTheLists() {
        QFETCH(int, kind);
        const auto shareKind = static_cast<testfiles::RealShare::Kind>(kind);
        const std::string why = testfiles::RealShare::unavailable(shareKind);
        if (!why.empty())
            QSKIP(why.c_str());
        testfiles::RealShare share(shareKind);
        QVERIFY2(share.isMounted(), share.error().c_str());
        QVERIFY(testfiles::writeFile(share.serverFile("old.bin"), std::string(300000, 'o')));
        form_->DirectoryEdit1->setText(QString::fromStdString(share.folder()));
        form_->CheckBox1->setChecked(true);  // overwrite without asking
        form_->CheckBox2->setChecked(false); // one pass: a file that fails stays listed
        const QByteArray big = patternBytes(3 << 20, 4);
        const QByteArray old = patternBytes(100000, 5);
        select({makeSource("one.bin", big), makeSource("two.txt", "two"),
                makeSource("empty", QByteArray()), makeSource("old.bin", old)});

        form_->Button2Click();

        QCOMPARE(statuses(), QStringList());
        QCOMPARE(sourceItems()->count(), 0);
        const QString onServer = QString::fromStdString(share.serverFolder());
        QCOMPARE(readFile(onServer + "/one.bin"), big);
        QCOMPARE(readFile(onServer + "/two.txt"), QByteArray("two"));
        QCOMPARE(readFile(onServer + "/old.bin"), old);
        QVERIFY(QFileInfo(onServer + "/empty").isFile());
        QCOMPARE(testfiles::entriesOf(share.serverFolder()),
                 (std::vector<std::string>{"empty", "old.bin", "one.bin", "two.txt"}));
        expectIdle();
        QCOMPARE(dialogs_.boxes.size(), std::size_t(0));
    }

    void withoutRepeatExactlyOnePassKeepsFailuresInOrder() {
        form_->CheckBox1->setChecked(false);
        form_->CheckBox2->setChecked(false);
        writeFile(target_ + "/kept.txt", "old content");
        select({sources_ + "/missing.txt", makeSource("good.txt", "good"),
                makeSource("kept.txt", "new content"), sources_ + "/missing2.txt"});
        dialogs_.answers = {false};

        form_->Button2Click();

        QCOMPARE(sourceItems()->toStringList(),
                 QStringList({sources_ + "/missing.txt", sources_ + "/kept.txt",
                              sources_ + "/missing2.txt"}));
        QCOMPARE(statuses(), QStringList({"error", "exists", "error"}));
        QCOMPARE(dialogs_.count(Box::Kind::Question), 1);
        QCOMPARE(readFile(target_ + "/kept.txt"), QByteArray("old content"));
        QCOMPARE(readFile(target_ + "/good.txt"), QByteArray("good"));
        expectIdle();
    }

    // A file that keeps failing is tried pass after pass until Stop; the pass in which Stop
    // comes is finished; a second Stop does nothing; the next Exit closes the window.
    void failingFileRetriedUntilStop_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Stop button") << false;
        QTest::newRow("pop-up item") << true;
    }
    void failingFileRetriedUntilStop() {
        QFETCH(bool, fromMenu);
        const auto pressStop = [&] {
            if (fromMenu)
                form_->Exit1->trigger();
            else
                form_->Button4->click();
        };
        select({sources_ + "/missing-a", sources_ + "/missing-b", makeSource("ok", "ok")});
        QList<int> attempts{0, 0, 0};
        bool stopSent = false;
        bool secondStopSeen = false;
        bool tipShown = false;
        // Both presses come while a file of the last pass is being copied, as a click that the
        // window takes during a copy does: the first in its first file, the second in the
        // next. Pressed from the status change itself, not posted: a posted press would land
        // at whatever moment the window next handles its events, which depends on how fast
        // each copy fails.
        onStatus("copy ...", [&](int row) {
            ++attempts[row];
            if (row == 0 && attempts[0] == 3 && !stopSent) {
                stopSent = true;
                pressStop();
                QCOMPARE(form_->FRunning, false);
                tipShown = QToolTip::isVisible() &&
                           QToolTip::text() == QString::fromLatin1(copyrun::kStoppingTip);
            } else if (row == 1 && stopSent && !secondStopSeen) {
                // A second Stop stops that file's copy and ends the run after it; the window
                // stays until the run has ended.
                pressStop();
                secondStopSeen =
                    form_->isVisible() && form_->Button4->text() == QStringLiteral("&Stop");
            }
        });

        form_->Button2Click();

        QVERIFY(stopSent);
        QVERIFY(secondStopSeen);
        QCOMPARE(attempts[0], 3);
        QCOMPARE(attempts[1], 3); // the pass was not cut short
        QCOMPARE(statuses(), QStringList({"error", "error"}));
        QCOMPARE(readFile(target_ + "/ok"), QByteArray("ok"));
        expectIdle();
        QVERIFY(form_->isVisible());
        // The tip of the held button goes with it.
        QVERIFY(tipShown);
        QTRY_VERIFY(!QToolTip::isVisible());
        QVERIFY(form_->Button4->toolTip().isEmpty());

        pressStop(); // now it reads "&Exit" again
        QTRY_VERIFY(!form_->isVisible());
    }

    void existingTarget_data() {
        QTest::addColumn<bool>("overwriteTicked");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("status");
        QTest::newRow("ticked: no question") << true << false << 0 << "done";
        QTest::newRow("asked, No") << false << false << 1 << "exists";
        QTest::newRow("asked, Yes") << false << true << 1 << "done";
    }
    void existingTarget() {
        QFETCH(bool, overwriteTicked);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(QString, status);
        form_->CheckBox1->setChecked(overwriteTicked);
        form_->CheckBox2->setChecked(false);
        const QByteArray oldContent = patternBytes(150000, 7);
        const QByteArray newContent = patternBytes(70000, 8);
        const QString target = target_ + "/file.bin";
        writeFile(target, oldContent);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOther);
        const ino_t inode = statOf(target).st_ino;
        select({makeSource("file.bin", newContent)});
        dialogs_.answers = {answer};

        form_->Button2Click();

        QCOMPARE(dialogs_.count(Box::Kind::Question), questions);
        if (questions) {
            QCOMPARE(dialogs_.boxes[0].text, "Overwrite " + target_ + "/file.bin ?");
            QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("Confirm"));
        }
        const bool copied = status == QLatin1String("done");
        QCOMPARE(readFile(target), copied ? newContent : oldContent);
        QCOMPARE(statOf(target).st_ino, inode); // overwritten in place, never replaced
        QCOMPARE(QFile::permissions(target), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                 QFileDevice::ReadOther);
        QCOMPARE(statuses(), copied ? QStringList() : QStringList({status}));
    }

    // Under the question's own text, the two files: sizes and times in the user's locale, so
    // that an old small file and a new large one can be told apart before answering.
    void overwriteQuestionTellsBothFiles_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("detail");
        QTest::newRow("English") << "en_US"
                                 << QString::fromUtf8("Existing: 0.6 MB, 5/3/17 2:22 PM \u2014 "
                                                      "New: 4.0 MB, 8/1/24 9:10 AM");
        QTest::newRow("German") << "de_DE"
                                << QString::fromUtf8("Existing: 0,6 MB, 03.05.17 14:22 \u2014 "
                                                     "New: 4,0 MB, 01.08.24 09:10");
    }
    void overwriteQuestionTellsBothFiles() {
        QFETCH(QString, locale);
        QFETCH(QString, detail);
        // The times are told in the user's time zone: this one, fixed for the case.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] {
            QLocale::setDefault(before);
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        form_->CheckBox1->setChecked(false);
        form_->CheckBox2->setChecked(false);
        const QString target = target_ + "/photo.jpg";
        const QString source = makeSource("photo.jpg", patternBytes(4 * 1024 * 1024 + 1000, 2));
        QVERIFY(writeFile(target, patternBytes(600 * 1024, 1)));
        const auto setTime = [](const QString& path, const QDateTime& time) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(time, QFileDevice::FileModificationTime);
        };
        QVERIFY(setTime(target, QDateTime(QDate(2017, 5, 3), QTime(14, 22, 59), Qt::UTC)));
        QVERIFY(setTime(source, QDateTime(QDate(2024, 8, 1), QTime(9, 10), Qt::UTC)));
        select({source});
        dialogs_.answers = {false};

        form_->Button2Click();

        QCOMPARE(dialogs_.count(Box::Kind::Question), 1);
        QCOMPARE(dialogs_.boxes.at(0).text, "Overwrite " + target + " ?"); // its own text stays
        QCOMPARE(dialogs_.boxes.at(0).detail, detail);
        QCOMPARE(readFile(target), patternBytes(600 * 1024, 1));
    }

    // The question's check box, ticked with Yes, answers for every further existing target of
    // the run; the window shows the run's question unchanged, the box with its text.
    void overwriteQuestionAnswersTheRestOfTheRun() {
        form_->CheckBox1->setChecked(false);
        QStringList files;
        for (const char* name : {"a", "b", "c"}) {
            files << makeSource(name, "new");
            writeFile(target_ + '/' + name, "old");
        }
        select(files);
        dialogs_.answers = {true};
        dialogs_.checks = {true};

        form_->Button2Click();

        QCOMPARE(dialogs_.checkedQuestions, 1);
        QCOMPARE(dialogs_.count(Box::Kind::Question), 1);
        QCOMPARE(dialogs_.boxes.at(0).text, "Overwrite " + target_ + "/a ?");
        QCOMPARE(dialogs_.boxes.at(0).caption, QStringLiteral("Confirm"));
        QCOMPARE(dialogs_.checkText, QStringLiteral("&Apply to all remaining files of this run"));
        for (const char* name : {"a", "b", "c"})
            QCOMPARE(readFile(target_ + '/' + name), QByteArray("new"));
        QVERIFY(!form_->CheckBox1->isChecked()); // the box itself is the user's
    }

    void folderTextEndingInSeparator() {
        form_->CheckBox1->setChecked(false);
        form_->DirectoryEdit1->setText(target_ + "/");
        writeFile(target_ + "/x.txt", "old");
        select({makeSource("x.txt", "new"), makeSource("y.txt", "why")});
        dialogs_.answers = {true};

        form_->Button2Click();

        QCOMPARE(dialogs_.boxes.at(0).text, "Overwrite " + target_ + "//x.txt ?");
        QCOMPARE(readFile(target_ + "/x.txt"), QByteArray("new"));
        QCOMPARE(readFile(target_ + "/y.txt"), QByteArray("why"));
        QCOMPARE(sourceItems()->count(), 0);
    }

    void twoEntriesWithTheSameFileName() {
        form_->CheckBox1->setChecked(false);
        select({makeSource("first/same.txt", "first"), makeSource("second/same.txt", "second")});
        dialogs_.answers = {true};

        form_->Button2Click();

        // The first is made new; the second finds it and is asked about.
        QCOMPARE(dialogs_.count(Box::Kind::Question), 1);
        QCOMPARE(readFile(target_ + "/same.txt"), QByteArray("second"));
        QCOMPARE(sourceItems()->count(), 0);
    }

    void sourceInTheTargetFolderIsCopiedOntoItself() {
        const QByteArray content = patternBytes(65535 * 2 + 1, 9);
        const QString inTarget = target_ + "/self.bin";
        writeFile(inTarget, content);
        select({inTarget});

        form_->Button2Click();

        QCOMPARE(readFile(inTarget), content);
        QCOMPARE(sourceItems()->count(), 0); // it was "done"
    }

    void folderAtTheTargetPathGivesError() {
        form_->CheckBox2->setChecked(false);
        QVERIFY(QDir().mkpath(target_ + "/name"));
        select({makeSource("name", "content")});

        form_->Button2Click();

        QCOMPARE(statuses(), QStringList({"error"}));
        QVERIFY(QFileInfo(target_ + "/name").isDir());
        QCOMPARE(dialogs_.count(Box::Kind::Question), 0);
    }

    void declinedEntriesAloneEndARepeatingRun() {
        form_->CheckBox1->setChecked(false);
        form_->CheckBox2->setChecked(true);
        writeFile(target_ + "/a", "old a");
        writeFile(target_ + "/b", "old b");
        select({makeSource("a", "new a"), makeSource("b", "new b"), makeSource("c", "c")});
        dialogs_.defaultAnswer = false;

        form_->Button2Click();

        QCOMPARE(dialogs_.count(Box::Kind::Question), 2); // asked once each, not again and again
        QCOMPARE(statuses(), QStringList({"exists", "exists"}));
        QCOMPARE(readFile(target_ + "/a"), QByteArray("old a"));
        expectIdle();
    }

    void folderEmptiedDuringTheRunGivesErrors() {
        form_->CheckBox2->setChecked(false);
        select({makeSource("1", "1"), makeSource("2", "2"), makeSource("3", "3")});
        onStatus("done", [&](int) { form_->DirectoryEdit1->clear(); });
        // A run that took the emptied field for a folder would copy "2" and "3" into the root
        // folder: it runs with the unprivileged user's rights, which reach the case's folder
        // and nothing else a test must not touch.
        QVERIFY(QFile::setPermissions(root_.path(),
                                      QFile::permissions(root_.path()) | QFile::ExeOther));
        for (const QString& folder : {QFileInfo(target_).path(), target_})
            QVERIFY(testsupport::giveToUnprivileged(QFile::encodeName(folder).toStdString()));

        {
            testsupport::UnprivilegedRights rights;
            QVERIFY(rights.isHeld());
            form_->Button2Click();
        }

        QCOMPARE(statuses(), QStringList({"error", "error"}));
        for (int row = 0; row < 2; ++row) {
            const QString why = statusItems()->index(row).data(Qt::ToolTipRole).toString();
            QVERIFY2(why.contains(QLatin1String("folder field is empty")), qPrintable(why));
        }
        QVERIFY(!QFile::exists("/2") && !QFile::exists("/3"));
        QCOMPARE(readFile(target_ + "/1"), QByteArray("1"));
    }

    void commandsDuringARunKeepTheListsSound_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("clear") << "clear";
        QTest::newRow("select") << "select";
        QTest::newRow("copy again") << "copy";
    }
    void commandsDuringARunKeepTheListsSound() {
        QFETCH(QString, command);
        form_->CheckBox2->setChecked(false);
        select({makeSource("1", "1"), makeSource("2", "2"), makeSource("3", "3"),
                makeSource("4", "4")});
        const QString replacement = makeSource("new", "new");
        bool sent = false;
        onStatus("done", [&](int row) {
            if (row != 0 || sent)
                return;
            sent = true;
            QMetaObject::invokeMethod(
                this,
                [&] {
                    if (command == QLatin1String("clear")) {
                        form_->Button3->click();
                    } else if (command == QLatin1String("select")) {
                        select({replacement});
                    } else {
                        form_->Button2->click(); // must not start a run inside the run
                    }
                },
                Qt::QueuedConnection);
        });

        form_->Button2Click();

        QVERIFY(sent);
        QCOMPARE(sourceItems()->count(), statusItems()->count());
        if (command == QLatin1String("clear"))
            QCOMPARE(sourceItems()->count(), 0);
        if (command == QLatin1String("select"))
            QCOMPARE(statuses(), QStringList({"waiting"}));
        if (command == QLatin1String("copy")) {
            QCOMPARE(sourceItems()->count(), 0);
            for (const char* name : {"1", "2", "3", "4"})
                QCOMPARE(readFile(target_ + "/" + name), QByteArray(name));
        }
        expectIdle();
    }

    void selectFilesReplacesOrKeepsTheLists() {
        select({makeSource("a", "a"), makeSource("b", "b")});
        QCOMPARE(statuses(), QStringList({"waiting", "waiting"}));
        QCOMPARE(dialogs_.fileRequests.back().title, QStringLiteral("Kestrin - Select Files"));

        select({makeSource("c", "c")});
        QCOMPARE(sourceItems()->toStringList(), QStringList({sources_ + "/c"}));
        QCOMPARE(statuses(), QStringList({"waiting"}));

        dialogs_.fileSelections.push_back(std::nullopt); // cancelled
        form_->Button1Click();
        QCOMPARE(sourceItems()->toStringList(), QStringList({sources_ + "/c"}));
        QCOMPARE(form_->OpenDialog1.FileName, sources_ + "/c");

        form_->ClearList1->trigger();
        QCOMPARE(sourceItems()->count(), 0);
        QCOMPARE(statusItems()->count(), 0);
    }

    // Closing the window during a run stores the folders of that moment, lets the file being
    // copied finish, starts no further file and then closes the window.
    void closingDuringARunStoresFoldersAndEndsTheRun() {
        select({makeSource("1", "1"), makeSource("2", "2"), makeSource("3", "3")});
        bool sent = false;
        onStatus("done", [&](int row) {
            if (row != 0 || sent)
                return;
            sent = true;
            form_->DirectoryEdit1->setText(target_ + "/"); // the folder at the close
            QMetaObject::invokeMethod(
                form_.get(), [&] { form_->close(); }, Qt::QueuedConnection);
        });

        form_->Button2Click();

        QVERIFY(sent);
        QVERIFY(!form_->isVisible());
        QCOMPARE(readFile(target_ + "/1"), QByteArray("1"));
        QVERIFY(!QFile::exists(target_ + "/2"));
        QVERIFY(!QFile::exists(target_ + "/3"));
        QCOMPARE(readFile(program_ + "/Kestrin.ini"),
                 QByteArray("[Init]\nLastTargetPath=" + QFile::encodeName(target_) +
                            "/\nLastSourcePath=" + QFile::encodeName(sources_) +
                            "/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n"));
        QCOMPARE(form_->FRunning, false);
    }

    void emptySourceListEndsAtOnce() {
        form_->Button2Click();
        expectIdle();
        QCOMPARE(dialogs_.boxes.size(), std::size_t(0));
    }

    void captionsShowTheRunWhileItLasts() {
        select({makeSource("1", "1"), makeSource("2", "2")});
        QStringList titles;
        QStringList buttons;
        onStatus("copy ...", [&](int) {
            titles << form_->windowTitle();
            buttons << form_->Button4->text();
        });

        form_->Button2Click();

        QCOMPARE(titles, QStringList(2, QStringLiteral("Kestrin V 0.01c (copying)")));
        QCOMPARE(buttons, QStringList(2, QStringLiteral("&Stop")));
        expectIdle();
    }

    // "repeat" is read after each pass: unticked during a pass, the run ends after it;
    // ticked during the only pass of a run, the run goes on.
    void repeatChangedDuringARun_data() {
        QTest::addColumn<bool>("tickedAtStart");
        QTest::addColumn<QList<int>>("togglePasses"); // passes in which it is toggled
        QTest::addColumn<int>("passes");
        QTest::newRow("unticked in pass 2") << true << QList<int>{2} << 2;
        QTest::newRow("ticked in pass 1, unticked in pass 3") << false << QList<int>{1, 3} << 3;
    }
    void repeatChangedDuringARun() {
        QFETCH(bool, tickedAtStart);
        QFETCH(QList<int>, togglePasses);
        QFETCH(int, passes);
        form_->CheckBox2->setChecked(tickedAtStart);
        select({sources_ + "/missing-a", sources_ + "/missing-b"});
        QList<int> attempts{0, 0};
        onStatus("copy ...", [&](int row) {
            ++attempts[row];
            if (row == 0 && togglePasses.contains(attempts[0]))
                form_->CheckBox2->toggle();
        });

        form_->Button2Click();

        QCOMPARE(attempts, (QList<int>{passes, passes}));
        QCOMPARE(statuses(), QStringList({"error", "error"}));
        expectIdle();
    }

    // The run ends when only declined files are left, since it would ask the same again.
    // Not when the overwrite box was ticked meanwhile: the next pass overwrites them.
    void overwriteTickedDuringAPassOverwritesInTheNext() {
        form_->CheckBox1->setChecked(false);
        form_->CheckBox2->setChecked(true);
        writeFile(target_ + "/a", "old a");
        writeFile(target_ + "/b", "old b");
        select({makeSource("a", "new a"), makeSource("b", "new b")});
        dialogs_.answers = {false};
        dialogs_.onQuestion = [&](const QString&) { form_->CheckBox1->setChecked(true); };

        form_->Button2Click();

        QCOMPARE(dialogs_.count(Box::Kind::Question), 1);
        QCOMPARE(sourceItems()->count(), 0);
        QCOMPARE(readFile(target_ + "/a"), QByteArray("new a"));
        QCOMPARE(readFile(target_ + "/b"), QByteArray("new b"));
        expectIdle();
    }

    // The removal step leaves each list as the user had it: no selection appears that the
    // user did not make, and neither list jumps back to its current entry.
    void removalStepKeepsSelectionAndScrolling_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("current entry, nothing selected") << false;
        QTest::newRow("selected entry") << true;
    }
    void removalStepKeepsSelectionAndScrolling() {
        QFETCH(bool, selected);
        form_->CheckBox2->setChecked(false);
        QStringList files;
        for (int i = 0; i < 200; ++i) {
            const QString name = QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0'));
            files << (i % 2 ? sources_ + "/missing-" + name : makeSource(name, name.toLatin1()));
        }
        select(files);
        for (TListBox* list : {form_->ListBox1, form_->ListBox2}) {
            const QModelIndex row11 = list->Items()->index(11);
            list->selectionModel()->setCurrentIndex(row11, selected
                                                               ? QItemSelectionModel::ClearAndSelect
                                                               : QItemSelectionModel::NoUpdate);
            QTRY_VERIFY(list->verticalScrollBar()->maximum() > 100);
        }
        // The run follows its first file; the user then scrolls to the end of the list, far
        // from the current entry. The files being copied come into view again only at the
        // end of the pass, so following the copy scrolls no more, and only the removal step
        // could move the list.
        bool scrolledAway = false;
        onStatus("copy ...", [&](int row) {
            if (row == 0 || std::exchange(scrolledAway, true))
                return;
            for (TListBox* list : {form_->ListBox1, form_->ListBox2})
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        });

        form_->Button2Click();

        QVERIFY(scrolledAway);

        QCOMPARE(sourceItems()->count(), 100);
        for (TListBox* list : {form_->ListBox1, form_->ListBox2}) {
            // Still at the end of the shorter list, not back at entry 5.
            QVERIFY(list->verticalScrollBar()->maximum() > 50);
            QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
            QCOMPARE(list->currentIndex().row(), 5); // entry 11 once the copied ones left
            const QModelIndexList chosen = list->selectionModel()->selectedIndexes();
            QCOMPARE(chosen.size(), selected ? 1 : 0);
            if (selected)
                QCOMPARE(chosen.first().row(), 5);
        }
    }

    // A name that is not valid UTF-8 reaches the window as text with U+FFFD, which reads the
    // same for every such name and for a name whose bytes really are U+FFFD. The window cannot
    // tell which file was chosen: it copies none, and never another one.
    void namesThatAreNotTextNeverCopyAnotherFile_data() {
        QTest::addColumn<QList<QByteArray>>("names"); // files in the source folder

        const QByteArray replacement = "a\xef\xbf\xbd"; // "a" and U+FFFD, valid UTF-8
        QTest::newRow("only the invalid name") << QList<QByteArray>{"a\xff"};
        QTest::newRow("the invalid name beside the valid one")
            << QList<QByteArray>{"a\xff", replacement};
        QTest::newRow("two invalid names") << QList<QByteArray>{"a\xff", "a\xfe"};
        QTest::newRow("only the valid name") << QList<QByteArray>{replacement};
    }
    void namesThatAreNotTextNeverCopyAnotherFile() {
        QFETCH(QList<QByteArray>, names);
        form_->CheckBox2->setChecked(false);
        for (const QByteArray& name : names) {
            std::ofstream file((QFile::encodeName(sources_) + "/" + name).constData());
            file << name.constData();
        }
        // What a file dialog hands over for any of them.
        select({sources_ + QStringLiteral("/a") + QChar(0xFFFD)});

        form_->Button2Click();

        QCOMPARE(statuses(), QStringList{"error"});
        QVERIFY(QDir(target_).isEmpty());
        // The entry says why, rather than blaming the folder field.
        const QString why = form_->ListBox2->Items()->index(0).data(Qt::ToolTipRole).toString();
        QVERIFY2(why.contains(QStringLiteral("exactly")), qPrintable(why));
    }

    // Special files as source or as existing target: "error" at once, no hang, nothing
    // written into them or left in the target folder. "pipe" is a FIFO in the sources folder;
    // a source in "/dev" lands on the device of its name when the target folder is "/dev".
    void specialFilesShowError_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("folder");   // empty: the test's target folder
        QTest::addColumn<bool>("fifoTarget");  // a FIFO waits under the target's name
        QTest::addColumn<bool>("swapForFifo"); // the source becomes a FIFO after selection
        QTest::newRow("FIFO as source") << "pipe" << QString() << false << false;
        QTest::newRow("/dev/null as source") << "/dev/null" << QString() << false << false;
        QTest::newRow("/dev/zero as source") << "/dev/zero" << QString() << false << false;
        QTest::newRow("FIFO as existing target") << "file" << QString() << true << false;
        QTest::newRow("/dev/null as existing target") << "null"
                                                      << "/dev" << false << false;
        QTest::newRow("/dev/zero as existing target") << "zero"
                                                      << "/dev" << false << false;
        QTest::newRow("file swapped for a FIFO") << "file" << QString() << false << true;
    }
    void specialFilesShowError() {
        QFETCH(QString, source);
        QFETCH(QString, folder);
        QFETCH(bool, fifoTarget);
        QFETCH(bool, swapForFifo);
        form_->CheckBox1->setChecked(true); // overwrite without asking
        form_->CheckBox2->setChecked(false);
        if (!folder.isEmpty())
            form_->DirectoryEdit1->setText(folder);
        const QByteArray content = patternBytes(200000, 10); // more than a pipe holds
        QString sourcePath;
        if (source.startsWith(QLatin1Char('/'))) {
            sourcePath = source;
        } else if (source == QLatin1String("pipe")) {
            sourcePath = sources_ + "/pipe";
            QVERIFY(testsupport::makeFifo(sourcePath));
        } else {
            sourcePath = makeSource(source, content);
        }
        const QString fifoPath = fifoTarget ? target_ + "/" + source : sourcePath;
        if (fifoTarget)
            QVERIFY(testsupport::makeFifo(fifoPath));
        select({sourcePath});
        if (swapForFifo) {
            QVERIFY(QFile::remove(sourcePath));
            QVERIFY(testsupport::makeFifo(sourcePath));
        }
        std::unique_ptr<testsupport::FifoWatch> fifo;
        if (fifoTarget || swapForFifo || source == QLatin1String("pipe")) {
            fifo = std::make_unique<testsupport::FifoWatch>(fifoPath);
            QVERIFY(fifo->isOpen());
        }
        const QStringList targetBefore = testsupport::entriesOf(target_);

        form_->Button2Click();

        QCOMPARE(statuses(), QStringList({"error"}));
        QCOMPARE(dialogs_.boxes.size(), std::size_t(0));
        if (fifo)
            QCOMPARE(fifo->bytesWaiting(), 0);
        if (!source.startsWith(QLatin1Char('/')) && source != QLatin1String("pipe") && !swapForFifo)
            QCOMPARE(readFile(sourcePath), content);
        QCOMPARE(testsupport::entriesOf(target_), targetBefore);
        expectIdle();
    }
};

QTEST_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
