// Drops from a file manager: local files and folders dropped on the file list are added to
// it; a folder dropped on the target field becomes its text. Addresses that are not local
// files are skipped; a drop with nothing usable is refused.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractScrollArea;
class QDropEvent;
class QLineEdit;
class QMimeData;

class FileDrops : public QObject {
public:
    using FilesDropped = std::function<void(const QStringList& paths)>;

    // Watches both widgets; `onFiles` gets the dropped files and folders in their order.
    // Owned by `parent`.
    FileDrops(QAbstractScrollArea* fileList, QLineEdit* folderField, FilesDropped onFiles,
              QObject* parent);

    // The local files and folders among the dropped addresses.
    static QStringList localPaths(const QMimeData* data);
    // The first local folder among the dropped addresses, or an empty text.
    static QString localFolder(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleFileListDrag(QEvent* event);
    bool handleFolderFieldDrag(QEvent* event);

    QObject* fileListViewport_;
    QLineEdit* folderField_;
    FilesDropped onFiles_;
};
