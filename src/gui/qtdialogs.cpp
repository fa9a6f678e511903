#include "gui/qtdialogs.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QUrl>

namespace {

// The texts hold names and paths, which may look like markup ("<h1>..."): a box guessing
// rich text would draw them as formatted text, or say something else than the name.
int showAsPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& caption) {
    QMessageBox box(icon, caption, QtDialogs::displayText(text), QMessageBox::Ok, parent);
    showAsPlainText(box);
}

// What the user confirmed in the dialog; empty when it was cancelled.
QStringList chosenPaths(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

} // namespace

// Replaces only LF followed by CR: "a\n\rb" becomes "a\nb", while a lone CR stays.
QString QtDialogs::displayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return shown;
}

void QtDialogs::showMessage(QWidget* parent, const QString& text, const QString& caption) {
    showBox(parent, QMessageBox::NoIcon, text, caption);
}

void QtDialogs::showError(QWidget* parent, const QString& text, const QString& caption) {
    showBox(parent, QMessageBox::Critical, text, caption);
}

bool QtDialogs::askYesNo(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape or closing the window counts as No, the one button with that role, so the default Yes
    // needs a real confirmation.
    return showAsPlainText(box) == QMessageBox::Yes;
}

bool QtDialogs::askYesNoWithCheck(QWidget* parent, const QString& text, const QString& detail,
                                  const QString& caption, const QString& checkText, bool* checked) {
    QMessageBox box(QMessageBox::NoIcon, caption, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // The detail's label follows the box's text format only in some Qt versions.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            // One line, so that the two files stand side by side as they are compared.
            label->setWordWrap(false);
        }
    }
    box.setDefaultButton(QMessageBox::Yes);
    auto* check = new QCheckBox(checkText, &box); // the box owns it
    box.setCheckBox(check);
    const bool yes = showAsPlainText(box) == QMessageBox::Yes;
    *checked = check->isChecked();
    return yes;
}

bool QtDialogs::selectFiles(QWidget* parent, const FileSelectionRequest& request,
                            QStringList* files) {
    QFileDialog dialog(parent, request.title, request.initialDir);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // On cancel *files keeps its old value.
    const QStringList chosen = chosenPaths(dialog);
    if (chosen.isEmpty())
        return false;
    *files = chosen;
    return true;
}

bool QtDialogs::selectFolder(QWidget* parent, const QString& startDir, QString* folder) {
    QFileDialog dialog(parent, QString(), startDir);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Directory mode gives a single folder, so first() is the whole choice; it needs the empty
    // check before it.
    const QStringList chosen = chosenPaths(dialog);
    if (chosen.isEmpty())
        return false;
    *folder = chosen.first();
    return true;
}

void QtDialogs::openAddress(const QString& address) {
    QDesktopServices::openUrl(QUrl(address));
}
