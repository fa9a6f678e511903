// A list box of texts: the view shows one line of fixed height per entry, and its entries
// (Items) keep the list-box operations the copy run works with.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <vector>

class ListItems : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return static_cast<int>(entries_.size()); }
    const QString& at(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    QStringList toStringList() const;

    void replace(int index, const QString& text);
    void clear();
    void assign(const QStringList& texts);

    // Removes every entry whose flag is set and keeps the others in their order, in one
    // sweep: a pass over 100,000 files must not pay for each removal with a shift of the rest.
    void removeFlagged(const std::vector<bool>& flags);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // After removeFlagged: where the entry that was at `oldRow` now stands (-1 if removed).
    void rowsCompacted(const std::vector<int>& newRowOf);

private:
    std::vector<QString> entries_;
};

class TListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit TListBox(QWidget* parent = nullptr);

    ListItems* Items() const { return items_; }

    int ItemHeight() const { return itemHeight_; }

    // Paints the row at once if it is in view. A file copy blocks the event loop, so a
    // status shown just before it would otherwise not reach the screen until it is done.
    void showRowNow(int row);
    void setItemHeight(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void rememberPlace();
    void keepPlace(const std::vector<int>& newRowOf);

    ListItems* items_;
    int itemHeight_ = 13;
    // Where the list stood before its entries were reset.
    int rowBeforeReset_ = -1;
    bool selectedBeforeReset_ = false;
    int scrollBeforeReset_ = 0;
};
