// A list box of texts: the view shows one line of fixed height per entry, and its entries
// (Items) keep the list-box operations the copy run works with.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QStringList>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ListItems : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // How far the copy of an entry has come, 0 to 1 (a double); empty for every other entry.
    static constexpr int ProgressRole = Qt::UserRole + 1;

    int count() const { return static_cast<int>(entries_.size()); }
    const QString& at(int index) const { return entries_[static_cast<std::size_t>(index)]; }
    QStringList toStringList() const;

    // Replacing an entry's text also drops its note and its progress.
    void replace(int index, const QString& text);
    // A note on the entry, shown as its tooltip instead of its text (why its copy failed).
    void setNote(int index, const QString& note);
    // The entry whose file is being copied: a bar behind its text, the bytes in its tooltip.
    // One entry at a time; `total` 0 when unknown.
    void setProgress(int index, std::int64_t copied, std::int64_t total);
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
    QString progressText() const;

    std::vector<QString> entries_;
    std::unordered_map<int, QString> notes_; // few: only entries whose copy failed
    int progressRow_ = -1;
    std::int64_t copied_ = 0;
    std::int64_t total_ = 0;
};

class TListBox : public QListView {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

public:
    explicit TListBox(QWidget* parent = nullptr);

    ListItems* Items() const { return items_; }

    int ItemHeight() const { return itemHeight_; }

    void setItemHeight(int height);

    // Keeps the entry being copied in view while the user follows it along: once the user
    // scrolls it out of view, the list stays where the user put it until the entry being
    // copied is in view again. Called as the copy turns to `row` and while it copies; looks
    // at most every kFollowIntervalMs, so that a run over many small files does not scroll
    // and repaint for each of them.
    void followCopy(int row);
    // A new run: the list follows from its first entry on, if that entry is in view.
    void startFollowing();
    static constexpr int kFollowIntervalMs = 50;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void rememberPlace();
    void keepPlace(const std::vector<int>& newRowOf);
    bool rowInView(int row) const;
    void refreshShownToolTip(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    ListItems* items_;
    int itemHeight_ = 13;
    // Where the list stood before its entries were reset.
    int rowBeforeReset_ = -1;
    bool selectedBeforeReset_ = false;
    int scrollBeforeReset_ = 0;
    int followed_ = -1; // the entry being copied when the list last looked
    bool following_ = true;
    QElapsedTimer sinceFollowed_;
};
