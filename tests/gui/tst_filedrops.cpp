// Files and folders dropped on the window, as a file manager delivers them: real QMimeData
// with URLs, sent to the widgets that take them.
#include "core/platform/faults.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "scripteddialogs.h"
#include "tempfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct DropResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// One drag over `target` and a drop there, offering copy and move as file managers do.
DropResult dropOn(QWidget* target, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    DropResult result;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    result.enterAccepted = enter.isAccepted();
    if (!result.enterAccepted)
        return result;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    result.dropAccepted = drop.isAccepted();
    result.action = drop.dropAction();
    return result;
}

} // namespace

class TestFileDrops : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    QString sources_;
    QString target_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

    QString makeFile(const QString& name, const QByteArray& content = "x") {
        const QString path = sources_ + "/" + name;
        writeFile(path, content);
        return path;
    }
    QStringList sources() const { return form_->ListBox1->Items()->toStringList(); }
    QStringList statuses() const { return form_->ListBox2->Items()->toStringList(); }
    QWidget* fileList() const { return form_->ListBox1->viewport(); }

private slots:
    void init() {
        QVERIFY(root_.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root_.path() + "/config"));
        sources_ = root_.path() + "/sources";
        target_ = root_.path() + "/target";
        QVERIFY(QDir().mkpath(sources_ + "/sub") && QDir().mkpath(target_));
        dialogs_ = ScriptedDialogs();
        form_ = std::make_unique<TForm1>(&dialogs_,
                                         QFile::encodeName(root_.path() + "/").toStdString());
        form_->show();
    }
    void cleanup() {
        form_.reset();
        QDir(root_.path()).removeRecursively();
    }

    // Files, alone or among folders and addresses that are not local files: the files
    // replace the lists as after a confirmed selection, in the order they were dropped.
    void droppedFilesReplaceTheLists_data() {
        QTest::addColumn<QStringList>("dropped"); // names in the sources folder, or URLs
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("files") << QStringList{"b", "a"} << QStringList{"b", "a"};
        QTest::newRow("a mix with folders and web addresses")
            << QStringList{"sub", "b", "http://example.org/c", "a", "sub"} << QStringList{"b", "a"};
    }
    void droppedFilesReplaceTheLists() {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, listed);
        makeFile("a");
        makeFile("b");
        dialogs_.fileSelections.push_back(QStringList{makeFile("sub/earlier")});
        form_->Button1Click();

        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls.append(name.contains(':') ? QUrl(name)
                                           : QUrl::fromLocalFile(sources_ + "/" + name));
        const DropResult result = dropOn(fileList(), urls);

        QVERIFY(result.enterAccepted && result.dropAccepted);
        QCOMPARE(result.action, Qt::CopyAction); // never a move: the source keeps its files
        QStringList expected;
        for (const QString& name : listed)
            expected.append(sources_ + "/" + name);
        QCOMPARE(sources(), expected);
        QCOMPARE(statuses(), QStringList(expected.size(), QStringLiteral("waiting")));
        QCOMPARE(form_->OpenDialog1.FileName, expected.first());
        QCOMPARE(form_->OpenDialog1.Files, expected);
        QVERIFY(QFile::exists(sources_ + "/a")); // nothing was moved away

        // The folder of the first file is the remembered source folder.
        form_->close();
        QVERIFY(readFile(root_.path() + "/Kestrin.ini")
                    .contains("LastSourcePath=" + QFile::encodeName(sources_) + "/\n"));
    }

    void dropWithoutFilesChangesNothing_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("only folders") << QList<QUrl>{QUrl::fromLocalFile("/"), QUrl()};
        QTest::newRow("web addresses") << QList<QUrl>{QUrl("https://example.org/a.txt")};
        QTest::newRow("nothing") << QList<QUrl>{};
    }
    void dropWithoutFilesChangesNothing() {
        QFETCH(QList<QUrl>, urls);
        const QString earlier = makeFile("earlier");
        dialogs_.fileSelections.push_back(QStringList{earlier});
        form_->Button1Click();
        QList<QUrl> withFolders = urls;
        withFolders.append(QUrl::fromLocalFile(sources_ + "/sub"));

        const DropResult result = dropOn(fileList(), withFolders);

        QVERIFY(!result.enterAccepted); // the pointer shows that nothing can be dropped
        QMimeData data;
        data.setUrls(withFolders);
        QDropEvent drop(QPointF(fileList()->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(fileList(), &drop); // a drop that arrives all the same
        QVERIFY(!drop.isAccepted());
        QCOMPARE(sources(), QStringList{earlier});
        QCOMPARE(statuses(), QStringList{"waiting"});
        QCOMPARE(form_->OpenDialog1.FileName, earlier);
    }

    // During a run a drop does what Select Files does then: the lists change, and the run
    // goes on with what they hold, never past their ends.
    void dropDuringARun() {
        form_->CheckBox1->setChecked(true);
        form_->CheckBox2->setChecked(false);
        form_->DirectoryEdit1->setText(target_);
        dialogs_.fileSelections.push_back(
            QStringList{makeFile("1", "1"), makeFile("2", "2"), makeFile("3", "3")});
        form_->Button1Click();
        const QString dropped = makeFile("new", "new");
        bool sent = false;
        DropResult result;
        connect(form_->ListBox2->Items(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& index) {
                    if (sent || form_->ListBox2->Items()->at(index.row()) != "done")
                        return;
                    sent = true;
                    QMetaObject::invokeMethod(
                        this,
                        [&] {
                            result = dropOn(fileList(), {QUrl::fromLocalFile(dropped),
                                                         QUrl::fromLocalFile(sources_ + "/sub")});
                        },
                        Qt::QueuedConnection);
                });

        form_->Button2Click();
        QTRY_COMPARE(form_->Button4->text(), QStringLiteral("&Exit")); // the run has ended

        QVERIFY(sent);
        QVERIFY(result.dropAccepted);
        QCOMPARE(form_->ListBox1->Items()->count(), form_->ListBox2->Items()->count());
        QCOMPARE(form_->OpenDialog1.FileName, dropped);
        QVERIFY(!sources().contains(sources_ + "/2"));
        QVERIFY(!QFile::exists(target_ + "/3")); // the old list's rest was dropped with it
        QVERIFY(sources().isEmpty() || sources() == QStringList{dropped});
    }

    // A drop while a file copies replaces the lists under the copy. The copy's outcome must
    // not go to the entry that now stands where its file stood, nor past the lists' end: a
    // dropped file is copied or stays listed, never reported done without a copy.
    void dropWhileAFileCopies_data() {
        QTest::addColumn<QStringList>("listed");  // names in the sources folder
        QTest::addColumn<int>("slowRow");         // the entry copying when the drop comes
        QTest::addColumn<QStringList>("dropped"); // names in the sources folder

        QTest::newRow("a longer list during the first file")
            << QStringList{"big1.bin", "f2.bin"} << 0 << QStringList{"a.txt", "b.txt", "c.txt"};
        QTest::newRow("a shorter list during the last file")
            << QStringList{"f1.bin", "f2.bin", "big.bin"} << 2 << QStringList{"a.txt"};
    }
    void dropWhileAFileCopies() {
        QFETCH(QStringList, listed);
        QFETCH(int, slowRow);
        QFETCH(QStringList, dropped);
        constexpr int kSlowSize = 8 * 1024 * 1024;
        form_->CheckBox1->setChecked(true);
        form_->CheckBox2->setChecked(false);
        form_->DirectoryEdit1->setText(target_);
        QStringList listedPaths;
        for (int i = 0; i < listed.size(); ++i)
            listedPaths.append(makeFile(listed[i], i == slowRow ? QByteArray(kSlowSize, 'b')
                                                                : listed[i].toUtf8()));
        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls.append(QUrl::fromLocalFile(makeFile(name, name.toUtf8())));
        dialogs_.fileSelections.push_back(listedPaths);
        form_->Button1Click();

        // Timers run while a file copies; the slow file takes about a quarter of a second.
        platform::faults::setReadRate(32 * 1024 * 1024);
        bool sent = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (sent || statuses().size() <= slowRow || statuses().at(slowRow) != "copy ...")
                return;
            sent = true;
            dropOn(fileList(), urls);
        });
        poll.start(5);
        form_->Button2Click();
        poll.stop();
        platform::faults::reset();

        QVERIFY(sent);
        QCOMPARE(sources().size(), statuses().size());
        QVERIFY(!statuses().contains("done"));
        // The slow file's copy went on to its end; nothing else of the old list was copied
        // after the drop, and every dropped file is either in the target or still listed.
        QCOMPARE(readFile(target_ + "/" + listed[slowRow]).size(), kSlowSize);
        for (const QString& name : dropped) {
            const QString path = sources_ + "/" + name;
            const bool copied = QFile::exists(target_ + "/" + name);
            QVERIFY2(copied != sources().contains(path), qPrintable(name));
            if (copied)
                QCOMPARE(readFile(target_ + "/" + name), name.toUtf8());
        }
        for (int i = slowRow + 1; i < listed.size(); ++i)
            QVERIFY(!QFile::exists(target_ + "/" + listed[i]));
    }

    void folderDroppedOnTheTargetFieldBecomesItsText_data() {
        QTest::addColumn<QStringList>("dropped"); // names in the sources folder
        QTest::addColumn<QString>("text");        // empty: unchanged

        QTest::newRow("a folder") << QStringList{"sub"} << "sub";
        QTest::newRow("the first folder among files") << QStringList{"a", "sub", "."} << "sub";
        QTest::newRow("only a file") << QStringList{"a"} << QString();
    }
    void folderDroppedOnTheTargetFieldBecomesItsText() {
        QFETCH(QStringList, dropped);
        QFETCH(QString, text);
        makeFile("a");
        form_->DirectoryEdit1->setText("/before/");
        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls.append(QUrl::fromLocalFile(sources_ + "/" + name));

        const DropResult result = dropOn(form_->DirectoryEdit1, urls);

        QCOMPARE(result.dropAccepted, !text.isEmpty());
        QCOMPARE(form_->DirectoryEdit1->text(),
                 text.isEmpty() ? QStringLiteral("/before/") : sources_ + "/" + text);
        QCOMPARE(sources(), QStringList()); // the file list is not touched
    }
};

QTEST_MAIN(TestFileDrops)
#include "tst_filedrops.moc"
