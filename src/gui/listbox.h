// The window's two list boxes: each shows one column of the copy run's file list, one line
// of fixed height per entry. The run changes the file list itself (core/filelist.h), never
// the list boxes; they follow its changes as a view of it.
#pragma once

#include "core/filelist.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <functional>
#include <vector>

// One column of the copy run's file list as a Qt model: the sources, or their status words.
// The two list boxes of the window show the two columns of one list, so a status can never
// stand beside another file's name.
class ListItems : public QAbstractListModel, private copyrun::FileListView {
    Q_OBJECT

public:
    enum class Column { Sources, Statuses };

    // How far the copy of an entry has come, 0 to 1 (a double); empty for every other entry.
    static constexpr int ProgressRole = Qt::UserRole + 1;

    // A column of `files`, which must outlive this model.
    ListItems(copyrun::FileList* files, Column column, QObject* parent = nullptr);
    ~ListItems() override;

    copyrun::FileList* files() const { return files_; }
    // The target folder as the field names it, for the tooltips of a dropped folder's files.
    void setTargetFolder(std::function<QString()> folder) { targetFolder_ = std::move(folder); }
    Column column() const { return column_; }

    int count() const { return static_cast<int>(files_->size()); }
    QString at(int index) const;
    QStringList toStringList() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After a removal sweep: where the entry that was at `oldRow` now stands (-1 if removed).
    void rowsCompacted(const std::vector<int>& newRowOf);

private:
    void entriesAboutToChange() override;
    void entriesReplaced() override;
    void entryChanged(std::size_t index) override;
    void entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) override;
    void entriesAboutToBeAdded(std::size_t first, std::size_t count) override;
    void entriesAdded(std::size_t first, std::size_t count) override;
    QString toolTipOf(int row) const;
    static QString fileNameText(const copyrun::Entry& entry);

    copyrun::FileList* files_;
    Column column_;
    std::function<QString()> targetFolder_;
};

class TListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit TListBox(QWidget* parent = nullptr);

    // Null until showColumn.
    ListItems* Items() const { return items_; }
    // Shows a column of `files`, which must outlive the list box.
    void showColumn(copyrun::FileList* files, ListItems::Column column);

    int ItemHeight() const { return itemHeight_; }

    void setItemHeight(int height);

    // Whether the entry at `row` shows whole; the run's follow policy (core/mainform.h) asks.
    bool rowInView(int row) const;
    // Scrolls the entry being copied into view, at the top.
    void scrollToRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void useItems(ListItems* items);
    void rememberPlace();
    void keepPlace(const std::vector<int>& newRowOf);
    void refreshShownToolTip(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    ListItems* items_;
    int itemHeight_ = 13;
    // Where the list stood before its entries were reset.
    int rowBeforeReset_ = -1;
    bool selectedBeforeReset_ = false;
    int scrollBeforeReset_ = 0;
    bool movedByKey_ = false;      // a key press is being handled
    bool tipAtKeyRelease_ = false; // a key made another entry current: show its tooltip
};
