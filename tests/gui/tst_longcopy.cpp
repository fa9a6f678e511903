// Long copies through the real window in a real X server: the window stays alive while a file
// copies from a slow source, input still waits for the next file, and the status list shows
// how far the copy is and why one failed. The source is slowed down by the platform's fault
// seam; the window manager's messages are sent through a connection of the test's own, as a
// window manager would send them (there is no window manager: the test activates the window).
#include "core/platform/faults.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "gui/plaintext.h"
#include "scripteddialogs.h"
#include "tempfiles.h"
#include "xclient.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;
using testsupport::XClient;
namespace faults = platform::faults;

namespace {

using Clock = std::chrono::steady_clock;

// Pings the window from a thread of its own, as a window manager does, and notes how long
// each answer took.
class Pinger {
public:
    struct Ping {
        Clock::time_point sent;
        Clock::time_point answered; // sent when no answer came
        bool answeredInTime = false;
    };

    explicit Pinger(xcb_window_t window) : thread_([this, window] { ping(window); }) {}
    ~Pinger() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }

    // The ping in flight when this is called can only be answered while the window's thread
    // runs its event loop, so this asks the pinger to end and lets events flow until it has.
    // Joining straight away would leave that last ping unanswered.
    std::vector<Ping> stop() {
        stop_ = true;
        if (!QTest::qWaitFor([this] { return done_.load(); }, 10000))
            return {};
        thread_.join();
        return pings_;
    }

private:
    void ping(xcb_window_t window) {
        XClient x;
        uint32_t stamp = 1;
        while (!stop_) {
            Ping p;
            p.sent = Clock::now();
            x.sendProtocol(window, "_NET_WM_PING", stamp);
            p.answeredInTime = x.waitForPingAnswer(stamp++, std::chrono::milliseconds(5000));
            p.answered = Clock::now();
            pings_.push_back(p);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        done_ = true;
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::vector<Ping> pings_;
    std::thread thread_;
};

} // namespace

class TestLongCopy : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    QString sources_;
    QString target_;
    QString program_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
    int caseCount_ = 0;

    ListItems* statusItems() { return form_->ListBox2->Items(); }

    // A source file and, when `oldTarget` is given, a target of that name already there
    // (copied over in place, block by block: each block reads at the set rate).
    QString makeSource(const QString& name, const QByteArray& content,
                       const QByteArray& oldTarget = QByteArray()) {
        const QString path = sources_ + '/' + name;
        writeFile(path, content);
        if (!oldTarget.isNull())
            writeFile(target_ + '/' + name, oldTarget);
        return path;
    }

    void select(const QStringList& files) {
        dialogs_.fileSelections.push_back(files);
        form_->Button1Click();
    }

    // Two files over existing targets ("old"): the first takes about two seconds, the second
    // is short. Returns the first one's content.
    QByteArray selectSlowFileAndAnother() {
        const QByteArray first = patternBytes(1024 * 1024, 2);
        select({makeSource("first.bin", first, "old"), makeSource("second.bin", "2", "old")});
        faults::setReadRate(512 * 1024);
        return first;
    }

