#pragma once

#include <QList>
#include <QScopeGuard>
#include <QString>
#include <QTreeWidget>

// The flat list of the setting dialogs: columns (text or check box, some hidden), rows kept sorted by up
// to several sort keys (e.g. ticked rows first, then by name), an update bracket, a focused row (the
// current item) and the list's own row selection (one row or several), no editing and no deleting.
// Rows are addressed by their place in the current order or by their item.
class TcxTreeList : public QTreeWidget {
    Q_OBJECT
public:
    struct SortKey {
        int column;
        Qt::SortOrder order;
    };

    explicit TcxTreeList(QWidget* parent = nullptr);
    ~TcxTreeList() override;

    // Columns, in order. width is the design width; with fitColumns the visible columns share the
    // list's width in proportion to it.
    int addColumn(const QString& name, int width = 100);
    int columnIndex(const QString& name) const; // -1 when unknown
    void setColumnCheckBox(int column, bool checkBox);
    bool isColumnCheckBox(int column) const;
    void setColumnVisible(int column, bool visible);
    void setFitColumns(bool fit);
    void setShowHorizontalGrid(bool show);
    void setMultiSelect(bool multi);

    // Sort keys, first key first. Checked sorts before unchecked in descending order.
    void setSortKeys(const QList<SortKey>& keys);
    // Whether a tick by the user re-sorts the rows at once (the sorted view stays sorted).
    void setResortOnCheck(bool resort) { FResortOnCheck = resort; }

    // The update bracket: no repaint and no sorting until the outermost EndUpdate, which sorts once.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return FUpdateCount > 0; }
    // The bracket for the length of a scope: EndUpdate runs when the returned guard goes, also on an
    // exception.
    [[nodiscard]] auto updateScope() {
        BeginUpdate();
        return qScopeGuard([this] { EndUpdate(); });
    }

    // A new row at the end of the current order (sorted into place outside an update bracket once its
    // values are set through setCellText/setCellChecked).
    QTreeWidgetItem* addRow();
    int rowCount() const { return topLevelItemCount(); }
    QTreeWidgetItem* row(int index) const { return topLevelItem(index); }
    int rowIndex(const QTreeWidgetItem* item) const;

    QString cellText(int row, int column) const;
    void setCellText(QTreeWidgetItem* item, int column, const QString& text);
    bool isCellChecked(int row, int column) const;
    void setCellChecked(QTreeWidgetItem* item, int column, bool checked);

    // The focused row (-1 when none). Focusing a row also makes it the selected one.
    int focusedRow() const;
    void setFocusedRow(int row);
    // Moves the focus by one row up (-1) or down (+1); nothing moves at the first / last row, and the
    // first row gets the focus when none has it. True when the focus moved.
    bool moveFocus(int delta);
    // Focuses the first row when no row has the focus (a dialog's list on activation).
    void focusFirstRowIfNone();
    // The selected rows in the current order.
    QList<int> selectedRows() const;

    // Sorts now (also called by EndUpdate).
    void sortRows();

    bool lessThan(const QTreeWidgetItem& a, const QTreeWidgetItem& b) const;

signals:
    // A tick changed by the user (click or Space).
    void cellCheckToggled(int row, int column, bool checked);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Column {
        QString name;
        int width;
        bool checkBox = false;
        bool visible = true;
    };
    void fitColumnWidths();
    void toggleByUser(QTreeWidgetItem* item, int column);
    void changed();
    friend class TcxCheckDelegate;

    QList<Column> FColumns;
    QList<SortKey> FSortKeys;
    int FUpdateCount = 0;
    bool FFitColumns = true;
    bool FHorizontalGrid = true;
    bool FResortOnCheck = true;
    bool FSortPending = false;
};
