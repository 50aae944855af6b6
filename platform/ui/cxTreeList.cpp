/*
 * A flat, header-less QTreeWidget used as a sortable grid. Columns are added by name with a
 * nominal width. Rows are items of a private type whose operator< calls the list's lessThan, so
 * sortItems orders them by the list's sort keys. setCellText, setCellChecked and setSortKeys
 * resort at once, except inside a BeginUpdate/EndUpdate bracket, where the outermost EndUpdate
 * sorts once. Check-box columns are painted and toggled by a delegate and by keyPressEvent; both
 * go through toggleByUser, which emits cellCheckToggled and can queue a deferred resort. With
 * fitting on, visible column widths are scaled to fill the viewport.
 */
#include "cxTreeList.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {
class TcxTreeListItem final : public QTreeWidgetItem {
public:
    TcxTreeListItem() : QTreeWidgetItem(UserType) {}
    bool operator<(const QTreeWidgetItem& other) const override {
        auto* list = qobject_cast<TcxTreeList*>(treeWidget());
        // Outside a TcxTreeList the item falls back to Qt's plain column comparison.
        return list ? list->lessThan(*this, other) : QTreeWidgetItem::operator<(other);
    }
};

// Ignoring case first and using the case-sensitive compare only to break ties keeps "abc" next to
// "ABC" and still gives them a fixed order.
int compareText(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c : QString::compare(a, b, Qt::CaseSensitive);
}
} // namespace

// A check box in the middle of its cell; a click anywhere in the cell or Space toggles it.
class TcxCheckDelegate final : public QStyledItemDelegate {
public:
    explicit TcxCheckDelegate(TcxTreeList* list) : QStyledItemDelegate(list), FList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The cell's background and selection are drawn without the style's own indicator or text;
        // a single indicator is then drawn centred.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QStyleOptionViewItem check(option);
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
        // Centring example: a cell at x 10 that is 60 wide, with a 16-pixel indicator, puts the
        // indicator at x 10 + (60 − 16) / 2 = 32.
        check.rect = QRect(option.rect.x() + (option.rect.width() - w) / 2,
                           option.rect.y() + (option.rect.height() - h) / 2, w, h);
        // The focus state is removed so the indicator gets no focus frame.
        check.state &= ~QStyle::State_HasFocus;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        check.state |= checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Only a left-button release inside the cell toggles; anything else goes on to the
            // view.
            if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint()))
                return false;
            FList->toggleByUser(FList->itemFromIndex(index), index.column());
            return true;
        }
        // The double click is consumed so the view does not act on it; the release that follows it
        // still toggles.
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            FList->toggleByUser(FList->itemFromIndex(index), index.column());
            return true;
        }
        default:
            return false;
        }
    }

private:
    TcxTreeList* FList;
};

TcxTreeList::TcxTreeList(QWidget* parent) : QTreeWidget(parent) {
    // The list starts with no columns until addColumn. Rows are single-level, not editable and
    // selected whole. Qt's own sorting stays off because sortRows does the ordering.
    setColumnCount(0);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TcxTreeList::~TcxTreeList() = default;

int TcxTreeList::addColumn(const QString& name, int width) {
    FColumns.append(Column{name, width});
    const int index = int(FColumns.size()) - 1;
    setColumnCount(int(FColumns.size()));
    QStringList labels;
    for (const Column& c : FColumns)
        labels << c.name;
    // Header labels are rebuilt from every column name, since setHeaderLabels replaces them all.
    setHeaderLabels(labels);
    setColumnWidth(index, width);
    fitColumnWidths();
    return index;
}

int TcxTreeList::columnIndex(const QString& name) const {
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].name == name)
            return i;
    return -1;
}

void TcxTreeList::setColumnCheckBox(int column, bool checkBox) {
    // The column must already have been added. Rows that exist get no check data here; only addRow
    // starts check columns as unchecked.
    FColumns[column].checkBox = checkBox;
    if (checkBox)
        setItemDelegateForColumn(column, new TcxCheckDelegate(this));
    else
        setItemDelegateForColumn(column, nullptr);
}

bool TcxTreeList::isColumnCheckBox(int column) const {
    return column >= 0 && column < FColumns.size() && FColumns[column].checkBox;
}

void TcxTreeList::setColumnVisible(int column, bool visible) {
    FColumns[column].visible = visible;
    setColumnHidden(column, !visible);
    fitColumnWidths();
}

void TcxTreeList::setFitColumns(bool fit) {
    FFitColumns = fit;
    fitColumnWidths();
}

void TcxTreeList::setShowHorizontalGrid(bool show) {
    FHorizontalGrid = show;
    viewport()->update();
}

void TcxTreeList::setMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TcxTreeList::setSortKeys(const QList<SortKey>& keys) {
    FSortKeys = keys;
    changed();
}

void TcxTreeList::BeginUpdate() {
    // Calls nest: only the outermost BeginUpdate stops painting.
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TcxTreeList::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        // The outermost EndUpdate sorts once, paints again and refits the widths.
        sortRows();
        setUpdatesEnabled(true);
        fitColumnWidths();
    }
}

QTreeWidgetItem* TcxTreeList::addRow() {
    auto* item = new TcxTreeListItem;
    // Rows cannot be edited and have no children; each check column gets Unchecked so its box is
    // drawn.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
    for (int c = 0; c < FColumns.size(); ++c)
        if (FColumns[c].checkBox)
            item->setData(c, Qt::CheckStateRole, int(Qt::Unchecked));
    addTopLevelItem(item);
    return item;
}