    void activate() {
        form_->show();
        form_->activateWindow();
        QTRY_VERIFY(form_->isActiveWindow());
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    xcb_window_t windowId() { return static_cast<xcb_window_t>(form_->winId()); }

    // Runs `action` once, as the entry in `row` turns to "copy ...".
    void asCopyBegins(int row, std::function<void()> action) {
        auto fired = std::make_shared<bool>(false);
        connect(statusItems(), &QAbstractItemModel::dataChanged, this,
                [this, row, action, fired](const QModelIndex& index) {
                    if (*fired || index.row() != row ||
                        statusItems()->at(row) != QStringLiteral("copy ..."))
                        return;
                    *fired = true;
                    action();
                });
    }

    // Runs `action` once, when the copy of the entry in `row` shows at least `fraction` of
    // its bytes: by what the copy has done, not by the time it took, which a busy machine
    // stretches.
    void whenCopyReaches(int row, double fraction, std::function<void()> action) {
        auto fired = std::make_shared<bool>(false);
        connect(statusItems(), &QAbstractItemModel::dataChanged, this,
                [this, row, fraction, action, fired](const QModelIndex& index) {
                    if (*fired || index.row() != row)
                        return;
                    const QVariant shown = index.data(ListItems::ProgressRole);
                    if (!shown.isValid() || shown.toDouble() < fraction)
                        return;
                    *fired = true;
                    action();
                });
    }

    // Runs `action` once `condition` holds, looking between the window's events while the
    // run goes on; gives up when the test's own wait ends.
    void once(std::function<bool()> condition, std::function<void()> action) {
        auto* look = new QTimer(form_.get());
        connect(look, &QTimer::timeout, form_.get(), [look, condition, action] {
            if (!condition())
                return;
            look->stop();
            action();
        });
        look->start(5);
    }

    bool rowInView(TListBox* list, int row) {
        return list->viewport()->rect().contains(list->visualRect(list->Items()->index(row, 0)));
    }

private slots:
    void init() {
        QVERIFY(root_.isValid());
        const QString base = root_.path() + QStringLiteral("/case%1").arg(++caseCount_);
        sources_ = base + "/sources";
        target_ = base + "/target";
        program_ = base + "/program";
        QVERIFY(QDir().mkpath(sources_) && QDir().mkpath(target_) && QDir().mkpath(program_));
        dialogs_ = ScriptedDialogs();
        form_ =
            std::make_unique<TForm1>(&dialogs_, QFile::encodeName(program_ + "/").toStdString());
        form_->DirectoryEdit1->setText(target_);
    }

    void cleanup() {
        faults::reset();
        form_.reset();
    }

    void windowAnswersPingsDuringSlowCopy() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        // Every read of a 64 KiB block waits a quarter of a second: longer than a window may
        // stay silent, and the copy takes two seconds.
        const QByteArray content = patternBytes(512 * 1024, 1);
        select({makeSource("slow.bin", content, "old")});
        faults::setReadRate(256 * 1024);

        Clock::time_point copyStart{};
        Clock::time_point copyEnd{};
        connect(statusItems(), &QAbstractItemModel::dataChanged, this, [&] {
            if (statusItems()->count() == 0)
                return;
            if (statusItems()->at(0) == QStringLiteral("copy ...")) {
                if (copyStart == Clock::time_point{})
                    copyStart = Clock::now();
            } else if (copyStart != Clock::time_point{} && copyEnd == Clock::time_point{})
                copyEnd = Clock::now();
        });
        Pinger pinger(windowId());
        form_->Button2Click();
        const std::vector<Pinger::Ping> pings = pinger.stop();
        QVERIFY2(!pings.empty(), "the pinger did not end");

        QCOMPARE(readFile(target_ + "/slow.bin"), content);
        QVERIFY(copyEnd - copyStart > std::chrono::milliseconds(1500));
        int duringCopy = 0;
        for (const Pinger::Ping& p : pings) {
            QVERIFY(p.answeredInTime);
            if (p.sent > copyStart && p.answered < copyEnd)
                ++duringCopy;
        }
        // A window that handles nothing while the file copies answers none until it is done.
        // How many it answers depends on how busy the machine is: one is the proof.
        QVERIFY2(duringCopy >= 1,
                 qPrintable(QStringLiteral("%1 pings answered during the copy").arg(duringCopy)));
    }

    // A click is handled when it is made: Clear empties the lists during the copy, and the
    // copy's outcome goes to no other entry.
    void clickDuringCopyTakesEffectAtOnce() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        const QByteArray first = selectSlowFileAndAnother();

