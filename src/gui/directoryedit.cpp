#include "gui/directoryedit.h"

#include "gui/dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* browseAction =
        addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browseAction->setObjectName(QStringLiteral("browseButton"));
    browseAction->setToolTip(tr("Browse for a folder (Alt+Down)"));
    connect(browseAction, &QAction::triggered, this, &TDirectoryEdit::browse);
    // The button shows only its icon; a screen reader needs its name.
    browseAction->setText(tr("Browse for a folder"));
    for (QToolButton* button : findChildren<QToolButton*>())
        if (button->defaultAction() == browseAction)
            button->setAccessibleName(browseAction->text());
}

// The field's folder; where it does not exist (yet, or no longer), the nearest folder above
// it that does, so that a mistyped last part still starts the dialog near the right place.
QString TDirectoryEdit::dialogStartFolder() const {
    QString start = text();
    if (start.isEmpty())
        start = initialDir_;
    if (start.isEmpty() || QDir::isRelativePath(start))
        return QDir::rootPath();
    if (QFileInfo(start).isDir())
        return start;
    QFileInfo folder(QDir::cleanPath(start));
    while (!folder.isDir() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    return folder.isDir() ? folder.absoluteFilePath() : QDir::rootPath();
}

void TDirectoryEdit::browse() {
    if (!dialogs_)
        return;
    QString folder;
    if (dialogs_->selectFolder(this, dialogStartFolder(), &folder)) {
        setText(folder);
        initialDir_ = folder;
    }
    setFocus(Qt::OtherFocusReason);
}

void TDirectoryEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        browse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
