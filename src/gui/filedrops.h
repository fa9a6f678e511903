// Drops from a file manager: local files dropped on the file list act as a confirmed file
// selection; a folder dropped on the target field becomes its text. Folders and addresses
// that are not local files are skipped; a drop with nothing usable is refused.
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
    using FilesDropped = std::function<void(const QStringList& files)>;

    // Watches both widgets; `onFiles` gets the dropped files in their order. Owned by `parent`.
    FileDrops(QAbstractScrollArea* fileList, QLineEdit* folderField, FilesDropped onFiles,
              QObject* parent);

    // The local files among the dropped addresses, folders left out.
    static QStringList localFiles(const QMimeData* data);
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
