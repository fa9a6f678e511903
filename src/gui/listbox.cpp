#include "gui/listbox.h"

#include "core/mainform.h"
#include "core/pathnames.h"
#include "gui/plaintext.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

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

protected:
    // Some styles (Adwaita) draw the entries of a list without the focus in their inactive
    // text colour, a light grey; the status list never has the focus while the user reads it.
    // Where the list has no text colour of its own, its entries use the style's text colour.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (list_->palette().isBrushSet(QPalette::Inactive, QPalette::Text))
            return;
        option->palette.setColor(QPalette::Inactive, QPalette::Text,
                                 option->palette.color(QPalette::Active, QPalette::Text));
    }

private:
    static QColor translucent(QColor colour, int alpha) {
        colour.setAlpha(alpha);
        return colour;
    }

    const TListBox* list_;
};

} // namespace

namespace {

// Paths are byte strings to the file system; the window shows them as local 8-bit text.
QString fromPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

} // namespace

ListItems::ListItems(copyrun::FileList* files, Column column, QObject* parent)
    : QAbstractListModel(parent), files_(files), column_(column) {
    files_->addView(this);
}

ListItems::~ListItems() {
    files_->removeView(this);
}

QString ListItems::at(int index) const {
    const copyrun::Entry& entry = files_->at(static_cast<std::size_t>(index));
    if (column_ == Column::Sources)
        return fromPath(entry.source);
    return QString::fromLatin1(copyrun::statusWord(entry.status));
}

QStringList ListItems::toStringList() const {
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(at(i));
    return list;
}

void ListItems::entriesAboutToChange() {
    beginResetModel();
}

void ListItems::entriesReplaced() {
    endResetModel();
}

void ListItems::entryChanged(std::size_t index) {
    // A source changes only with the whole list; status, reason and progress are not shown
    // in the sources column.
    if (column_ == Column::Sources)
        return;
    const QModelIndex changed = createIndex(static_cast<int>(index), 0);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole, ProgressRole});
}

void ListItems::entriesRemoved(const std::vector<std::ptrdiff_t>& newIndexOf) {
    // One reset instead of a removal signal per run of rows: views rebuild once.
    endResetModel();
    emit rowsCompacted(std::vector<int>(newIndexOf.begin(), newIndexOf.end()));
}

void ListItems::entriesAboutToBeAdded(std::size_t first, std::size_t count) {
    beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + count - 1));
}

void ListItems::entriesAdded(std::size_t, std::size_t) {
    endInsertRows();
}

int ListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QString ListItems::toolTipOf(int row) const {
    const auto index = static_cast<std::size_t>(row);
    if (column_ == Column::Sources) {
        const QString folder = targetFolder_ ? targetFolder_() : QString();
        return plainToolTip(
            fromPath(mainform::sourceTip(files_->at(index), folder.toLocal8Bit().toStdString())));
    }
    return plainToolTip(fromPath(mainform::statusTipAt(
        *files_, index, QLocale().groupSeparator().toLocal8Bit().toStdString())));
}

QString ListItems::fileNameText(const copyrun::Entry& entry) {
    return fromPath(pathnames::fileNameOf(entry.source));
}

QVariant ListItems::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const copyrun::Entry& entry = files_->at(static_cast<std::size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
        return at(index.row());
    case Qt::ToolTipRole:
        return toolTipOf(index.row());
    case Qt::AccessibleTextRole:
        // A screen reader reads a status on its own, away from the list of files: it names
        // the file it belongs to.
        // A failure's reason is read with it: the tooltip that shows it is out of reach of
        // the keyboard and of a screen reader.
        if (column_ == Column::Statuses) {
            QString name = fileNameText(entry) + QStringLiteral(": ") + at(index.row());
            if (!entry.showsProgress && !entry.reason.empty())
                name += QStringLiteral(", ") + fromPath(entry.reason);
            return name;
        }
        return at(index.row());
    case ProgressRole:
        if (column_ != Column::Statuses || !entry.showsProgress)
            return QVariant();
        return entry.total > 0
                   ? static_cast<double>(entry.copied) / static_cast<double>(entry.total)
                   : 0.0;
    default:
        return QVariant();
    }
}

TListBox::TListBox(QWidget* parent) : QListView(parent), items_(nullptr) {
    setUniformItemSizes(true); // keeps 100,000 entries cheap to lay out
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new EntryDelegate(this, this));
}

void TListBox::showColumn(copyrun::FileList* files, ListItems::Column column) {
    ListItems* old = items_;
    useItems(new ListItems(files, column, this));
    delete old;
}

void TListBox::useItems(ListItems* items) {
    QItemSelectionModel* oldSelection = selectionModel();
    items_ = items;
    setModel(items_);
    delete oldSelection; // a view keeps the selection model of a model it no longer shows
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

void TListBox::keyPressEvent(QKeyEvent* event) {
    movedByKey_ = true;
    QListView::keyPressEvent(event);
    movedByKey_ = false;
}

// A status's tooltip says why a copy failed. The pointer shows it by resting on the entry; a
// user of the keyboard gets it as the current entry changes to it. It is shown once the key
// comes up: a tooltip goes away at any key press or release.
void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    tipAtKeyRelease_ = movedByKey_ && items_->column() == ListItems::Column::Statuses;
}

void TListBox::keyReleaseEvent(QKeyEvent* event) {
    QListView::keyReleaseEvent(event);
    if (!std::exchange(tipAtKeyRelease_, false) || !currentIndex().isValid())
        return;
    const QRect row = visualRect(currentIndex());
    QToolTip::showText(viewport()->mapToGlobal(row.bottomLeft()),
                       currentIndex().data(Qt::ToolTipRole).toString(), viewport(), row);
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

void TListBox::scrollToRow(int row) {
    scrollTo(items_->index(row), QAbstractItemView::PositionAtTop);
}