int TcxTreeList::rowIndex(const QTreeWidgetItem* item) const {
    return item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

QString TcxTreeList::cellText(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void TcxTreeList::setCellText(QTreeWidgetItem* item, int column, const QString& text) {
    item->setText(column, text);
    changed();
}

bool TcxTreeList::isCellChecked(int row, int column) const {
    QTreeWidgetItem* item = topLevelItem(row);
    return item && item->data(column, Qt::CheckStateRole).toInt() == Qt::Checked;
}

void TcxTreeList::setCellChecked(QTreeWidgetItem* item, int column, bool checked) {
    item->setData(column, Qt::CheckStateRole, int(checked ? Qt::Checked : Qt::Unchecked));
    changed();
}

int TcxTreeList::focusedRow() const {
    return rowIndex(currentItem());
}

void TcxTreeList::setFocusedRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return;
    setCurrentItem(item);
    scrollToItem(item);
}

bool TcxTreeList::moveFocus(int delta) {
    if (rowCount() == 0)
        return false;
    const int current = focusedRow();
    // With no current row the target is row 0 whatever the delta; a move past either end, or a
    // delta of 0, returns false and moves nothing.
    const int target = current < 0 ? 0 : current + delta;
    if (target < 0 || target >= rowCount() || target == current)
        return false;
    setFocusedRow(target);
    return true;
}

void TcxTreeList::focusFirstRowIfNone() {
    if (focusedRow() < 0 && rowCount() > 0)
        setFocusedRow(0);
}

QList<int> TcxTreeList::selectedRows() const {
    QList<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows << i;
    return rows;
}

void TcxTreeList::sortRows() {
    // Clearing the flag makes an already queued deferred sort do nothing.
    FSortPending = false;
    if (FSortKeys.isEmpty() || topLevelItemCount() < 2)
        return;
    // Column 0 only satisfies sortItems; the order comes from lessThan through the items'
    // operator<.
    sortItems(0, Qt::AscendingOrder);
}

bool TcxTreeList::lessThan(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const {
    for (const SortKey& key : FSortKeys) {
        int c;
        if (isColumnCheckBox(key.column)) {
            const int va = a.data(key.column, Qt::CheckStateRole).toInt();
            const int vb = b.data(key.column, Qt::CheckStateRole).toInt();
            // Check states compare as numbers, Unchecked (0) below Checked (2), so an ascending
            // key puts unchecked rows first.
            c = va < vb ? -1 : (va > vb ? 1 : 0);
        } else {
            c = compareText(a.text(key.column), b.text(key.column));
        }
        if (c != 0)
            return key.order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return false;
}

void TcxTreeList::changed() {
    if (FUpdateCount == 0)
        sortRows();
}

void TcxTreeList::toggleByUser(QTreeWidgetItem* item, int column) {
    if (!item || !isColumnCheckBox(column))
        return;
    // Any state other than Checked, partial included, becomes Checked.
    const bool checked = item->data(column, Qt::CheckStateRole).toInt() != Qt::Checked;
    item->setData(column, Qt::CheckStateRole, int(checked ? Qt::Checked : Qt::Unchecked));
    emit cellCheckToggled(rowIndex(item), column, checked);
    // Sorted after the view has finished with the event that made the change.
    if (FResortOnCheck && FUpdateCount == 0 && !FSortPending) {
        FSortPending = true;
        QTimer::singleShot(0, this, [this] {
            if (FSortPending)
                sortRows();
        });
    }
}

void TcxTreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QTreeWidget::drawRow(painter, option, index);
    if (!FHorizontalGrid)
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    // When the grid is on, a line in the Mid colour runs along the bottom of each row.
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

void TcxTreeList::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    fitColumnWidths();
}

void TcxTreeList::keyPressEvent(QKeyEvent* event) {
    // Space or Select without modifiers toggles the first visible check column of the current row;
    // every other key, or no current row, goes to QTreeWidget.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) &&
        event->modifiers() == Qt::NoModifier) {
        if (QTreeWidgetItem* item = currentItem()) {
            for (int c = 0; c < FColumns.size(); ++c)
                if (FColumns[c].checkBox && FColumns[c].visible) {
                    toggleByUser(item, c);
                    event->accept();
                    return;
                }
        }
    }
    QTreeWidget::keyPressEvent(event);
}

// Widths count as at least 1. For example, widths 100 and 300 in an 800-pixel viewport give 100 ×
// 800 / 400 = 200, and the last visible column takes the rest, 600, so rounding never leaves a
// gap.
void TcxTreeList::fitColumnWidths() {
    if (!FFitColumns || FColumns.isEmpty())
        return;
    int total = 0;
    int last = -1;
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].visible) {
            total += qMax(1, FColumns[i].width);
            last = i;
        }
    if (last < 0)
        return;
    const int available = viewport()->width();
    int used = 0;
    for (int i = 0; i < FColumns.size(); ++i) {
        if (!FColumns[i].visible)
            continue;
        const int w = i == last ? available - used : qMax(1, FColumns[i].width) * available / total;
        setColumnWidth(i, qMax(1, w));
        used += w;
    }
}
