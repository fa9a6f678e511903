// The hover link label in a real window on a real X server. Pointer events go through the
// window (QTest's QWindow overloads), so Qt routes them as it routes the user's: to the widget
// under the pointer, or to the widget holding the mouse grab wherever the pointer is.

#include "gui/JLabel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWindow>

namespace {

// Colours the label is given in these tests, as RGB values with red in the lowest byte.
constexpr TColor kYellow = 0x0000FFFF;   // red 255, green 255, blue 0
constexpr TColor kPaleCyan = 0x00FFFFC8; // red 200, green 255, blue 255
constexpr TColor kDarkRed = 0x00000080;  // red 128
constexpr TFontStyles kHoverStyles = fsItalic | fsUnderline;

const QString kHint = QStringLiteral("mailto:someone@example.org");

// What the user sees of the label, as one comparable text.
QString lookOf(const TJLabel& label) {
    const QPalette& palette = label.palette();
    const QFont& font = label.font();
    const int styles = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                       (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
    const QString background = label.autoFillBackground()
                                   ? palette.color(QPalette::Active, QPalette::Window).name()
                                   : QStringLiteral("parent");
    return QStringLiteral("background %1, text %2, styles %3")
        .arg(background, palette.color(QPalette::Active, QPalette::WindowText).name())
        .arg(styles);
}

const QString kHoverLook = QStringLiteral("background #ffff00, text #0000ff, styles 6");
const QString kOffLook = QStringLiteral("background #c8ffff, text #808080, styles 0");
// Bold dark red text on the parent's background, as the label is made in these tests.
const QString kFirstLook = QStringLiteral("background parent, text #800000, styles 1");

// A window of its own with one label in it, away from the screen's centre where the X server
// keeps its real pointer.
struct LabelWindow {
    QWidget form;
    TJLabel* label;

    explicit LabelWindow(bool hover = true) : label(new TJLabel(&form)) {
        form.setGeometry(10, 10, 200, 100);
        label->setGeometry(40, 30, 80, 16);
        label->setText(QStringLiteral("a link"));
        label->setToolTip(kHint);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
        label->setPalette(palette);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
        if (hover) {
            label->setOnMoveBColor(kYellow);
            label->setOffMoveBColor(kPaleCyan);
            label->setOnMoveFColor(clBlue);
            label->setOffMoveFColor(clGray);
            label->setOnStyles(kHoverStyles);
            label->setOnEnabled(true);
        }
    }

    QPoint inWindow(QPoint labelPoint) const { return label->mapTo(&form, labelPoint); }
    QPoint centre() const { return label->rect().center(); }

    void moveTo(QPoint labelPoint) { QTest::mouseMove(form.windowHandle(), inWindow(labelPoint)); }
    // A point of the window well away from the label.
    void moveAway() { QTest::mouseMove(form.windowHandle(), QPoint(5, 5)); }
    void press(QPoint labelPoint) {
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, inWindow(labelPoint));
    }
    void release(QPoint labelPoint) {
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, inWindow(labelPoint));
    }
    bool holdsGrab() const { return QWidget::mouseGrabber() == label; }
};

bool showActive(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitFor([&] { return window.isActiveWindow(); });
}

// Counts the changes of look that reach the label: each one repaints it.
struct LookChangeCounter : QObject {
    int changes = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
            ++changes;
        return false;
    }
};

} // namespace

class TestJLabel : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void colourValues_data();
    void colourValues();
    void hoverOffLeavesPointerAndLookAlone_data();
    void hoverOffLeavesPointerAndLookAlone();
    void arrivalShowsHoverLookAndDepartureTheOffLook();
    void boundaryOfTheLabel_data();
    void boundaryOfTheLabel();
    void inactiveWindowTakesGrabButKeepsLook();
    void settersShowFromTheNextArrivalOrDeparture();
    void clickKeepsHoverLookUntilCrossedAgain();
    void clickNeedsReleaseOnTheLabel_data();
    void clickNeedsReleaseOnTheLabel();
    void doubleClickClicksOnce();
    void switchingHoverOffFreesThePointer();
};

void TestJLabel::cleanup() {
    QToolTip::hideText();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
}

void TestJLabel::colourValues_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("red is the lowest byte") << 0x000000FFu << QColor(255, 0, 0);
    QTest::newRow("green") << 0x0000FF00u << QColor(0, 255, 0);
    QTest::newRow("blue is the third byte") << uint(clBlue) << QColor(0, 0, 255);
    QTest::newRow("mixed") << 0x00204080u << QColor(0x80, 0x40, 0x20);
    // The form's own background, not the colour of push buttons.
    QTest::newRow("button face") << uint(clBtnFace) << QColor(6, 6, 6);
    QTest::newRow("scroll bar") << 0x80000000u << QColor(1, 1, 1);
    QTest::newRow("window text") << uint(clWindowText) << QColor(2, 2, 2);
    QTest::newRow("window background") << 0x80000005u << QColor(3, 3, 3);
    QTest::newRow("button text") << 0x80000012u << QColor(4, 4, 4);
    QTest::newRow("highlight") << 0x8000000Du << QColor(5, 5, 5);
}

