#include "gui/listbox.h"

#include "gui/plaintext.h"

#include <QCursor>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {

// Every entry one line of the list's item height; an entry being copied gets a bar behind
// its text in proportion to the bytes copied, the text itself unchanged.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const TListBox* list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->ItemHeight());
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant progress = index.data(ListItems::ProgressRole);
        if (!progress.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QRect bar = option.rect;
        bar.setWidth(qRound(bar.width() * std::clamp(progress.toDouble(), 0.0, 1.0)));
        // Behind the text on a plain entry; over a selected one, whose background would
        // cover it, a veil of the selection's text colour.
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (!selected)
            painter->fillRect(bar, translucent(option.palette.color(QPalette::Highlight), 96));
        QStyledItemDelegate::paint(painter, option, index);
        if (selected)
            painter->fillRect(bar,
                              translucent(option.palette.color(QPalette::HighlightedText), 80));
    }

private:
    static QColor translucent(QColor colour, int alpha) {
        colour.setAlpha(alpha);
        return colour;
    }

    const TListBox* list_;
};

} // namespace

QStringList ListItems::toStringList() const {
    QStringList list;
    list.reserve(count());
    for (const QString& entry : entries_)
        list.append(entry);
    return list;
}

void ListItems::replace(int index, const QString& text) {
    entries_[static_cast<std::size_t>(index)] = text;
    if (!notes_.empty())
        notes_.erase(index);
    if (index == progressRow_)
        progressRow_ = -1;
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole, ProgressRole});
}

void ListItems::setNote(int index, const QString& note) {
    if (note.isEmpty())
        notes_.erase(index);
    else
        notes_[index] = note;
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::ToolTipRole});
}

void ListItems::setProgress(int index, std::int64_t copied, std::int64_t total) {
    if (index == progressRow_ && copied == copied_ && total == total_)
        return;
    const int before = progressRow_;
    progressRow_ = index;
    copied_ = copied;
    total_ = total;
    if (before >= 0 && before != index && before < count()) {
        const QModelIndex left = createIndex(before, 0);
        emit dataChanged(left, left, {Qt::ToolTipRole, ProgressRole});
    }
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::ToolTipRole, ProgressRole});
}

QString ListItems::progressText() const {
    const QLocale locale;
    if (total_ <= 0)
        return QStringLiteral("%1 bytes").arg(locale.toString(static_cast<qint64>(copied_)));
    return QStringLiteral("%1 of %2 bytes")
        .arg(locale.toString(static_cast<qint64>(copied_)),
             locale.toString(static_cast<qint64>(total_)));
}

void ListItems::clear() {
    beginResetModel();
    entries_.clear();
    notes_.clear();
    progressRow_ = -1;
    endResetModel();
}

void ListItems::assign(const QStringList& texts) {
    beginResetModel();
    entries_.assign(texts.begin(), texts.end());
    notes_.clear();
    progressRow_ = -1;
    endResetModel();
}

void ListItems::removeFlagged(const std::vector<bool>& flags) {
    std::vector<int> newRowOf(entries_.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i < flags.size() && flags[i])
            continue;
        newRowOf[i] = static_cast<int>(kept);
        if (kept != i)
            entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    if (kept == entries_.size())
        return;
    // One reset instead of a removal signal per run of rows: views rebuild once.
    beginResetModel();
    entries_.resize(kept);
    std::unordered_map<int, QString> notes;
    for (auto& [row, note] : notes_) {
        if (row < static_cast<int>(newRowOf.size()) && newRowOf[static_cast<std::size_t>(row)] >= 0)
            notes.emplace(newRowOf[static_cast<std::size_t>(row)], std::move(note));
    }
    notes_ = std::move(notes);
    progressRow_ = -1;
    endResetModel();
    emit rowsCompacted(newRowOf);
}

int ListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ListItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return at(row);
    case Qt::ToolTipRole: {
        if (row == progressRow_)
            return progressText();
        const auto note = notes_.find(row);
        return plainToolTip(note != notes_.end() ? note->second : at(row));
    }
    case ProgressRole:
        if (row != progressRow_)
            return QVariant();
        return total_ > 0 ? static_cast<double>(copied_) / static_cast<double>(total_) : 0.0;
    default:
        return QVariant();
    }
}

