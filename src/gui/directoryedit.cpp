#include "gui/directoryedit.h"

#include "gui/dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

TDirectoryEdit::TDirectoryEdit(QWidget* parent) : QLineEdit(parent) {
    QAction* browseAction =
        addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browseAction->setObjectName(QStringLiteral("browseButton"));
    browseAction->setToolTip(tr("Browse for a folder (Alt+Down)"));
    connect(browseAction, &QAction::triggered, this, &TDirectoryEdit::browse);
}

QString TDirectoryEdit::dialogStartFolder() const {
    QString start = text();
    if (start.isEmpty())
        start = initialDir_;
    if (start.isEmpty() || !QFileInfo(start).isDir())
        return QDir::rootPath();
    return start;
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
