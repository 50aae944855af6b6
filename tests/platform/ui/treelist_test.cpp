// labels: gui
#include "PrintQString.h"
#include "cxTreeList.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The production point list: a tick column sorted descending, the name ascending, a hidden id.
class TreeListTest : public ::testing::Test {
protected:
    // Fields initialise in declaration order, so the list exists before the three addColumn calls,
    // and each int they return is the handle used for that column in every call below.
    TcxTreeList list;
    int included = list.addColumn(QStringLiteral("INCLUDED"), 86);
    int name = list.addColumn(QStringLiteral("Name"), 265);
    int id = list.addColumn(QStringLiteral("Id"), 50);

    void SetUp() override {
        list.setColumnCheckBox(included, true);
        list.setColumnVisible(id, false);
        list.setMultiSelect(true);
        // Ticked rows sort before unticked ones, and within each group names ascend; the
        // expectations show case is ignored, so "grill" falls between "Bar" and "Pastry".
        list.setSortKeys({{included, Qt::DescendingOrder}, {name, Qt::AscendingOrder}});
        list.resize(400, 300);
    }

    // Cells are filled through the item pointer, not a row index, because outside an update
    // bracket the tick may move the row to a new position.
    void add(const QString& rowName, const QString& rowId, bool checked) {
        QTreeWidgetItem* item = list.addRow();
        list.setCellText(item, id, rowId);
        list.setCellText(item, name, rowName);
        list.setCellChecked(item, included, checked);
    }

    QStringList names() const {
        QStringList result;
        for (int i = 0; i < list.rowCount(); ++i)
            result << list.cellText(i, name);
        return result;
    }

    // The row gives the vertical extent and the column gives the horizontal one, so the centre is
    // a point inside that one cell that a mouse click can hit.
    QPoint cellCentre(int row, int column) {
        QRect r = list.visualItemRect(list.row(row));
        r.setLeft(list.columnViewportPosition(column));
        r.setWidth(list.columnWidth(column));
        return r.center();
    }
};

TEST_F(TreeListTest, TickedRowsComeFirstThenByNameAndTheBracketSortsOnceAtItsEnd) {
    list.BeginUpdate();
    add(QStringLiteral("Pastry"), QStringLiteral("7"), true);
    add(QStringLiteral("grill"), QStringLiteral("5"), false);
    add(QStringLiteral("Bar"), QStringLiteral("3"), true);
    add(QStringLiteral("Apple"), QStringLiteral("9"), false);
    // Inside the bracket nothing is sorted, so rows stay in the order they were added.
    EXPECT_EQ(names(), (QStringList{"Pastry", "grill", "Bar", "Apple"})); // as added, while updating
    EXPECT_FALSE(list.updatesEnabled());
    list.EndUpdate();
    EXPECT_TRUE(list.updatesEnabled());
    // Worked order: the ticked rows Bar and Pastry come first by name, then the unticked Apple and
    // grill.
    EXPECT_EQ(names(), (QStringList{"Bar", "Pastry", "Apple", "grill"}));
    EXPECT_TRUE(list.isCellChecked(0, included));
    EXPECT_FALSE(list.isCellChecked(2, included));
    EXPECT_EQ(list.cellText(0, id), QStringLiteral("3"));

    // Outside a bracket a change sorts at once.
    list.setCellChecked(list.row(3), included, true);
    // Row 3 is grill; once ticked it joins the ticked group and, with case ignored, sorts between
    // Bar and Pastry.
    EXPECT_EQ(names(), (QStringList{"Bar", "grill", "Pastry", "Apple"}));
}

TEST_F(TreeListTest, TheUpdateScopeEndsTheBracketAlsoWhenLeftByAnException) {
    const auto fill = [this] {
        const auto update = list.updateScope();
        add(QStringLiteral("Pastry"), QStringLiteral("7"), false);
        {
            // A nested scope only deepens the bracket, so leaving it neither sorts nor re-enables
            // updates.
            const auto inner = list.updateScope();
            add(QStringLiteral("Bar"), QStringLiteral("3"), false);
        }
        EXPECT_TRUE(list.isUpdating());
        EXPECT_EQ(names(), (QStringList{"Pastry", "Bar"}));
        throw std::runtime_error("load failed");
    };
    EXPECT_THROW(fill(), std::runtime_error);
    EXPECT_FALSE(list.isUpdating());
    EXPECT_TRUE(list.updatesEnabled());
    // The outer scope was destroyed during unwinding, which ended the bracket and sorted: both
    // rows are unticked, so Bar comes before Pastry.
    EXPECT_EQ(names(), (QStringList{"Bar", "Pastry"}));
}

