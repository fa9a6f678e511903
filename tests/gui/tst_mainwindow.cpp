// The window as the user meets it: layout, keyboard, pop-up menu, folder field, links, icon.
// Runs in a real X server (there is no window manager: the test activates the window).
#include "gui/JLabel.h"
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "gui/qtdialogs.h"
#include "gui/resultbox.h"
#include "listitems.h"
#include "scripteddialogs.h"
#include "tempfiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

using Box = ScriptedDialogs::Box;

// Drives a real TForm1 with Qt events and compares what its public widgets show afterwards. Test
// functions and the rows of their _data tables start from the form init() builds, and cleanup()
// destroys it, while the temporary folder lasts for the whole run. The form's messages, file
// requests and folder requests go to the scripted dialogs, which record them or answer from a
// queue, so the tests read the records instead of waiting on a box. The overwrite question and the
// result box are built for real. Tests that depend on focus or visibility call activate() first.
class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run, so a file one test leaves here is still there for the next. The
    // folder and its contents go when the test object is destroyed.
    QTemporaryDir root_;
    // Declared before form_ and therefore destroyed after it: the form is given this object's
    // address.
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

    // Keyboard focus exists only in the active window, and the X server activates it some time
    // after the request, hence the wait.
    void activate() {
        form_->show();
        form_->activateWindow();
        QTRY_VERIFY(form_->isActiveWindow());
    }