// System colours are taken from the palette by their index, never read as RGB.
void TestJLabel::colourValues() {
    QFETCH(uint, value);
    QFETCH(QColor, expected);
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(1, 1, 1));
    palette.setColor(QPalette::WindowText, QColor(2, 2, 2));
    palette.setColor(QPalette::Base, QColor(3, 3, 3));
    palette.setColor(QPalette::ButtonText, QColor(4, 4, 4));
    palette.setColor(QPalette::Highlight, QColor(5, 5, 5));
    palette.setColor(QPalette::Window, QColor(6, 6, 6));
    QCOMPARE(toQColor(value, palette), expected);
}

void TestJLabel::hoverOffLeavesPointerAndLookAlone_data() {
    QTest::addColumn<bool>("configured");
    QTest::newRow("label made without settings") << false;
    QTest::newRow("colours set, hover switched off") << true;
}

void TestJLabel::hoverOffLeavesPointerAndLookAlone() {
    QFETCH(bool, configured);
    LabelWindow w(false);
    if (configured) {
        w.label->setOnMoveBColor(kYellow);
        w.label->setOffMoveBColor(kPaleCyan);
        w.label->setOnMoveFColor(clBlue);
        w.label->setOffMoveFColor(clGray);
        w.label->setOnStyles(kHoverStyles);
    }
    QVERIFY(showActive(w.form));
    QSignalSpy clicks(w.label, &TJLabel::clicked);

    w.moveAway();
    w.moveTo(w.centre());
    w.moveTo(w.centre() + QPoint(1, 0));
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kFirstLook);

    // Resting on the label brings up its hint.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QCOMPARE(QToolTip::text(), kHint);

    w.press(w.centre());
    w.release(w.centre());
    QCOMPARE(clicks.count(), 1);
    w.moveAway();
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kFirstLook);
}

// A bold label in a text colour of its own: the hover replaces both, and the departure sets
// the Off colours with no style at all rather than bringing back what the label had.
void TestJLabel::arrivalShowsHoverLookAndDepartureTheOffLook() {
    LabelWindow w;
    QVERIFY(showActive(w.form));
    w.moveAway();
    QCOMPARE(lookOf(*w.label), kFirstLook);

    w.moveTo(w.centre());
    QVERIFY(w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kHoverLook);

    // Movements about the label change nothing.
    LookChangeCounter counter;
    w.label->installEventFilter(&counter);
    for (const QPoint& p : {QPoint(0, 0), QPoint(10, 5), QPoint(79, 15), QPoint(40, 8)})
        w.moveTo(p);
    QCOMPARE(counter.changes, 0);
    QVERIFY(w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kHoverLook);

    w.moveAway();
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kOffLook);

    // The second hover starts from the Off look and ends in it again.
    w.moveTo(w.centre());
    QCOMPARE(lookOf(*w.label), kHoverLook);
    w.moveAway();
    QCOMPARE(lookOf(*w.label), kOffLook);
}

void TestJLabel::boundaryOfTheLabel_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("stillHovered");
    // The label is 80 x 16.
    QTest::newRow("x = width") << QPoint(80, 8) << true;
    QTest::newRow("y = height") << QPoint(40, 16) << true;
    QTest::newRow("corner width, height") << QPoint(80, 16) << true;
    QTest::newRow("x = 0, y = 0") << QPoint(0, 0) << true;
    QTest::newRow("x = width + 1") << QPoint(81, 8) << false;
    QTest::newRow("y = height + 1") << QPoint(40, 17) << false;
    QTest::newRow("x = -1") << QPoint(-1, 8) << false;
    QTest::newRow("y = -1") << QPoint(40, -1) << false;
    QTest::newRow("far outside the window") << QPoint(400, 300) << false;
}

void TestJLabel::boundaryOfTheLabel() {
    QFETCH(QPoint, point);
    QFETCH(bool, stillHovered);
    LabelWindow w;
    QVERIFY(showActive(w.form));
    w.moveAway();
    w.moveTo(w.centre());
    QCOMPARE(lookOf(*w.label), kHoverLook);

    if (w.form.rect().contains(w.inWindow(point))) {
        w.moveTo(point);
    } else {
        // Beyond the window only the grab brings the movement to the label.
        QMouseEvent move(QEvent::MouseMove, QPointF(point), w.label->mapToGlobal(QPointF(point)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.label, &move);
    }
    QCOMPARE(w.holdsGrab(), stillHovered);
    QCOMPARE(lookOf(*w.label), stillHovered ? kHoverLook : kOffLook);
}

void TestJLabel::inactiveWindowTakesGrabButKeepsLook() {
    LabelWindow w;
    QWidget other;
    other.setGeometry(300, 10, 100, 100);
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QVERIFY(showActive(other));
    QVERIFY(!w.form.isActiveWindow());

    w.moveAway();
    w.moveTo(w.centre());
    QVERIFY(w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kFirstLook);
    w.moveTo(QPoint(10, 3));
    QCOMPARE(lookOf(*w.label), kFirstLook);

    w.moveAway();
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kOffLook);
}

