#include "listbox.h"

#include "plaintext.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(const TListBox* list, QObject* parent)
        : QStyledItemDelegate(parent), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->ItemHeight());
        return size;
    }

private:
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
    const QModelIndex changed = createIndex(index, 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListItems::clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void ListItems::assign(const QStringList& texts) {
    beginResetModel();
    entries_.assign(texts.begin(), texts.end());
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
    endResetModel();
    emit rowsCompacted(newRowOf);
}

int ListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant ListItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    if (role == Qt::DisplayRole)
        return at(index.row());
    if (role == Qt::ToolTipRole)
        return plainToolTip(at(index.row()));
    return QVariant();
}

TListBox::TListBox(QWidget* parent) : QListView(parent), items_(new ListItems(this)) {
    setModel(items_);
    setUniformItemSizes(true); // keeps 100,000 entries cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new FixedHeightDelegate(this, this));
    connect(items_, &QAbstractItemModel::modelAboutToBeReset, this, &TListBox::rememberPlace);
    connect(items_, &ListItems::rowsCompacted, this, &TListBox::keepPlace);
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
    if (uniformItemSizes()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void TListBox::showRowNow(int row) {
    const QRect area = visualRect(items_->index(row)) & viewport()->rect();
    if (!area.isEmpty() && isVisible())
        viewport()->repaint(area);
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