private slots:
    // Qt Test calls this before a test function and again before each further row of its table, so
    // no row sees the lists, ticks or dialog records of the one before.
    void init() {
        QVERIFY(root_.isValid());
        // Assigning a fresh object drops the earlier records and queued answers, while the address
        // handed to the form stays the same.
        dialogs_ = ScriptedDialogs();
        // The second argument is the program's folder with its closing slash, in the file system's
        // 8-bit encoding; Kestrin.ini is looked for there.
        form_ = std::make_unique<TForm1>(&dialogs_,
                                         QFile::encodeName(root_.path() + "/").toStdString());
    }
    // Destroys the form while the dialogs and the folder it was given still exist.
    void cleanup() { form_.reset(); }

    // For a button or check box the size in a row is the least width and the exact height. An
    // empty text on a label means that its text is not compared.
    void controlsMatchTheLayoutTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // In creation order; labels size themselves to their texts (their width is checked
        // against the text instead).
        QTest::newRow("Label2") << "Label2"
                                << "QLabel" << QRect(8, 360, 52, 13) << "&Targetpath";
        // Of the places of the four labels just the top left corner counts, because the label
        // branch of the test returns before the size is compared.
        QTest::newRow("Label1") << "Label1"
                                << "QLabel" << QRect(0, 464, 64, 12) << "";
        QTest::newRow("JLabel1") << "JLabel1"
                                 << "TJLabel" << QRect(66, 464, 66, 12) << "";
        QTest::newRow("JLabel2") << "JLabel2"
                                 << "TJLabel" << QRect(224, 464, 111, 12) << "";
        QTest::newRow("ListBox1") << "ListBox1"
                                  << "TListBox" << QRect(8, 40, 257, 313) << "";
        QTest::newRow("Button1") << "Button1"
                                 << "QPushButton" << QRect(32, 8, 121, 25) << "&Select Files";
        QTest::newRow("Button2") << "Button2"
                                 << "QPushButton" << QRect(32, 432, 121, 25) << "&Copy Files";
        QTest::newRow("DirectoryEdit1") << "DirectoryEdit1"
                                        << "TDirectoryEdit" << QRect(8, 376, 321, 21) << "";
        // The A is marked because C already belongs to "&Copy Files"; the rows of accelerators()
        // rely on both letters.
        QTest::newRow("Button3") << "Button3"
                                 << "QPushButton" << QRect(184, 8, 121, 25) << "Cle&ar Files";
        QTest::newRow("Button4") << "Button4"
                                 << "QPushButton" << QRect(184, 432, 121, 25) << "&Exit";
        QTest::newRow("CheckBox1")
            << "CheckBox1"
            << "QCheckBox" << QRect(8, 408, 145, 17) << "&Overwrite Files (dont ask)";
        QTest::newRow("ListBox2") << "ListBox2"
                                  << "TListBox" << QRect(264, 40, 65, 313) << "";
        QTest::newRow("CheckBox2")
            << "CheckBox2"
            << "QCheckBox" << QRect(184, 408, 121, 17) << "&repeat until all done";
    }
    void controlsMatchTheLayoutTable() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        activate();
        // The search goes by object name, so renaming a control's object breaks this test, and
        // accelerators() with it.
        auto* control = form_->findChild<QWidget*>(name);
        QVERIFY(control);
        // The meta object names the most derived class that has Q_OBJECT, so a list class without
        // that macro would show up here under its base class's name.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QVERIFY(control->isVisible() && control->isEnabled());
        QCOMPARE(control->pos(), place.topLeft());

        // Creation order: the row's index among the window's widgets.
        QList<QWidget*> widgets;
        // children() keeps the order of creation until a widget is raised or lowered, which moves
        // it in this list. Windows of their own, such as a menu, and children that are no widgets
        // are left out.
        for (QObject* child : form_->children())
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() == false)
                widgets.append(w);
        // Label2 must come at index 0 and CheckBox2 at 12. A control nested in another widget
        // gives -1 and fails, and so does an extra child widget created before the one looked up.
        static const QStringList creationOrder{
            "Label2",         "Label1",  "JLabel1", "JLabel2",   "ListBox1", "Button1",  "Button2",
            "DirectoryEdit1", "Button3", "Button4", "CheckBox1", "ListBox2", "CheckBox2"};
        QCOMPARE(widgets.indexOf(control), creationOrder.indexOf(name));

        // The TJLabel rows come through here as well, since that class derives from QLabel.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // Sized to its text, which shows whole, the ink of its last letter included.
            QCOMPARE(label->height(), label->sizeHint().height());
            QVERIFY(label->width() >= label->sizeHint().width());
            QVERIFY(inkWidth(label->fontMetrics(), label->text()) <= label->width());
            if (!text.isEmpty())
                QCOMPARE(label->text(), text);
            return;
        }
        // The layout's place, grown only where the style needs more room for the text.
        QCOMPARE(control->height(), place.height());
        // Button1, for example, may be 121 pixels wide or more, but stays 25 high.
        QVERIFY(control->width() >= place.width());
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY2(inkWidth(button->fontMetrics(), text) <= textRoomOf(button).width(),
                     qPrintable(name + " does not show its whole text"));
            // A button that grew may have grown just as far as its text needs: at 130 pixels
            // instead of 121, the room for the text must equal the width of its ink exactly. One
            // that kept its width may have room to spare.
            if (control->width() > place.width())
                QCOMPARE(inkWidth(button->fontMetrics(), text), textRoomOf(button).width());
        } else {
            // The lists and the folder field hold no caption, so they have no reason to grow and
            // must match to the pixel.
            QCOMPARE(control->width(), place.width());
        }
        // Limits the growth as well: Button3 starts at x 184 in a window 337 wide, so it can reach
        // 153 pixels before it sticks out.
        QVERIFY(form_->rect().contains(control->geometry()));
    }

    void windowSettings() {
        activate();
        QCOMPARE(form_->windowTitle(), QStringLiteral("Kestrin V 0.01c"));
        QCOMPARE(form_->size(), QSize(337, 478));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        QCOMPARE(form_->minimumSize(), QSize(337, 478));
        QCOMPARE(form_->maximumSize(), QSize(337, 478));
        QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form_->CheckBox1->isChecked());
        QVERIFY(form_->CheckBox2->isChecked());
        // Heights in pixels, as the layout gives them, whatever the screen's dots per inch.
        QCOMPARE(form_->font().pixelSize(), 11);
        // pixelSize() returns -1 for a font set in points, so such a font fails here even if it
        // happens to look the same.
        QCOMPARE(form_->Button1->font().pixelSize(), 11);
        // The casts give the braced list one element type; without them the loop does not compile.
        for (QLabel* foot : {form_->Label1, static_cast<QLabel*>(form_->JLabel1),
                             static_cast<QLabel*>(form_->JLabel2)}) {
            QCOMPARE(foot->font().pixelSize(), 9);
            QCOMPARE(foot->palette().color(QPalette::WindowText), QColor(128, 128, 128));
        }
        // activate() sets no focus itself, so the form has to have chosen the source list on its
        // own.
        QCOMPARE(QApplication::focusWidget(), form_->ListBox1);

        // Centred in the screen's free area when first shown.
        const QRect free = form_->screen()->availableGeometry();
        // The frame geometry includes whatever border the window has. The halves are whole-number
        // divisions: in a free area 1280 wide starting at 0, a frame of 337 stands at 943 / 2 =
        // 471. The form has to round the same way.
        const QRect frame = form_->frameGeometry();
        QCOMPARE(frame.left(), free.left() + (free.width() - frame.width()) / 2);
        QCOMPARE(frame.top(), free.top() + (free.height() - frame.height()) / 2);
    }

    // The status list shows the statuses of the files beside it, however either is scrolled.
    void listsScrollTogether_data() {
        // The first word of the value picks the list that is moved, the last word the means of
        // moving it.
        QTest::addColumn<QString>("how");
        QTest::newRow("scroll bar of the files") << "files bar";
        QTest::newRow("scroll bar of the statuses") << "statuses bar";
        QTest::newRow("wheel over the files") << "files wheel";
        QTest::newRow("wheel over the statuses") << "statuses wheel";
        QTest::newRow("keys in the files") << "files keys";
    }
    void listsScrollTogether() {
        QFETCH(QString, how);
        activate();
        QStringList many;
        // 2000 entries are far more than a list 313 pixels high can show, so there is something to
        // scroll.
        for (int i = 0; i < 2000; ++i)
            many << QStringLiteral("/f%1").arg(i);
        testsupport::assignItems(form_->ListBox1->Items(), many);
        // The view lays out new entries later, from the event loop. Until then the bar's maximum
        // is 0 and the setValue(61) below would be cut down to it.
        QTRY_VERIFY(form_->ListBox1->verticalScrollBar()->maximum() > 0);
        TListBox* moved =
            how.startsWith(QLatin1String("files")) ? form_->ListBox1 : form_->ListBox2;
        if (how.endsWith(QLatin1String("bar"))) {
            moved->verticalScrollBar()->setValue(61);
        } else if (how.endsWith(QLatin1String("wheel"))) {
            const QPoint at = moved->viewport()->rect().center();
            // One notch of a wheel is 120 units and a negative y turns it towards the user, so
            // this is five notches down. The pixel delta is left empty, as with a plain mouse
            // wheel.
            QWheelEvent wheel(at, moved->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 5),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // Goes to the viewport, the child widget under the pointer in a scrolling view, and
            // not to the list around it.
            QApplication::sendEvent(moved->viewport(), &wheel);
        } else {
            moved->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), moved);
            // Home gives the paging a known start at row 0. Several pages follow because the first
            // one may just move the current entry within the rows already visible.
            QTest::keyClick(moved, Qt::Key_Home);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(moved, Qt::Key_PageDown);
        }
        const int top = form_->ListBox1->indexAt(QPoint(1, 1)).row();
        // Rules out both a list that did not move (row 0) and a point with no entry under it (row
        // -1); without it, two lists that stood still would pass.
        QVERIFY(top > 0);
        QCOMPARE(form_->ListBox2->indexAt(QPoint(1, 1)).row(), top);
        // Compared on top of the rows, because the rows can agree while the bars differ, for
        // instance at the end of a range.
        QCOMPARE(form_->ListBox2->verticalScrollBar()->value(),
                 form_->ListBox1->verticalScrollBar()->value());
    }

    void tabOrder() {
        activate();
        // The source list stands at both ends, so ten entries mean nine presses of Tab, the last
        // of which proves that the circle closes.
        const QList<QWidget*> expected{form_->ListBox1,       form_->Button1,  form_->Button2,
                                       form_->DirectoryEdit1, form_->Button3,  form_->Button4,
                                       form_->CheckBox1,      form_->ListBox2, form_->CheckBox2,
                                       form_->ListBox1};
        QTRY_COMPARE(QApplication::focusWidget(), form_->ListBox1);
        for (int i = 1; i < expected.size(); ++i) {
            // The key goes to whatever has the focus now, so each step starts where the last one
            // arrived; the first wrong stop ends the test.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), expected[i]);
        }
    }

    void icon() {
        QFile file(QStringLiteral(":/kestrin.ico"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exact size in bytes makes any exchanged or re-encoded icon file show up.
        QCOMPARE(file.size(), qint64(766));
        // The format is named, so the ICO image plugin has to be available. If decoding fails the
        // image is null and its size is not 32 by 32, which the next check catches.
        const QImage picture = QImage::fromData(file.readAll(), "ICO");
        QCOMPARE(picture.size(), QSize(32, 32));
        // windowIcon() falls back to the application's icon, so this holds whether the icon was
        // set on the window or on the application.
        QVERIFY(!form_->windowIcon().isNull());
    }

    void accelerators_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QString>("focusOn");
        // Names the one thing the key may do. The test compares the other outcomes too, so a key
        // that does two things fails.
        QTest::addColumn<QString>("effect");
        QTest::newRow("Alt+C copies") << int(Qt::Key_C) << true << "ListBox1"
                                      << "copy";
        QTest::newRow("Alt+A clears") << int(Qt::Key_A) << true << "ListBox1"
                                      << "clear";
        // With the focus on a button the bare letter is enough; the next row shows that the same
        // letter in a list must not clear anything.
        QTest::newRow("A on a button clears") << int(Qt::Key_A) << false << "Button2"
                                              << "clear";
        QTest::newRow("A in the list does nothing") << int(Qt::Key_A) << false << "ListBox1"
                                                    << "nothing";
        QTest::newRow("Alt+S selects") << int(Qt::Key_S) << true << "ListBox1"
                                       << "select";
        QTest::newRow("Alt+T focuses the folder") << int(Qt::Key_T) << true << "ListBox1"
                                                  << "folder";
        QTest::newRow("Alt+O toggles overwrite") << int(Qt::Key_O) << true << "ListBox1"
                                                 << "overwrite";
        QTest::newRow("Alt+R toggles repeat") << int(Qt::Key_R) << true << "DirectoryEdit1"
                                              << "repeat";
        QTest::newRow("Alt+E exits") << int(Qt::Key_E) << true << "ListBox1"
                                     << "exit";
    }
    void accelerators() {
        QFETCH(int, key);
        QFETCH(bool, alt);
        QFETCH(QString, focusOn);
        QFETCH(QString, effect);
        // One entry is enough to tell a cleared list (0) from an untouched one (1).
        testsupport::assignItems(form_->ListBox1->Items(), {"/a"});
        testsupport::assignItems(form_->ListBox2->Items(), {"waiting"});
        activate();
        auto* focus = form_->findChild<QWidget*>(focusOn);
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);

        QTest::keyClick(focus, Qt::Key(key), alt ? Qt::AltModifier : Qt::NoModifier);

        // For "copy" this expects one message, while the list keeps its entry, no file request is
        // recorded and both boxes stay ticked.
        QCOMPARE(dialogs_.count(Box::Kind::Message), effect == "copy" ? 1 : 0); // no folder chosen
        QCOMPARE(form_->ListBox1->Items()->count(), effect == "clear" ? 0 : 1);
        QCOMPARE(dialogs_.fileRequests.size(), std::size_t(effect == "select" ? 1 : 0));
        // Both boxes start ticked, so a toggle shows as an unticked box: "overwrite" expects false
        // here and true in the next check.
        QCOMPARE(form_->CheckBox1->isChecked(), effect != "overwrite");
        QCOMPARE(form_->CheckBox2->isChecked(), effect != "repeat");
        if (effect == "folder")
            QTRY_COMPARE(QApplication::focusWidget(), form_->DirectoryEdit1);
        if (effect == "overwrite")
            QTRY_COMPARE(QApplication::focusWidget(), form_->CheckBox1);
        if (effect == "repeat")
            QTRY_COMPARE(QApplication::focusWidget(), form_->CheckBox2);
        if (effect == "exit")
            QTRY_VERIFY(!form_->isVisible());
        else
            QVERIFY(form_->isVisible());
    }

    // During a run "&Select Files" and "&Stop" share the S: the first in creation order, the
    // select button, takes it.
    void duringARunSReachesSelectFiles() {
        const QString folder = root_.path() + "/target";
        QVERIFY(QDir().mkpath(folder));
        form_->DirectoryEdit1->setText(folder);
        // This file is never created, so no attempt can succeed, and with "repeat until all done"
        // ticked from the start the run keeps trying until it is stopped.
        testsupport::assignItems(form_->ListBox1->Items(), {root_.path() + "/missing"});
        testsupport::assignItems(form_->ListBox2->Items(), {"waiting"});
        activate();
        int attempts = 0;
        bool runningAfterS = false;
        // The status turning to "copy ..." marks the start of an attempt. The lambda holds
        // references to locals, which works because the run ends before this function returns.
        connect(form_->ListBox2->Items(), &QAbstractItemModel::dataChanged, this, [&] {
            if (form_->ListBox2->Items()->at(0) != "copy ...")
                return;
            // A second attempt shows that the run is repeating. Comparing with == 2 presses the
            // key once, however many attempts follow.
            if (++attempts == 2) {
                // Queued, so that the key is pressed when the run next handles events and not in
                // the middle of the model's change signal.
                QMetaObject::invokeMethod(
                    this,
                    [&] {
                        QCOMPARE(form_->Button4->text(), QStringLiteral("&Stop"));
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
                        // Read before the click on the next line, because that click ends the run
                        // and would make the flag useless as evidence.
                        runningAfterS = form_->FRunning;
                        // The run would otherwise not end, since the source stays missing.
                        form_->Button4->click();
                    },
                    Qt::QueuedConnection);
            }
        });

        // Returns when the run is over; the queued key press above happens inside this call.
        form_->Button2Click();

        QVERIFY(runningAfterS); // S did not stop the run
        // The one file request shows that the letter reached the select button, beyond merely
        // missing the stop button.
        QCOMPARE(dialogs_.fileRequests.size(), std::size_t(1));
        // During a run Button4 stops the copying and leaves the window open, although the same
        // button closes it at other times.
        QVERIFY(form_->isVisible());
    }

    void popupMenuOnlyOnTheSourceList() {
        activate();
        const QPoint inside(20, 20);
        QContextMenuEvent onStatus(QContextMenuEvent::Mouse, inside,
                                   form_->ListBox2->viewport()->mapToGlobal(inside));
        // The status list comes first, while no menu has been open yet.
        QApplication::sendEvent(form_->ListBox2->viewport(), &onStatus);
        QVERIFY(!form_->PopupMenu1->isVisible());
        // Catches any other pop-up as well, such as a standard menu of the view itself.
        QVERIFY(!QApplication::activePopupWidget());

        QContextMenuEvent onSources(QContextMenuEvent::Mouse, inside,
                                    form_->ListBox1->viewport()->mapToGlobal(inside));
        QApplication::sendEvent(form_->ListBox1->viewport(), &onSources);
        QTRY_VERIFY(form_->PopupMenu1->isVisible());
        const QList<QAction*> items = form_->PopupMenu1->actions();
        // The separator counts as an action, which is why Exit is item 5 and not 4.
        QCOMPARE(items.size(), 6);
        QCOMPARE(items[0]->text(), QStringLiteral("&Select Files"));
        QCOMPARE(items[1]->text(), QStringLiteral("Add &Folder..."));
        QCOMPARE(items[2]->text(), QStringLiteral("Clear &L"
                                                  "ist"));
        QCOMPARE(items[3]->text(), QStringLiteral("&Verify after copy"));
        QVERIFY(items[3]->isCheckable());
        QVERIFY(items[4]->isSeparator());
        QCOMPARE(items[4]->text(), QString()); // a separator with a text would draw it
        QCOMPARE(items[5]->text(), QStringLiteral("&Exit"));
        // A request by mouse opens the menu at the pointer; popupMenuFromTheKeyboard() expects
        // another place.
        QCOMPARE(form_->PopupMenu1->pos(), form_->ListBox1->viewport()->mapToGlobal(inside));

        // Its Exit item closes the window outside a run.
        form_->PopupMenu1->close();
        items[5]->trigger();
        QTRY_VERIFY(!form_->isVisible());
    }

    // "Verify after copy" shows what Kestrin.ini says, and the item's tick goes back into the
    // file as the window closes.
    void verifyAfterCopyIsRemembered() {
        // The form from init() has to go first: it started without this file, and a closing window
        // writes its own setting there.
        form_.reset();
        const QString ini = root_.path() + QStringLiteral("/Kestrin.ini");
        QVERIFY(testsupport::writeFile(ini, "[Init]\nVerifyAfterCopy=1\n"));
        // The setting is read while the form is built, so the file has to be in place before this
        // line.
        form_ = std::make_unique<TForm1>(&dialogs_,
                                         QFile::encodeName(root_.path() + "/").toStdString());
        QVERIFY(form_->VerifyAfterCopy1->isChecked());

        // Triggering a checkable item flips it as a click does, here from 1 to 0.
        form_->VerifyAfterCopy1->trigger();

        QVERIFY(!form_->VerifyAfterCopy1->isChecked());
        form_->close();
        // Read while the form still exists, so the writing has to happen on closing and not on
        // destruction. The line break in the pattern keeps a longer value starting with 0 from
        // matching.
        QVERIFY(testsupport::readFile(ini).contains("VerifyAfterCopy=0\n"));
        // The folder is shared, so a file left behind would set the starting state of the forms
        // built for later tests.
        QFile::remove(ini);
    }

    // The keyboard opens the pop-up menu on the source list, at its current entry.
    void popupMenuFromTheKeyboard_data() {
        // A key of 0 stands for no key press: the test then sends the context-menu request itself.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focusOn");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << "ListBox1" << true;
        QTest::newRow("Shift+F10")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "ListBox1" << true;
        QTest::newRow("F10 alone")
            << int(Qt::Key_F10) << int(Qt::NoModifier) << "ListBox1" << false;
        QTest::newRow("Shift+F10 on the status list")
            << int(Qt::Key_F10) << int(Qt::ShiftModifier) << "ListBox2" << false;
        // What the X11 platform makes of the Menu key: a request at the pointer.
        QTest::newRow("context-menu request from the keyboard") << 0 << 0 << "ListBox1" << true;
    }
    void popupMenuFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focusOn);
        QFETCH(bool, opens);
        testsupport::assignItems(form_->ListBox1->Items(), {"/a", "/b", "/c"});
        testsupport::assignItems(form_->ListBox2->Items(), {"waiting", "waiting", "waiting"});
        activate();
        auto* focus = form_->findChild<TListBox*>(focusOn);
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        // The middle one of three entries, so that a menu placed at the first or last entry by
        // mistake does not pass.
        focus->setCurrentIndex(focus->Items()->index(1));

        if (key != 0) {
            QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        } else {
            // Lies well away from the current entry, so a menu that opened at the pointer would
            // fail the check of its position.
            const QPoint pointer(200, 250);
            QContextMenuEvent request(QContextMenuEvent::Keyboard, pointer,
                                      focus->mapToGlobal(pointer));
            QApplication::sendEvent(focus, &request);
        }

        if (!opens) {
            QVERIFY(!form_->PopupMenu1->isVisible());
            return;
        }
        QTRY_VERIFY(form_->PopupMenu1->isVisible());
        // The rectangle is in the viewport's coordinates, so it is the viewport, not the list with
        // its frame, that maps it to the screen.
        const QRect current = form_->ListBox1->visualRect(form_->ListBox1->currentIndex());
        QCOMPARE(form_->PopupMenu1->pos(),
                 form_->ListBox1->viewport()->mapToGlobal(current.bottomLeft()));
        // An open pop-up takes the keyboard and mouse input, so it is not left standing.
        form_->PopupMenu1->close();
    }

    // The focus shows on either list, with entries or without, also when it came by code,
    // as at the start.
    void listsShowTheirFocus_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withEntries");
        QTest::newRow("source list, empty") << "ListBox1" << false;
        QTest::newRow("source list with entries") << "ListBox1" << true;
        QTest::newRow("status list, empty") << "ListBox2" << false;
        QTest::newRow("status list with entries") << "ListBox2" << true;
    }
    void listsShowTheirFocus() {
        QFETCH(QString, name);
        QFETCH(bool, withEntries);
        if (withEntries) {
            testsupport::assignItems(form_->ListBox1->Items(), {"/a", "/b"});
            testsupport::assignItems(form_->ListBox2->Items(), {"waiting", "waiting"});
        }
        activate();
        auto* list = form_->findChild<TListBox*>(name);
        // The source list has the focus from the start, so it is moved away first; otherwise the
        // picture for comparison would already show it. The window stays active for both pictures.
        form_->Button1->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);
        const QImage unfocused = list->grab().toImage();

        // This reason stands for focus set by code. Some styles draw the focus just after keyboard
        // use, and that would fail here.
        list->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // Any differing pixel is enough; how the focus is drawn is left to the style.
        QTRY_VERIFY(list->grab().toImage() != unfocused);
    }

    // Why a copy failed is in the status's tooltip; moving through the status list with the
    // keys shows it for the row reached, and its accessible name carries it too.
    void statusListShowsTheReasonOfTheRowReachedByKey() {
        activate();
        testsupport::assignItems(form_->ListBox1->Items(), {"/x/a.txt", "/x/b.txt"});
        ListItems* statuses = form_->ListBox2->Items();
        testsupport::assignItems(statuses, {"error", "error"});
        testsupport::setFailed(statuses, 0, QStringLiteral("source: No such file or directory"));
        testsupport::setFailed(statuses, 1, QStringLiteral("target folder: Permission denied"));
        form_->ListBox2->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), form_->ListBox2);
        // Arriving in the list by Tab must not bring up a tip; moving to a row does.
        QVERIFY(!QToolTip::isVisible());

        // The focus made the first entry current, without a tip.
        for (int row : {1, 0}) {
            // Down reaches row 1, Up returns to row 0, so both directions are tried.
            QTest::keyClick(form_->ListBox2, row == 1 ? Qt::Key_Down : Qt::Key_Up);
            QCOMPARE(form_->ListBox2->currentIndex().row(), row);
            const QModelIndex current = form_->ListBox2->currentIndex();
            QTRY_VERIFY(QToolTip::isVisible());
            // On the second pass the tip of row 1 may still be visible, so it is this comparison
            // of texts that proves the change to row 0.
            QCOMPARE(QToolTip::text(), current.data(Qt::ToolTipRole).toString());
            QVERIFY(QToolTip::text().contains(row == 0 ? "No such file" : "Permission denied"));
        }
        // Built from the file's name without its folder, the status and the reason: "/x/a.txt"
        // with "error" gives "a.txt: error, " and then the reason.
        QCOMPARE(statuses->index(0).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("a.txt: error, source: No such file or directory"));
    }

    void folderDialogStart_data() {
        // A and B at the start of a value stand for two folders that the test creates in its
        // temporary folder.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initialDir");
        QTest::addColumn<QString>("start");
        QTest::newRow("the folder in the field") << "A"
                                                 << "B"
                                                 << "A";
        QTest::newRow("empty field: InitialDir") << ""
                                                 << "B"
                                                 << "B";
        QTest::newRow("both empty: root") << ""
                                          << ""
                                          << "/";
        QTest::newRow("no such folder: the nearest above") << "A/missing/deeper"
                                                           << "B"
                                                           << "A";
        QTest::newRow("a file, not a folder: its folder") << "A/file"
                                                          << ""
                                                          << "A";
        QTest::newRow("a relative text: root") << "relative/folder"
                                               << ""
                                               << "/";
    }
    void folderDialogStart() {
        QFETCH(QString, text);
        QFETCH(QString, initialDir);
        QFETCH(QString, start);
        // "A/missing/deeper" becomes a path below the temporary folder, while "/" and
        // "relative/folder" pass unchanged. A new row must therefore not start with a capital A or
        // B unless it means these folders.
        const auto expand = [&](QString s) {
            if (s.startsWith('A') || s.startsWith('B'))
                s = root_.path() + '/' + s;
            return s;
        };
        QVERIFY(QDir().mkpath(root_.path() + "/A") && QDir().mkpath(root_.path() + "/B"));
        testsupport::writeFile(root_.path() + "/A/file", "x");
        form_->DirectoryEdit1->setText(text.isEmpty() ? QString() : expand(text));
        form_->DirectoryEdit1->setInitialDir(initialDir.isEmpty() ? QString() : expand(initialDir));
        activate();
        form_->DirectoryEdit1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form_->DirectoryEdit1);

        // Alt+Down is the field's key for opening the folder dialog.
        QTest::keyClick(form_->DirectoryEdit1, Qt::Key_Down, Qt::AltModifier);

        // Comparing the whole list also proves that the dialog was opened exactly once.
        QCOMPARE(dialogs_.folderStarts, std::vector<QString>{expand(start)});
    }

    void folderDialogOkAndCancel() {
        const QString chosen = root_.path() + "/chosen";
        QVERIFY(QDir().mkpath(chosen));
        form_->DirectoryEdit1->setText("/before");
        form_->DirectoryEdit1->setInitialDir("/initial");
        activate();
        // Takes the focus away from the field, so that its return after the dialog can be seen;
        // the same is done again before the second round.
        form_->Button1->setFocus();

        // The browse button inside the field.
        QAction* browse = form_->DirectoryEdit1->findChild<QAction*>("browseButton");
        QVERIFY(browse);
        // An empty optional plays a cancelled dialog. The answer has to be queued before the
        // trigger, because the dialog asks for it during that call.
        dialogs_.folderSelections.push_back(std::nullopt);
        browse->trigger();
        // Cancelling must leave both the text and the starting folder as they were.
        QCOMPARE(form_->DirectoryEdit1->text(), QStringLiteral("/before"));
        QCOMPARE(form_->DirectoryEdit1->InitialDir(), QStringLiteral("/initial"));
        QTRY_COMPARE(QApplication::focusWidget(), form_->DirectoryEdit1);

        form_->Button1->setFocus();
        dialogs_.folderSelections.push_back(chosen);
        browse->trigger();
        QCOMPARE(form_->DirectoryEdit1->text(), chosen);
        // A chosen folder also becomes InitialDir, so if the field is emptied later the dialog
        // starts there again.
        QCOMPARE(form_->DirectoryEdit1->InitialDir(), chosen);
        QTRY_COMPARE(QApplication::focusWidget(), form_->DirectoryEdit1);
    }

    void linkLabelsHoverAndShowTheirHint() {
        activate();
        TJLabel* link = form_->JLabel2;
        // The pointer is put outside the label first, so that the next move really enters it.
        QTest::mouseMove(form_.get(), QPoint(200, 200));
        QTest::mouseMove(link, QPoint(5, 5));
        QTRY_VERIFY(link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));

        // Sending the help event directly saves waiting for the usual delay before a tip.
        QHelpEvent hint(QEvent::ToolTip, QPoint(5, 5), link->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(link, &hint);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QString::fromLatin1(mainform::kWebAddress));
        // The tip belongs to the whole application, and the status list test requires that none is
        // showing when it begins.
        QToolTip::hideText();

        QTest::mouseMove(form_.get(), QPoint(100, 300));
        QTRY_VERIFY(!link->font().underline());
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    }

    void linkLabelsOpenTheirAddresses() {
        activate();
        QVERIFY(form_->JLabel1->toolTip().startsWith("mailto:"));
        QVERIFY(form_->JLabel2->toolTip().startsWith("http://"));
        // The mail label is clicked first; the record below is compared in that order.
        QTest::mouseClick(form_->JLabel1, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseClick(form_->JLabel2, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(dialogs_.openedAddresses,
                 QStringList({QString::fromLatin1(mainform::kMailAddress),
                              QString::fromLatin1(mainform::kWebAddress)}));
        QCOMPARE(form_->JLabel1->toolTip(), QString::fromLatin1(mainform::kMailAddress));
        QCOMPARE(form_->JLabel2->toolTip(), QString::fromLatin1(mainform::kWebAddress));
        QCOMPARE(form_->JLabel2->text(), QString::fromLatin1(mainform::kWebAddress));
        QCOMPARE(form_->JLabel1->OnMoveFColor(), clBlue);
        QCOMPARE(form_->JLabel1->OffMoveFColor(), clGray);
        // Both background colours are the same, so hovering shows in the text colour and the
        // underline alone.
        QCOMPARE(form_->JLabel2->OnMoveBColor(), clBtnFace);
        QCOMPARE(form_->JLabel2->OffMoveBColor(), clBtnFace);
        QCOMPARE(form_->JLabel1->OnStyles(), uint(fsUnderline));
        QVERIFY(form_->JLabel1->OnEnabled() && form_->JLabel2->OnEnabled());
    }
    // The box of a command-line copy: its text exactly as given (LF CR shown as a plain
    // break), and a failure's reason as its detail. Names are plain text, never markup.
    // The real overwrite question: the text, caption and buttons of the plain question, and a
    // check box below, unticked, whose state comes back with the answer.
    void overwriteQuestionBoxWithItsCheckBox_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes, ticked") << true << true;
        QTest::newRow("No, ticked") << true << false;
        QTest::newRow("Yes, unticked") << false << true;
    }
    void overwriteQuestionBoxWithItsCheckBox() {
        QFETCH(bool, tick);
        QFETCH(bool, yes);
        activate();
        // The real dialogs and not the scripted ones: the call below blocks in a modal box until
        // something answers it.
        QtDialogs dialogs;
        QString caption;
        QString text;
        QString checkText;
        QString detail;
        // These starting values are the opposite of what is expected, so one that was never read
        // from the box fails the checks at the end.
        Qt::TextFormat detailFormat = Qt::RichText;
        bool tickedAtFirst = true;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool answered = false;
        bool ownLetter = false;
        // A std::function and not auto, because the lambda has to name itself to be scheduled
        // again.
        std::function<void()> answer = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The first call can come before the box is up; it then tries again every 10
            // milliseconds.
            if (!box || !box->isVisible()) {
                QTimer::singleShot(10, this, answer);
                return;
            }
            caption = box->windowTitle();
            text = box->text();
            detail = box->informativeText();
            // Qt gives this object name to the label that holds the informative text. If the label
            // is not found, the format stays at RichText and the check below fails.
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
                detailFormat = label->textFormat();
            buttons = box->standardButtons();
            defaultButton = box->standardButton(box->defaultButton());
            QVERIFY(box->checkBox());
            checkText = box->checkBox()->text();
            tickedAtFirst = box->checkBox()->isChecked();
            // The check box's accelerator is a letter of its own, apart from Yes's and No's.
            ownLetter = !QKeySequence::mnemonic(checkText).isEmpty();
            // "&Apply" gives Alt+A, and a button with the same letter would make the shortcut
            // ambiguous, so one match is enough to turn the flag false.
            for (QAbstractButton* button : box->buttons())
                ownLetter &=
                    QKeySequence::mnemonic(button->text()) != QKeySequence::mnemonic(checkText);
            if (tick) {
                // A shortcut is matched in the active window, so the box has to be active before
                // Alt+A can reach its check box.
                box->activateWindow();
                QTRY_VERIFY(box->isActiveWindow());
                QTest::keyClick(box->windowHandle(), Qt::Key_A, Qt::AltModifier);
                // A button's accelerator clicks it as a user would see it: a moment later.
                QTRY_VERIFY(box->checkBox()->isChecked());
            }
            // The click ends the modal loop and lets the waiting call return, so everything to be
            // read from the box is read before it.
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            answered = true;
        };
        // Has to be scheduled before the blocking call; the box's own event loop then runs it.
        QTimer::singleShot(0, this, answer);
        // Starts as the opposite of the expected result, so the call has to write it in either
        // case. With tick false it starts true, which also shows that the box does not take its
        // first state from here.
        bool checked = !tick;

        // The tags in the texts would turn into bold and italic type if the box read them as
        // markup.
        const bool result = dialogs.askYesNoWithCheck(
            form_.get(), QStringLiteral("Overwrite /t/<b>f</b> ?"),
            QString::fromUtf8(
                "Existing: 0.6 MB, <i>5/3/17</i> 2:22 PM \u2014 New: 4.0 MB, 8/1/24 9:10 AM"),
            QStringLiteral("Confirm"), QString::fromLatin1(copyrun::kApplyToAllText), &checked);

        QVERIFY(answered);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("Overwrite /t/<b>f</b> ?"));
        // The files under it, as plain text as well.
        QCOMPARE(detail, QString::fromUtf8("Existing: 0.6 MB, <i>5/3/17</i> 2:22 PM \u2014 New: "
                                           "4.0 MB, 8/1/24 9:10 AM"));
        QCOMPARE(detailFormat, Qt::PlainText);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(defaultButton, QMessageBox::Yes);
        QCOMPARE(checkText, QStringLiteral("&Apply to all remaining files of this run"));
        QVERIFY(ownLetter);
        QVERIFY(!tickedAtFirst);
        // The button decides the result and the check box does not: "No, ticked" must give false
        // here and true in the next check.
        QCOMPARE(result, yes);
        QCOMPARE(checked, tick);
    }

    void resultBoxShowsTheReasonAsItsDetail_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // Two LF CR pairs in a row, to show that the blank line between them survives. The missing
        // reason stands for a copy that worked.
        QTest::newRow("success") << "OK !\n\r\n\r<b>a</b> --> b" << QString();
        QTest::newRow("error") << "Error copying <b>a</b> to b"
                               << "Permission denied";
        QTest::newRow("error, own reason") << "Error copying a to b"
                                           << "not a regular file";
    }
    void resultBoxShowsTheReasonAsItsDetail() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const auto box = makeResultBox(text, QStringLiteral("Error"), reason);
        QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
        // Each pair becomes one line break, so "OK !\n\r\n\r" is expected as "OK !\n\n"; the tags
        // stay in the text as they are.
        QCOMPARE(box->text(), QString(text).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->informativeText(), reason);
        // The detail label cannot count as visible before the box is shown, and show() returns at
        // once, unlike exec().
        box->show();
        const auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        if (reason.isEmpty()) {
            // Qt creates this label when there is an informative text to hold, so with no reason
            // it may be absent as well as hidden.
            QVERIFY(!detail || !detail->isVisible());
        } else {
            QVERIFY(detail && detail->isVisible());
            QCOMPARE(detail->text(), reason);
            QCOMPARE(detail->textFormat(), Qt::PlainText);
        }
    }
};

// Creates the QApplication and runs the private slots. The include after it brings in the
// meta-object code, needed because a class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