void TestJLabel::settersShowFromTheNextArrivalOrDeparture() {
    LabelWindow w;
    QVERIFY(showActive(w.form));
    w.moveAway();
    w.moveTo(w.centre());
    QCOMPARE(lookOf(*w.label), kHoverLook);

    LookChangeCounter counter;
    w.label->installEventFilter(&counter);
    w.label->setOnMoveFColor(0x000000FFu); // red
    w.label->setOnMoveBColor(clWindowText);
    w.label->setOnStyles(fsStrikeOut);
    QCOMPARE(counter.changes, 0);
    QCOMPARE(lookOf(*w.label), kHoverLook);
    w.moveTo(w.centre() + QPoint(3, 1));
    QCOMPARE(lookOf(*w.label), kHoverLook);

    w.label->setOffMoveFColor(0x0000FF00u); // green
    w.moveAway();
    QCOMPARE(lookOf(*w.label), QStringLiteral("background #c8ffff, text #00ff00, styles 0"));

    w.label->setOnMoveBColor(kYellow);
    w.moveTo(w.centre());
    QCOMPARE(lookOf(*w.label), QStringLiteral("background #ffff00, text #ff0000, styles 8"));
}

void TestJLabel::clickKeepsHoverLookUntilCrossedAgain() {
    LabelWindow w;
    QVERIFY(showActive(w.form));
    bool grabbedWhenClicked = true;
    QSignalSpy clicks(w.label, &TJLabel::clicked);
    QObject::connect(w.label, &TJLabel::clicked, w.label,
                     [&] { grabbedWhenClicked = QWidget::mouseGrabber() != nullptr; });

    w.moveAway();
    w.moveTo(w.centre());
    w.press(w.centre());
    w.release(w.centre());
    QCOMPARE(clicks.count(), 1);
    // A click handler that opens a dialog or another program finds the pointer free.
    QVERIFY(!grabbedWhenClicked);
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kHoverLook);

    // Without the grab the label is not told that the pointer went away.
    w.moveAway();
    QCOMPARE(lookOf(*w.label), kHoverLook);

    w.moveTo(w.centre());
    QVERIFY(w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kHoverLook);
    w.moveAway();
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kOffLook);
    QCOMPARE(clicks.count(), 1);
}

void TestJLabel::clickNeedsReleaseOnTheLabel_data() {
    QTest::addColumn<QPoint>("releasePoint");
    QTest::addColumn<int>("expectedClicks");
    QTest::newRow("centre") << QPoint(40, 8) << 1;
    QTest::newRow("last pixel") << QPoint(79, 15) << 1;
    QTest::newRow("x = width") << QPoint(80, 8) << 0;
    QTest::newRow("y = height") << QPoint(40, 16) << 0;
    QTest::newRow("x = -1") << QPoint(-1, 8) << 0;
}

void TestJLabel::clickNeedsReleaseOnTheLabel() {
    QFETCH(QPoint, releasePoint);
    QFETCH(int, expectedClicks);
    LabelWindow w;
    QVERIFY(showActive(w.form));
    QSignalSpy clicks(w.label, &TJLabel::clicked);
    w.moveAway();
    w.moveTo(w.centre());
    w.press(w.centre());
    w.release(releasePoint);
    QCOMPARE(clicks.count(), expectedClicks);
    QVERIFY(!w.holdsGrab());
}

void TestJLabel::doubleClickClicksOnce() {
    LabelWindow w;
    QVERIFY(showActive(w.form));
    QSignalSpy clicks(w.label, &TJLabel::clicked);
    w.moveAway();
    w.moveTo(w.centre());
    QTest::mouseDClick(w.form.windowHandle(), Qt::LeftButton, {}, w.inWindow(w.centre()));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!w.holdsGrab());
}

// Nothing in the window switches the hover off while it runs, but if something did, the
// label must not keep the pointer from the rest of the window.
void TestJLabel::switchingHoverOffFreesThePointer() {
    LabelWindow w;
    QVERIFY(showActive(w.form));
    w.moveAway();
    w.moveTo(w.centre());
    QVERIFY(w.holdsGrab());
    w.label->setOnEnabled(false);
    QVERIFY(!w.holdsGrab());
    QCOMPARE(lookOf(*w.label), kHoverLook);
    w.moveAway();
    QCOMPARE(lookOf(*w.label), kHoverLook);
}

QTEST_MAIN(TestJLabel)
#include "tst_jlabel.moc"