TListBox::TListBox(QWidget* parent) : QListView(parent), items_(new ListItems(this)) {
    setModel(items_);
    setUniformItemSizes(true); // keeps 100,000 entries cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new EntryDelegate(this, this));
    connect(items_, &QAbstractItemModel::modelAboutToBeReset, this, &TListBox::rememberPlace);
    connect(items_, &ListItems::rowsCompacted, this, &TListBox::keepPlace);
    connect(items_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Whether the user still follows the copy is known only while the rows are the
        // ones the copy went over.
        if (followed_ >= 0)
            following_ = rowInView(followed_);
        followed_ = -1;
    });
}

void TListBox::setItemHeight(int height) {
    itemHeight_ = height;
    scheduleDelayedItemsLayout();
}

void TListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
    // QListView answers every changed entry with a layout of all entries on the next event
    // round. The run changes a status before and after each file and handles events in
    // between, so that would make a run over n files cost n times n. Every entry here has
    // the same fixed height, so a changed text moves nothing: repainting it is enough.
    if (roles.contains(Qt::ToolTipRole))
        refreshShownToolTip(topLeft, bottomRight);
    if (uniformItemSizes()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void TListBox::rememberPlace() {
    rowBeforeReset_ = currentIndex().row();
    selectedBeforeReset_ = selectionModel()->isSelected(currentIndex());
    scrollBeforeReset_ = verticalScrollBar()->value();
}

// The model reset forgets the current entry, the selection and the scroll position. The
// current entry comes back if it is still in the list, selected only if it was, and the
// list stays scrolled where the user left it instead of jumping to that entry.
void TListBox::keepPlace(const std::vector<int>& newRowOf) {
    executeDelayedItemsLayout(); // the scroll range must fit the shorter list first
    if (rowBeforeReset_ >= 0 && rowBeforeReset_ < static_cast<int>(newRowOf.size())) {
        const int row = newRowOf[static_cast<std::size_t>(rowBeforeReset_)];
        if (row >= 0) {
            selectionModel()->setCurrentIndex(
                items_->index(row), selectedBeforeReset_ ? QItemSelectionModel::ClearAndSelect
                                                         : QItemSelectionModel::NoUpdate);
        }
    }
    verticalScrollBar()->setValue(scrollBeforeReset_);
}

// A list with the keyboard focus shows it: a focus frame around the current entry, or
// around the first line when there is none (an empty list, or one the user has not moved
// in yet). The style alone draws it only after the focus came by the keyboard, so the
// list focused at the start would not show it.
void TListBox::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor = palette().color(QPalette::Base);
    const QRect current = visualRect(currentIndex());
    option.rect = current.isValid() ? current : QRect(0, 0, viewport()->width(), itemHeight_);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TListBox::refreshShownToolTip(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // A tooltip shown over an entry whose tooltip changes (the bytes of the copy) would stay
    // as it was until the pointer moves, and the pointer's moves wait while a file copies.
    if (!QToolTip::isVisible() || !viewport()->underMouse())
        return;
    const QPoint pointer = QCursor::pos();
    const QModelIndex under = indexAt(viewport()->mapFromGlobal(pointer));
    if (!under.isValid() || under.row() < topLeft.row() || under.row() > bottomRight.row())
        return;
    QToolTip::showText(pointer, under.data(Qt::ToolTipRole).toString(), viewport(),
                       visualRect(under));
}

bool TListBox::rowInView(int row) const {
    if (row < 0 || row >= items_->count())
        return false;
    return viewport()->rect().contains(visualRect(items_->index(row)));
}

void TListBox::startFollowing() {
    // A user who scrolled away from the first entry before the start looks at something
    // else: the list stays put until the copy reaches what is in view.
    following_ = items_->count() == 0 || rowInView(0);
    followed_ = -1;
}

void TListBox::followCopy(int row) {
    // Right after a start or a change of the rows there is nothing to compare with: the
    // list follows at once if it followed before.
    if (followed_ >= 0) {
        if (sinceFollowed_.isValid() && sinceFollowed_.elapsed() < kFollowIntervalMs)
            return;
        following_ = rowInView(followed_);
    }
    followed_ = row;
    sinceFollowed_.start();
    if (following_ && !rowInView(row))
        scrollTo(items_->index(row), QAbstractItemView::PositionAtTop);
}
