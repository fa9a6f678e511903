#include "gui/directoryedit.h"

#include "core/mainform.h"
#include "gui/dialogs.h"
#include "gui/resources.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// The program's own picture: the style's folder icon would make Qt search the whole icon theme
// on every start, thousands of failing file look-ups before the window could first paint.
QIcon folderIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(kestrinPicture("folder", size));
    return icon;
}

} // namespace

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* browseAction = addAction(folderIcon(), QLineEdit::TrailingPosition);
    browseAction->setObjectName(QStringLiteral("browseButton"));
    browseAction->setToolTip(tr("Browse for a folder (Alt+Down)"));
    connect(browseAction, &QAction::triggered, this, &TDirectoryEdit::browse);
    // The button shows only its icon; a screen reader needs its name.
    browseAction->setText(tr("Browse for a folder"));
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->defaultAction() == browseAction)
            button->setAccessibleName(browseAction->text());
}

// The rule is the form's (mainform::folderDialogStart). The dialog needs no exact bytes: the
// texts go as UTF-8.
QString TDirectoryEdit::dialogStartFolder() const {
    const auto isFolder = [](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).isDir();
    };
    return QString::fromStdString(mainform::folderDialogStart(
        text().toStdString(), initialDir_.toStdString(), isFolder, QDir::rootPath().toStdString()));
}

void TDirectoryEdit::browse() {
    if (!dialogs_)
        return;
    QString folder;
    if (dialogs_->selectFolder(this, dialogStartFolder(), &folder)) {
        setText(folder);
        // Kept apart from the text: if the user later empties the field, the next dialog can still
        // start here.
        initialDir_ = folder;
    }
    setFocus(Qt::OtherFocusReason);
}

void TDirectoryEdit::keyPressEvent(QKeyEvent* event) {
    // A bit test, so Alt held with other modifiers counts too.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        browse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
