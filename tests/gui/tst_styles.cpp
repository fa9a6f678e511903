// Every text of the window shows whole in the desktop styles it meets (Fusion, Adwaita and
// its dark variant), at the scale the suite runs it in, and the window fits the screen: ctest
// runs this on Qt's offscreen screen (800 x 600) and in X servers of 1280 x 800 and
// 1920 x 1080 pixels, each at 100 % and, with QT_SCALE_FACTOR=2, at 200 %. Where a style
// needs more room than the layout's place, the control has grown, and stays inside the window.
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "listitems.h"
#include "scripteddialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

class TestStyles : public QObject {
    Q_OBJECT

    QTemporaryDir root_; // the program's folder
    ScriptedDialogs dialogs_;

    static bool useStyle(const QString& style) {
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            return false;
        QApplication::setStyle(QStyleFactory::create(style));
        return true;
    }

private slots:
    void textsShowWhole_data() {
        QTest::addColumn<QString>("style");
        for (const char* style : {"Fusion", "Adwaita", "Adwaita-Dark"})
            QTest::newRow(style) << QString::fromLatin1(style);
    }
    void textsShowWhole() {
        QFETCH(QString, style);
        if (!useStyle(style))
            QSKIP("style not installed (scripts/setup.sh --tests installs adwaita-qt6)");
        QVERIFY(root_.isValid());
        TForm1 form(&dialogs_, QFile::encodeName(root_.path() + "/").toStdString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        for (QAbstractButton* button : textButtonsOf(&form)) {
            QVERIFY2(inkWidth(button->fontMetrics(), button->text()) <= textRoomOf(button).width(),
                     qPrintable(button->objectName() + " cuts its text"));
            QVERIFY2(form.rect().contains(button->geometry()),
                     qPrintable(button->objectName() + " reaches out of the window"));
        }
        for (QLabel* label : form.findChildren<QLabel*>()) {
            if (!label->isVisible())
                continue;
            QVERIFY2(inkWidth(label->fontMetrics(), label->text()) + 2 * label->margin() <=
                         label->contentsRect().width(),
                     qPrintable(label->objectName() + " cuts its text"));
            QVERIFY2(form.rect().contains(label->geometry()),
                     qPrintable(label->objectName() + " reaches out of the window"));
        }
        // However large the window is against the screen, its title bar starts on the screen.
        const QRect free = form.screen()->availableGeometry();
        QVERIFY(form.frameGeometry().top() >= free.top());
        QVERIFY(form.frameGeometry().left() >= free.left());
    }

    // The status words are read beside the file names, in a list that seldom has the focus:
    // they are drawn in the style's text colour, not in the grey some styles (Adwaita) give
    // the text of an unfocused list. Measured as the ink farthest from the background.
    void statusWordsUseTheTextColour_data() { textsShowWhole_data(); }
    void statusWordsUseTheTextColour() {
        QFETCH(QString, style);
        if (!useStyle(style))
            QSKIP("style not installed (scripts/setup.sh --tests installs adwaita-qt6)");
        QVERIFY(root_.isValid());
        TForm1 form(&dialogs_, QFile::encodeName(root_.path() + "/").toStdString());
        testsupport::assignItems(form.ListBox1->Items(), {"/a/one", "/a/two"});
        testsupport::assignItems(form.ListBox2->Items(), {"error", "exists"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.ListBox2->hasFocus());

        const QPalette palette = form.ListBox2->palette();
        const QColor text = palette.color(QPalette::Active, QPalette::Text);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        const auto distance = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                   qAbs(a.blue() - b.blue());
        };
        const QImage shown = form.ListBox2->viewport()->grab().toImage();
        if (!qEnvironmentVariableIsEmpty("KESTRIN_STYLE_PICTURES"))
            form.grab().save(qEnvironmentVariable("KESTRIN_STYLE_PICTURES") + "/" + style + ".png");
        for (int row = 0; row < 2; ++row) {
            const QRect rect = form.ListBox2->visualRect(form.ListBox2->Items()->index(row));
            const qreal scale = shown.devicePixelRatio();
            int farthest = 0;
            for (int y = int(rect.top() * scale); y < int((rect.bottom() + 1) * scale); ++y)
                for (int x = int(rect.left() * scale); x < int((rect.right() + 1) * scale); ++x)
                    farthest = qMax(farthest, distance(shown.pixelColor(x, y), base));
            QVERIFY2(farthest * 10 >= distance(text, base) * 8,
                     qPrintable(QStringLiteral("row %1: ink %2 from the background, text %3")
                                    .arg(row)
                                    .arg(farthest)
                                    .arg(distance(text, base))));
        }
    }

    // The fixed-size window fits the screen's free area at the desktop's scale. Where the
    // scaled layout would be larger than the screen, it is scaled down to the largest factor
    // that fits, never below the layout's own pixels (textsShowWhole checks its texts).
    void windowFitsTheScreen() {
        QVERIFY(root_.isValid());
        TForm1 form(&dialogs_, QFile::encodeName(root_.path() + "/").toStdString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QScreen* screen = form.screen();
        const QRect free = screen->availableGeometry();
        const qreal scale = screen->devicePixelRatio();
        const QSize layout(337, 478); // the layout's size, kestrin_u1.ui
        qInfo() << "screen" << screen->geometry() << "free" << free << "scale" << scale
                << "layout factor" << form.layoutScale() << "window" << form.frameGeometry();

        QVERIFY2(free.contains(form.frameGeometry()), "the window reaches off the screen");
        // Never below 100 %: the layout's pixels stay at least the screen's pixels.
        QVERIFY(form.layoutScale() * scale >= 1.0);
        QVERIFY(form.width() * scale >= layout.width() - 1);
        QVERIFY(form.height() * scale >= layout.height() - 1);
        // The largest factor that fits: scaled only where the layout at the desktop's scale
        // is too tall for the free area, and then it takes most of its height.
        if (layout.height() + 50 <= free.height()) {
            QCOMPARE(form.layoutScale(), 1.0);
        } else if (form.layoutScale() * scale > 1.0) {
            QVERIFY(form.layoutScale() < 1.0);
            QVERIFY(form.frameGeometry().height() >= free.height() * 9 / 10);
        }
        if (!qEnvironmentVariableIsEmpty("KESTRIN_SCREENFIT_PICTURE"))
            screen->grabWindow(0).save(qEnvironmentVariable("KESTRIN_SCREENFIT_PICTURE"));
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
