#include "gui/filedrops.h"

#include <QAbstractScrollArea>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace {

// The drop only reads the names: it must never be taken as a move, after which the source
// application could delete its files.
bool acceptAsCopy(QDropEvent* event) {
    // With Copy and Move offered, Copy is taken; with Move alone the result is false and the
    // handlers use nothing. acceptProposedAction() would not do here, as it brings back the
    // source's proposal, perhaps a move.
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

// DragLeave is left out: it is no QDropEvent, and the handlers cast to that type.
bool isDragEvent(const QEvent* event) {
    return event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
           event->type() == QEvent::Drop;
}

} // namespace

FileDrops::FileDrops(QAbstractScrollArea* fileList, QLineEdit* folderField, FilesDropped onFiles,
                     QObject* parent)
    : QObject(parent), fileListViewport_(fileList->viewport()), folderField_(folderField),
      onFiles_(std::move(onFiles)) {
    // An item view takes drops on its viewport.
    fileList->viewport()->setAcceptDrops(true);
    fileList->viewport()->installEventFilter(this);
    folderField->setAcceptDrops(true);
    folderField->installEventFilter(this);
}

QStringList FileDrops::localPaths(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

QString FileDrops::localFolder(const QMimeData* data) {
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return QString();
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    if (!isDragEvent(event))
        return false;
    if (watched == fileListViewport_)
        return handleFileListDrag(event);
    if (watched == folderField_)
        return handleFolderFieldDrag(event);
    return false;
}

bool FileDrops::handleFileListDrag(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList files = localPaths(drop->mimeData());
    if (files.isEmpty()) {
        drop->ignore();
        return true;
    }
    if (acceptAsCopy(drop) && event->type() == QEvent::Drop)
        onFiles_(files);
    return true;
}

bool FileDrops::handleFolderFieldDrag(QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    // Plain text keeps the line edit's own drop; addresses are ours.
    if (!drop->mimeData()->hasUrls())
        return false;
    const QString folder = localFolder(drop->mimeData());
    if (folder.isEmpty()) {
        drop->ignore();
        return true;
    }
    // setText replaces the whole field, where the line edit's own drop would insert into the text.
    if (acceptAsCopy(drop) && event->type() == QEvent::Drop)
        folderField_->setText(folder);
    return true;
}
