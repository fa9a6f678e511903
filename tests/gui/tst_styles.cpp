// Every text of the window shows whole in the desktop styles it meets (Fusion, Adwaita and
// its dark variant), at the scale the suite runs it in: ctest runs this at 100 % and, with
// QT_SCALE_FACTOR=2, at 200 %. Where a style needs more room than the layout's place, the
// control has grown, and stays inside the window.
#include "gui/kestrin_u1.h"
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

private slots:
    void textsShowWhole_data() {
        QTest::addColumn<QString>("style");
        for (const char* style : {"Fusion", "Adwaita", "Adwaita-Dark"})
            QTest::newRow(style) << QString::fromLatin1(style);
    }
    void textsShowWhole() {
        QFETCH(QString, style);
        if (!QStyleFactory::keys().contains(style, Qt::CaseInsensitive))
            QSKIP("style not installed (scripts/setup.sh --tests installs adwaita-qt6)");
        QApplication::setStyle(QStyleFactory::create(style));
        QTemporaryDir root;
        QVERIFY(root.isValid());
        ScriptedDialogs dialogs;
        TForm1 form(&dialogs, QFile::encodeName(root.path() + "/").toStdString());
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
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
