// Files and folders dropped on the window, as a file manager delivers them: real QMimeData
// with URLs, sent to the widgets that take them.
#include "core/platform/faults.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "gui/plaintext.h"
#include "scripteddialogs.h"
#include "tempfiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <sys/stat.h>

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
        QDir().mkpath(QFileInfo(path).path());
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

    // Files, alone or among addresses that are not local files, go to the end of the list
    // in the order they were dropped; one that is listed already is not added again.
    void droppedFilesAreAddedToTheList_data() {
        QTest::addColumn<QStringList>("dropped"); // names in the sources folder, or URLs
        QTest::addColumn<QStringList>("added");

        QTest::newRow("files") << QStringList{"b", "a"} << QStringList{"b", "a"};
        QTest::newRow("a mix with web addresses")
            << QStringList{"b", "http://example.org/c", "a"} << QStringList{"b", "a"};
        QTest::newRow("one listed already")
            << QStringList{"b", "sub/earlier", "b"} << QStringList{"b"};
    }
    void droppedFilesAreAddedToTheList() {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, added);
        makeFile("a");
        makeFile("b");
        const QString earlier = makeFile("sub/earlier");
        dialogs_.fileSelections.push_back(QStringList{earlier});
        form_->Button1Click();

        QList<QUrl> urls;
        for (const QString& name : dropped)
            urls.append(name.contains(':') ? QUrl(name)
                                           : QUrl::fromLocalFile(sources_ + "/" + name));
        const DropResult result = dropOn(fileList(), urls);

        QVERIFY(result.enterAccepted && result.dropAccepted);
        QCOMPARE(result.action, Qt::CopyAction); // never a move: the source keeps its files
        QStringList expected{earlier};
        for (const QString& name : added)
            expected.append(sources_ + "/" + name);
        QCOMPARE(sources(), expected);
        QCOMPARE(statuses(), QStringList(expected.size(), QStringLiteral("waiting")));
        QVERIFY(QFile::exists(sources_ + "/a")); // nothing was moved away

        // The folder of the first file dropped is the remembered source folder.
        form_->close();
        QVERIFY(readFile(root_.path() + "/Kestrin.ini")
                    .contains("LastSourcePath=" + QFile::encodeName(sources_) + "/\n"));
    }

    void dropWithoutLocalPathsChangesNothing_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::newRow("web addresses") << QList<QUrl>{QUrl("https://example.org/a.txt")};
        QTest::newRow("an empty address") << QList<QUrl>{QUrl()};
        QTest::newRow("nothing") << QList<QUrl>{};
    }
    void dropWithoutLocalPathsChangesNothing() {
        QFETCH(QList<QUrl>, urls);
        const QString earlier = makeFile("earlier");
        dialogs_.fileSelections.push_back(QStringList{earlier});
        form_->Button1Click();

        const DropResult result = dropOn(fileList(), urls);

        QVERIFY(!result.enterAccepted); // the pointer shows that nothing can be dropped
        QMimeData data;
        data.setUrls(urls);
        QDropEvent drop(QPointF(fileList()->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(fileList(), &drop); // a drop that arrives all the same
        QVERIFY(!drop.isAccepted());
        QCOMPARE(sources(), QStringList{earlier});
        QCOMPARE(statuses(), QStringList{"waiting"});
        QCOMPARE(form_->OpenDialog1.FileName, earlier);
    }

    // During a run a drop adds to the queue: the run copies the new files, a folder's too, in
    // the same pass; the same drop again adds nothing.
    void dropDuringARunIsCopiedInTheSamePass() {
        form_->CheckBox1->setChecked(true);
        form_->CheckBox2->setChecked(false);
        form_->DirectoryEdit1->setText(target_);
        dialogs_.fileSelections.push_back(
            QStringList{makeFile("1", "1"), makeFile("2", "2"), makeFile("3", "3")});
        form_->Button1Click();
        const QList<QUrl> dropped{QUrl::fromLocalFile(makeFile("new", "new")),
                                  QUrl::fromLocalFile(sources_ + "/sub")};
        makeFile("sub/s", "s");
        bool sent = false;
        QList<int> counts;
        connect(form_->ListBox2->Items(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& index) {
                    if (sent || form_->ListBox2->Items()->at(index.row()) != "done")
                        return;
                    sent = true;
                    QMetaObject::invokeMethod(
                        this,
                        [&] {
                            for (int i = 0; i < 2; ++i) {
                                QVERIFY(dropOn(fileList(), dropped).dropAccepted);
                                counts.append(static_cast<int>(sources().size()));
                            }
                        },
                        Qt::QueuedConnection);
                });

        form_->Button2Click();
        QTRY_COMPARE(form_->Button4->text(), QStringLiteral("&Exit")); // the run has ended

        QVERIFY(sent);
        QCOMPARE(counts.size(), 2);
        QCOMPARE(counts[1], counts[0]);
        QCOMPARE(sources(), QStringList());
        for (const char* name : {"1", "2", "3", "new"})
            QCOMPARE(readFile(target_ + "/" + name), QByteArray(name));
        QCOMPARE(readFile(target_ + "/sub/s"), QByteArray("s"));
    }

    // A drop while a file copies adds to the list under the copy: the copy's outcome goes to
    // its own entry, and every file, listed or dropped, arrives once, whole.
    void dropWhileAFileCopies_data() {
        QTest::addColumn<QStringList>("listed");  // names in the sources folder
        QTest::addColumn<int>("slowRow");         // the entry copying when the drop comes
        QTest::addColumn<QStringList>("dropped"); // names in the sources folder

        QTest::newRow("during the first file")
            << QStringList{"big1.bin", "f2.bin"} << 0 << QStringList{"a.txt", "b.txt", "c.txt"};
        QTest::newRow("during the last file")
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
        QCOMPARE(sources(), QStringList());
        QCOMPARE(readFile(target_ + "/" + listed[slowRow]).size(), kSlowSize);
        for (int i = 0; i < listed.size(); ++i) {
            if (i != slowRow)
                QCOMPARE(readFile(target_ + "/" + listed[i]), listed[i].toUtf8());
        }
        for (const QString& name : dropped)
            QCOMPARE(readFile(target_ + "/" + name), name.toUtf8());
    }

    // A folder dropped from a file manager: every file below it arrives at its place under
    // the target folder, byte for byte; a link to a folder is not followed, and a FIFO fails
    // at once. The tooltip shows where an entry goes, and the folder above the dropped one
    // becomes the remembered source folder.
    void droppedFolderArrivesWhole() {
        const QString photos = sources_ + "/photos";
        makeFile("photos/b.jpg", "b");
        makeFile("photos/a.jpg", "a");
        makeFile(QString::fromUtf8("photos/2024/\xc3\xbcn\xc3\xaf.jpg"), "u");
        makeFile("photos/deep/er/d.txt", "d");
        QVERIFY(QDir().mkpath(photos + "/empty"));
        makeFile("outside/secret.txt", "outside");
        QVERIFY(QFile::link(sources_ + "/outside", photos + "/outside"));
        QVERIFY(QFile::link(photos, photos + "/loop"));
        QCOMPARE(::mkfifo(QFile::encodeName(photos + "/pipe").constData(), 0600), 0);
        form_->CheckBox2->setChecked(false);
        form_->DirectoryEdit1->setText(target_);

        QVERIFY(dropOn(fileList(), {QUrl::fromLocalFile(photos + "/")}).dropAccepted);

        const QStringList order{"a.jpg",         "b.jpg",
                                "loop",          "outside",
                                "pipe",          QString::fromUtf8("2024/\xc3\xbcn\xc3\xaf.jpg"),
                                "deep/er/d.txt", "empty"};
        QStringList expected;
        for (const QString& name : order)
            expected.append(photos + "/" + name);
        QCOMPARE(sources(), expected); // the list shows each source's full path
        const QModelIndex deep = form_->ListBox1->Items()->index(6);
        QCOMPARE(deep.data(Qt::ToolTipRole).toString(),
                 plainToolTip(target_ + "/photos/deep/er/d.txt"));

        form_->Button2Click();

        QCOMPARE(sources(), (QStringList{photos + "/loop", photos + "/outside", photos + "/pipe"}));
        QCOMPARE(statuses(), (QStringList{"error", "error", "error"}));
        QStringList arrived;
        QDirIterator it(target_, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            arrived.append(QDir(target_).relativeFilePath(path) +
                           (QFileInfo(path).isDir() ? "/" : "=" + readFile(path)));
        }
        arrived.sort();
        QStringList tree{"photos/",
                         "photos/a.jpg=a",
                         "photos/b.jpg=b",
                         "photos/2024/",
                         QString::fromUtf8("photos/2024/\xc3\xbcn\xc3\xaf.jpg=u"),
                         "photos/deep/",
                         "photos/deep/er/",
                         "photos/deep/er/d.txt=d",
                         "photos/empty/"};
        tree.sort();
        QCOMPARE(arrived, tree);

        form_->close();
        QVERIFY(readFile(root_.path() + "/Kestrin.ini")
                    .contains("LastSourcePath=" + QFile::encodeName(sources_) + "/\n"));
    }

    // "Add Folder..." in the list's pop-up menu, after "Select Files": the chosen folder's
    // files are added as a dropped folder's are; a cancelled dialog adds nothing.
    void addFolderFromThePopupMenu() {
        const QString earlier = makeFile("earlier");
        makeFile("sub/x", "x");
        dialogs_.fileSelections.push_back(QStringList{earlier});
        form_->Button1Click();
        const QList<QAction*> items = form_->PopupMenu1->actions();
        QCOMPARE(items.value(1), form_->AddFolder1);
        QCOMPARE(form_->AddFolder1->text(), QStringLiteral("Add &Folder..."));

        dialogs_.folderSelections.push_back(std::nullopt);
        form_->AddFolder1->trigger();
        QCOMPARE(sources(), QStringList{earlier});
        dialogs_.folderSelections.push_back(sources_ + "/sub");
        form_->AddFolder1->trigger();
        QCOMPARE(sources(), (QStringList{earlier, sources_ + "/sub/x"}));
    }

    // A large folder fills the list in parts with the window answering between them, in
    // the same order as when it is walked at once.
    void aLargeFolderFillsTheListInParts() {
        constexpr int kFolders = 20;
        constexpr int kFiles = 250;
        QStringList expected;
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = sources_ + QString::asprintf("/big/%02d", f);
            QVERIFY(QDir().mkpath(folder));
            for (int i = 0; i < kFiles; ++i) {
                const QString file = folder + QString::asprintf("/%03d", i);
                QFile(file).open(QIODevice::WriteOnly);
                expected.append(file);
            }
        }
        bool answered = false;
        QTimer::singleShot(0, this, [&] { answered = sources().size() < expected.size(); });

        QVERIFY(dropOn(fileList(), {QUrl::fromLocalFile(sources_ + "/big")}).dropAccepted);

        QVERIFY(sources().size() < expected.size()); // the drop returned before the walk ended
        QTRY_COMPARE(sources().size(), expected.size());
        QVERIFY(answered); // an event came between two parts
        QCOMPARE(sources(), expected);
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
