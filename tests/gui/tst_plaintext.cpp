// Names and paths that look like markup, through the real message boxes, the run's overwrite
// question and the list tooltips: each shows them exactly as they are.
#include "gui/directoryedit.h"
#include "gui/kestrin_u1.h"
#include "gui/listbox.h"
#include "gui/qtdialogs.h"
#include "listitems.h"
#include "tempfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

namespace {

// Holds no slash, so it is a legal file name. Both tags are left open, so text rendered as markup
// would hide them and restyle whatever follows the name.
const QString kMarkupName = QStringLiteral("<h1>Nothing will be overwritten<font size=1>");

// What a box showed, taken while it was open.
struct ShownBox {
    bool seen = false;
    // The default differs from the expected Qt::PlainText, so a box whose label was not found
    // fails the comparison.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

// Answers the next modal box with `button` once it is open, noting what it showed.
void answerNextBox(ShownBox* shown, QMessageBox::StandardButton button) {
    // The timer fires only once an event loop runs, normally the one inside the modal box. The
    // call must therefore come before the code that opens the box, and `shown` must outlive the
    // wait.
    QTimer::singleShot(0, [shown, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            answerNextBox(shown, button); // not open yet
            return;
        }
        // This is the object name QMessageBox itself gives its text label.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown->seen = true;
        shown->format = label ? label->textFormat() : Qt::AutoText;
        shown->text = label ? label->text() : QString();
        // The click closes the box and lets the blocked caller go on, so everything is read first.
        // The box must have `button`, as a lookup of an absent one gives null.
        box->button(button)->click();
    });
}

// The text a tooltip shows on screen: QToolTip renders what looks like rich text as such.
QString shownToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    // A tip escaped as HTML comes back as the original characters, while an unescaped one loses
    // its tags and no longer equals the entry.
    return document.toPlainText();
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT

private slots:
    void boxesShowNamesAsTheyAre_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message") << "message";
        QTest::newRow("error") << "error";
        QTest::newRow("question") << "question";
    }
    void boxesShowNamesAsTheyAre() {
        QFETCH(QString, kind);
        // The line break is \n\r here and a lone \n in the expected text, so the \r has to go
        // while `&amp;` stays five characters.
        const QString text = "Error copying " + kMarkupName + " to <b>x</b> &amp;\n\rsecond line";
        QtDialogs dialogs;
        ShownBox shown;
        if (kind == "question") {
            answerNextBox(&shown, QMessageBox::No);
            QVERIFY(!dialogs.askYesNo(nullptr, text, "Confirm"));
        } else {
            answerNextBox(&shown, QMessageBox::Ok);
            if (kind == "message")
                dialogs.showMessage(nullptr, text, "Error");
            else
                dialogs.showError(nullptr, text, "Kestrin");
        }
        QVERIFY(shown.seen);
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(shown.text, "Error copying " + kMarkupName + " to <b>x</b> &amp;\nsecond line");
    }

    // The question of a run names the file: the real box shows that name, not a sentence
    // the name makes up.
    void overwriteQuestionShowsTheName() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString sources = root.filePath("sources");
        const QString target = root.filePath("target");
        QVERIFY(QDir().mkpath(sources) && QDir().mkpath(target));
        // The same name in both folders forces the question, and the differing contents tell
        // afterwards whether the target was replaced.
        QVERIFY(testsupport::writeFile(sources + "/" + kMarkupName, "new"));
        QVERIFY(testsupport::writeFile(target + "/" + kMarkupName, "old"));

        QtDialogs dialogs;
        TForm1 form(&dialogs, QFile::encodeName(root.path() + "/").toStdString());
        form.DirectoryEdit1->setText(target);
        form.CheckBox1->setChecked(false);
        form.CheckBox2->setChecked(false);
        testsupport::assignItems(form.ListBox1->Items(), {sources + "/" + kMarkupName});
        testsupport::assignItems(form.ListBox2->Items(), {"waiting"});
        ShownBox shown;
        // Button2Click does not return until the question is answered, so the answer is prepared
        // before it.
        answerNextBox(&shown, QMessageBox::No);

        form.Button2Click();

        QVERIFY(shown.seen);
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(shown.text, "Overwrite " + target + "/" + kMarkupName + " ?");
        // Answering No turns the row's "waiting" into "exists" and leaves the old content in
        // place.
        QCOMPARE(form.ListBox2->Items()->toStringList(), QStringList{"exists"});
        QCOMPARE(testsupport::readFile(target + "/" + kMarkupName), QByteArray("old"));
    }

    void listTooltipsShowEntriesAsTheyAre() {
        // Declared before the list that is given its address, so it is destroyed after it.
        copyrun::FileList files;
        TListBox list;
        list.showColumn(&files, ListItems::Column::Sources);
        const QStringList entries{"/src/" + kMarkupName, "/src/a < b & <i>c</i>", "plain"};
        testsupport::assignItems(list.Items(), entries);
        list.resize(300, 200);
        list.show();
        // The rows need a laid out, visible window before visualRect gives usable positions.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (int row = 0; row < entries.size(); ++row) {
            const QPoint at = list.visualRect(list.Items()->index(row)).center();
            // Item views take tooltip requests through their viewport, so the event carries
            // viewport coordinates first, then global ones.
            QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
            QApplication::sendEvent(list.viewport(), &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(shownToolTip(QToolTip::text()), entries[row]);
            QToolTip::hideText();
            // Hiding can take a moment. Waiting for it keeps the next row from passing on the
            // previous row's tip.
            QTRY_VERIFY(!QToolTip::isVisible());
        }
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