        bool clearedWhileCopying = false;
        const QPoint clearButton = form_->Button3->geometry().center();
        whenCopyReaches(0, 0.0, [&] {
            x.click(windowId(), clearButton);
            // The moment the lists are empty, the file is still being rewritten.
            connect(statusItems(), &QAbstractItemModel::modelReset, this, [&] {
                if (statusItems()->count() == 0 && form_->ListBox1->Items()->count() == 0 &&
                    !clearedWhileCopying)
                    clearedWhileCopying = readFile(target_ + "/first.bin") != first;
            });
        });
        form_->Button2Click();

        QVERIFY(clearedWhileCopying);
        QCOMPARE(statusItems()->count(), 0);
        // The file being rewritten in place was finished; the next one was never begun.
        QCOMPARE(readFile(target_ + "/first.bin"), first);
        QCOMPARE(readFile(target_ + "/second.bin"), QByteArray("old"));
    }

    // A click on "Stop" during the last file stops the run; it never acts as "Exit" after the
    // run has ended, which would close the window and its list of errors with it.
    void stopClickInTheLastFileNeverExits() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        const QByteArray content = patternBytes(1024 * 1024, 5);
        form_->CheckBox2->setChecked(false); // one pass: the run ends with this file
        select({sources_ + "/missing.bin", makeSource("last.bin", content)});
        faults::setReadRate(512 * 1024);

        bool heldDownAtOnce = false;
        QString tipAtOnce;
        const QPoint stopButton = form_->Button4->geometry().center();
        whenCopyReaches(1, 0.0, [&] {
            x.click(windowId(), stopButton);
            // Held down as soon as the click is handled, while the file still copies.
            once([&] { return form_->Button4->isDown(); },
                 [&] {
                     heldDownAtOnce = statusItems()->at(1) == QStringLiteral("copy ...");
                     tipAtOnce = form_->Button4->toolTip();
                 });
        });
        form_->Button2Click();
        QCoreApplication::processEvents(); // any click still held back would land now
        QCoreApplication::processEvents();

        QVERIFY(heldDownAtOnce);
        QVERIFY(!tipAtOnce.isEmpty());
        QVERIFY(form_->isVisible());
        QCOMPARE(form_->Button4->text(), QStringLiteral("&Exit"));
        QCOMPARE(statusItems()->toStringList(), QStringList({"error"}));
        QCOMPARE(readFile(target_ + "/last.bin"), content);
    }

    // A close during the copy of a new file closes at once: the folders are stored, the file,
    // written where no one sees it, is dropped. The copy alone would take 16 seconds, and a
    // run that waited for it would have named the file.
    void closeDuringANewTargetsCopyClosesAtOnce() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        select(
            {makeSource("new.bin", patternBytes(4 * 1024 * 1024, 6)), makeSource("next.bin", "n")});
        faults::setReadRate(256 * 1024);

        whenCopyReaches(0, 0.0,
                        [&] { x.sendProtocol(windowId(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME); });
        form_->Button2Click();

        QVERIFY(!form_->isVisible());
        QCOMPARE(readFile(program_ + "/Kestrin.ini"),
                 "[Init]\nLastTargetPath=" + QFile::encodeName(target_) + "\nLastSourcePath=" +
                     QFile::encodeName(sources_) + "/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");
        QCOMPARE(QDir(target_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void closeDuringLongCopyStoresTheFoldersAndClosesWhenTheFileIsDone() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        const QByteArray first = selectSlowFileAndAnother();

        bool openWhileCopying = false;
        bool showsClosing = false;
        whenCopyReaches(0, 0.0, [&] {
            x.sendProtocol(windowId(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
            // Once the close is handled: the window stays while the file is completed.
            once([&] { return form_->Button4->isDown(); },
                 [&] {
                     openWhileCopying =
                         form_->isVisible() && statusItems()->at(0) == QStringLiteral("copy ...");
                     // It says that it closes after this file, with its fixed texts unchanged.
                     showsClosing =
                         form_->Button4->isDown() &&
                         form_->Button4->toolTip().startsWith(QStringLiteral("Closing")) &&
                         form_->Button4->text() == QStringLiteral("&Stop") &&
                         form_->windowTitle() == QStringLiteral("Kestrin V 0.01c (copying)");
                 });
        });
        form_->Button2Click();

        QVERIFY(openWhileCopying);
        QVERIFY(showsClosing);
        QTRY_VERIFY(!form_->isVisible());
        QCOMPARE(readFile(program_ + "/Kestrin.ini"),
                 "[Init]\nLastTargetPath=" + QFile::encodeName(target_) + "\nLastSourcePath=" +
                     QFile::encodeName(sources_) + "/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");
        // The file being copied was finished, and the run ended before the next one.
        QCOMPARE(readFile(target_ + "/first.bin"), first);
        QCOMPARE(readFile(target_ + "/second.bin"), QByteArray("old"));
    }

    // A source that stops answering while an existing target is rewritten in place (a hung
    // share): once the file has made no progress for ten seconds the held Stop button says
    // so, and a second close then ends the program at once, with the folders stored and the
    // target holding what was written: the new content's start, then the old content.
    void secondCloseEndsAStalledRewriteAtOnce() {
        activate();
        XClient x;
        QVERIFY(x.isValid());
        // Sixteen seconds at the rate set, far more than the few moments until the stall.
        const QByteArray first = patternBytes(8 * 1024 * 1024, 2);
        const QByteArray old = patternBytes(9 * 1024 * 1024, 3);
        select({makeSource("first.bin", first, old)});
        faults::setReadRate(512 * 1024);

        QString stalledTip;
        bool openAfterTheFirstClose = false;
        bool closed = false;
        // Once the rewrite has shown progress, the target is being overwritten: the first
        // close stores the folders (at the full read rate), and then the source stalls.
        connect(statusItems(), &QAbstractItemModel::dataChanged, form_.get(), [&] {
            if (closed || !statusItems()->index(0, 0).data(ListItems::ProgressRole).isValid())
                return;
            closed = true;
            x.sendProtocol(windowId(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
            auto* watch = new QTimer(form_.get());
            connect(watch, &QTimer::timeout, form_.get(), [&, watch] {
                const QString tip = form_->Button4->toolTip();
                if (tip == QString::fromLatin1(copyrun::kClosingTip)) {
                    faults::setReadRate(1); // the next read of a block never comes back
                    return;
                }
                if (tip != QString::fromLatin1(copyrun::kStalledClosingTip))
                    return;
                watch->stop();
                stalledTip = tip;
                openAfterTheFirstClose = form_->isVisible() && form_->Button4->isDown();
                x.sendProtocol(windowId(), "WM_DELETE_WINDOW", XCB_CURRENT_TIME);
            });
            watch->start(100);
        });
        form_->Button2Click(); // returns once the run has ended

        QCOMPARE(stalledTip, QString::fromLatin1(copyrun::kStalledClosingTip));
        QVERIFY(openAfterTheFirstClose);
        QVERIFY(!form_->isVisible());
        QCOMPARE(readFile(program_ + "/Kestrin.ini"),
                 "[Init]\nLastTargetPath=" + QFile::encodeName(target_) + "\nLastSourcePath=" +
                     QFile::encodeName(sources_) + "/\nOverwriteFiles=1\nRepeatUntilAllDone=1\n");
        const QByteArray left = readFile(target_ + "/first.bin");
        QCOMPARE(left.size(), old.size());
        qsizetype newBytes = 0;
        while (newBytes < left.size() && left[newBytes] == first[newBytes])
            ++newBytes;
        QVERIFY(newBytes > 0 && newBytes < first.size());
        QVERIFY(left.mid(newBytes) == old.mid(newBytes));
    }

    void progressShowsBehindTheUnchangedText() {
        activate();
        const QByteArray content = patternBytes(1024 * 1024, 4);
        select({makeSource("big.bin", content, "old"), makeSource("next.bin", "n", "old")});
        faults::setReadRate(512 * 1024);

        QVariant fraction;
        QString toolTip;
        QString text;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QColor barColour;
        QColor restColour;
        bool stopPressedDown = false;
        QString stopToolTip;
        QString stopText;
        whenCopyReaches(0, 0.3, [&] {
            const QModelIndex entry = statusItems()->index(0, 0);
            fraction = entry.data(ListItems::ProgressRole);
            toolTip = entry.data(Qt::ToolTipRole).toString();
            text = entry.data(Qt::DisplayRole).toString();
            cursor = form_->cursor().shape();
            const QRect row = form_->ListBox2->visualRect(entry);
            const QImage shown = form_->ListBox2->viewport()->grab().toImage();
            const int y = row.top() + 1;
            barColour = shown.pixelColor(row.left() + 1, y);
            restColour = shown.pixelColor(row.right() - 1, y);

            form_->Button4->click();
            stopPressedDown = form_->Button4->isDown();
            stopToolTip = form_->Button4->toolTip();
            stopText = form_->Button4->text();
        });
        form_->Button2Click();

        QCOMPARE(text, QStringLiteral("copy ..."));
        QVERIFY(fraction.isValid());
        const double part = fraction.toDouble();
        QVERIFY2(part > 0.1 && part < 0.9, qPrintable(QString::number(part)));
        const qint64 total = content.size();
        const QLocale locale;
        QCOMPARE(toolTip,
                 plainToolTip(QStringLiteral("%1 of %2 bytes")
                                  .arg(locale.toString(qRound64(part * static_cast<double>(total))),
                                       locale.toString(total))));
        QVERIFY(barColour != restColour);
        QCOMPARE(cursor, Qt::BusyCursor);
        QVERIFY(stopPressedDown);
        QVERIFY(!stopToolTip.isEmpty());
        QCOMPARE(stopText, QStringLiteral("&Stop"));

        // The stop let the pass finish; afterwards nothing of it remains.
        QCOMPARE(readFile(target_ + "/next.bin"), QByteArray("n"));
        QCOMPARE(form_->Button4->text(), QStringLiteral("&Exit"));
        QVERIFY(!form_->Button4->isDown());
        QVERIFY(form_->Button4->toolTip().isEmpty());
        QCOMPARE(form_->cursor().shape(), Qt::ArrowCursor);
    }

    // The copy is followed from the run's first file on, wherever the lists stood before;
    // once the user scrolls away during the run, the lists stay where the user put them.
    void listsKeepTheEntryBeingCopiedInView_data() {
        QTest::addColumn<bool>("userScrollsAway");
        QTest::addColumn<bool>("scrolledBeforeStart");
        QTest::newRow("followed") << false << false;
        QTest::newRow("user scrolled away") << true << false;
        QTest::newRow("scrolled to the end before the start") << false << true;
    }
    void listsKeepTheEntryBeingCopiedInView() {
        QFETCH(bool, userScrollsAway);
        QFETCH(bool, scrolledBeforeStart);
        activate();
        QStringList files;
        for (int i = 0; i < 100; ++i)
            files.append(makeSource(QStringLiteral("f%1").arg(i), "x"));
        const int slow = 60;
        writeFile(files[slow], patternBytes(512 * 1024, 5));
        writeFile(target_ + QStringLiteral("/f%1").arg(slow), "old");
        select(files);

        TListBox* lists[] = {form_->ListBox1, form_->ListBox2};
        if (scrolledBeforeStart) {
            for (TListBox* list : lists) {
                QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
                list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            }
            QVERIFY(!rowInView(form_->ListBox1, 0) && !rowInView(form_->ListBox1, slow));
        }
        asCopyBegins(2, [&] {
            if (userScrollsAway) {
                for (TListBox* list : lists)
                    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            }
        });
        // Only the one file is slow.
        connect(statusItems(), &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& i) {
            if (i.row() == slow && statusItems()->count() > slow)
                faults::setReadRate(
                    statusItems()->at(slow) == QStringLiteral("copy ...") ? 512 * 1024 : 0);
        });
        bool inView[2] = {false, false};
        int scrolledTo[2] = {-1, -1};
        int bottom[2] = {-1, -1};
        whenCopyReaches(slow, 0.1, [&] {
            for (int k = 0; k < 2; ++k) {
                inView[k] = rowInView(lists[k], slow);
                scrolledTo[k] = lists[k]->verticalScrollBar()->value();
                bottom[k] = lists[k]->verticalScrollBar()->maximum();
            }
        });
        form_->Button2Click();

        for (int k = 0; k < 2; ++k) {
            if (userScrollsAway) {
                QVERIFY(!inView[k]);
                QCOMPARE(scrolledTo[k], bottom[k]);
            } else {
                QVERIFY(inView[k]);
            }
        }
    }

    void errorEntryTellsWhy_data() {
        QTest::addColumn<int>("faultCall"); // -1: none
        QTest::addColumn<int>("nth");       // which call of that kind fails
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("reason");
        const int write = static_cast<int>(faults::Call::Write);
        const int close = static_cast<int>(faults::Call::Close);
        QTest::newRow("missing source")
            << -1 << 0 << 0 << false << "source: No such file or directory";
        QTest::newRow("disk full")
            << write << 1 << ENOSPC << true << "target: No space left on device";
        QTest::newRow("no permission")
            << write << 1 << EACCES << true << "target: Permission denied";
        QTest::newRow("file too large") << static_cast<int>(faults::Call::Cut) << 1 << EFBIG << true
                                        << "target: File too large";
        // The source is closed first, then the target.
        QTest::newRow("failing disk, target")
            << close << 2 << EIO << true << "target: Input/output error";
        QTest::newRow("failing disk, source")
            << close << 1 << EIO << true << "source: Input/output error";
    }
    void errorEntryTellsWhy() {
        QFETCH(int, faultCall);
        QFETCH(int, nth);
        QFETCH(int, error);
        QFETCH(bool, sourceExists);
        QFETCH(QString, reason);
        form_->CheckBox2->setChecked(false);
        // An existing target is rewritten block by block: every kind of call takes part.
        const QString source =
            sourceExists ? makeSource("a<b>.bin", "new", "old") : sources_ + "/missing<i>.bin";
        select({source});
        if (faultCall >= 0)
            faults::failCall(static_cast<faults::Call>(faultCall), nth, error);

        form_->Button2Click();

        QCOMPARE(statusItems()->toStringList(), QStringList({"error"}));
        const QModelIndex entry = statusItems()->index(0, 0);
        QCOMPARE(entry.data(Qt::ToolTipRole).toString(), plainToolTip(reason));
        // The source list's tooltip shows the name as it is, markup-like characters and all.
        QCOMPARE(form_->ListBox1->Items()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 plainToolTip(source));
    }

    // Every file fails on a target folder that does not exist: the first status says so
    // for the whole list, and so does the held Stop button once pressed; the run goes on
    // pass after pass until it is stopped.
    void aFailureOfEveryFileIsToldInOneLine() {
        form_->DirectoryEdit1->setText(target_ + "/missing");
        select({makeSource("a.bin", "1"), makeSource("b.bin", "2"), makeSource("c.bin", "3")});
        const QString note =
            QStringLiteral("All 3 files failed: target folder: No such file or directory");
        QString heldTip;
        once([&] { return statusItems()->index(0, 0).data(Qt::ToolTipRole) == plainToolTip(note); },
             [&] {
                 form_->Button4Click();
                 heldTip = form_->Button4->toolTip();
             });

        form_->Button2Click();

        QCOMPARE(heldTip, QString::fromLatin1(copyrun::kStoppingTip) + '\n' + note);
        QCOMPARE(statusItems()->toStringList(), QStringList({"error", "error", "error"}));
        QCOMPARE(statusItems()->index(0, 0).data(Qt::ToolTipRole).toString(), plainToolTip(note));
        QCOMPARE(statusItems()->index(1, 0).data(Qt::ToolTipRole).toString(),
                 plainToolTip("target folder: No such file or directory"));
    }
};

QTEST_MAIN(TestLongCopy)
#include "tst_longcopy.moc"
