/*
 * Builds a message box, with an optional reason below its main text, and returns it unshown: the
 * caller owns it and decides when to show it.
 */
#include "gui/resultbox.h"

#include "gui/qtdialogs.h"

#include <QLabel>
#include <QMessageBox>

std::unique_ptr<QMessageBox> makeResultBox(const QString& text, const QString& caption,
                                           const QString& reason) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, caption,
                                             QtDialogs::displayText(text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    if (!reason.isEmpty()) {
        // This call creates the detail's label, so the lookup below has to come after it.
        box->setInformativeText(reason);
        // The detail's label follows the box's text format only in some Qt versions.
        if (auto* detail = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            detail->setTextFormat(Qt::PlainText);
    }
    return box;
}