TEST_F(TreeListTest, ColumnsShareTheWidthAndTheHiddenOneTakesNone) {
    list.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.isColumnHidden(id));
    EXPECT_TRUE(list.isHeaderHidden());
    EXPECT_FALSE(list.rootIsDecorated());
    // The hidden id column takes no width, so the two visible columns together fill the viewport
    // exactly.
    EXPECT_EQ(list.columnWidth(included) + list.columnWidth(name), list.viewport()->width());
    // The visible columns keep their declared proportion, 86 to 265 (about 0.325), within 0.02.
    EXPECT_NEAR(double(list.columnWidth(included)) / list.columnWidth(name), 86.0 / 265.0, 0.02);
}

TEST_F(TreeListTest, AClickOnTheTickCellTogglesItAndTheRowMovesAfterTheClick) {
    add(QStringLiteral("Bar"), QStringLiteral("3"), false);
    add(QStringLiteral("Grill"), QStringLiteral("5"), false);
    add(QStringLiteral("Pastry"), QStringLiteral("7"), false);
    list.show();
    QCoreApplication::processEvents();
    QSignalSpy toggled(&list, &TcxTreeList::cellCheckToggled);

    // All rows start unticked, so row 2 is Pastry; the signal's first argument is the row and its
    // third is the new tick state.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(2, included));
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toInt(), 2);
    EXPECT_TRUE(toggled[0][2].toBool());
    QCoreApplication::processEvents();
    // The re-sort waits until the event loop runs after the click, so the row under the mouse does
    // not move while the click is being handled.
    EXPECT_EQ(names(), (QStringList{"Pastry", "Bar", "Grill"}));
    EXPECT_TRUE(list.isCellChecked(0, included));

    // A click on the name selects without ticking.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cellCentre(2, name));
    QCoreApplication::processEvents();
    EXPECT_EQ(toggled.size(), 1);
    EXPECT_EQ(list.focusedRow(), 2);
    EXPECT_EQ(list.selectedRows(), QList<int>{2});

    // Space ticks the focused row.
    QTest::keyClick(&list, Qt::Key_Space);
    QCoreApplication::processEvents();
    // Grill is now ticked and sorts before Pastry, and the unticked Bar comes last.
    EXPECT_EQ(names(), (QStringList{"Grill", "Pastry", "Bar"}));
    EXPECT_EQ(list.cellText(list.focusedRow(), name), QStringLiteral("Grill")); // the focus moved with it
}

TEST_F(TreeListTest, FocusMovesStopAtTheEndsAndSeveralRowsCanBeSelected) {
    for (const char* n : {"A", "B", "C"})
        add(QString::fromLatin1(n), QStringLiteral("1"), false);
    list.show();
    EXPECT_EQ(list.focusedRow(), -1);
    // With no focused row, a move in either direction puts focus on the first row; a move past
    // either end fails and leaves focus where it is.
    EXPECT_TRUE(list.moveFocus(-1)); // no focus yet: the first row gets it
    EXPECT_EQ(list.focusedRow(), 0);
    EXPECT_FALSE(list.moveFocus(-1));
    EXPECT_EQ(list.focusedRow(), 0);
    EXPECT_TRUE(list.moveFocus(+1));
    EXPECT_TRUE(list.moveFocus(+1));
    EXPECT_FALSE(list.moveFocus(+1));
    EXPECT_EQ(list.focusedRow(), 2);
    EXPECT_EQ(list.selectedRows(), QList<int>{2});

    // Ctrl adds row 0 to the existing selection instead of replacing it, giving rows 0 and 2.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(0, name));
    EXPECT_EQ(list.selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(list.rowCount(), 3);
    QTest::keyClick(&list, Qt::Key_Delete); // rows are never deleted
    EXPECT_EQ(list.rowCount(), 3);
}

} // namespace
