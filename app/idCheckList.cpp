/*
 * Builds a tree list of ids to tick by name, with a check box column, a name column and a hidden
 * id column. load adds one row per id=name entry and ticks the ids found in a comma-separated
 * text. checkedIds walks the rows and joins the ticked ids back into such a text.
 */
#include "idCheckList.h"

#include "Strings.h"
#include "vdkStrUtils.h"

TIdCheckList::TIdCheckList(const QString& name, QWidget* parent)
    : TcxTreeList(parent), FIncluded(addColumn(name + QStringLiteral("INCLUDED"), 86)),
      FName(addColumn(name + QStringLiteral("Name"), 265)), FId(addColumn(name + QStringLiteral("Id"), 100)) {
    setObjectName(name);
    setColumnCheckBox(FIncluded, true);
    setColumnVisible(FId, false);
    setFitColumns(true);
    setShowHorizontalGrid(true);
    setMultiSelect(true);
    // Ticked rows sort before unticked ones, and each of those two sets is ordered by name.
    setSortKeys({{FIncluded, Qt::DescendingOrder}, {FName, Qt::AscendingOrder}});
}

// Rows are added to any already in the list; nothing here clears it first.
void TIdCheckList::load(const TStringList& idNames, const QString& checkedIds) {
    // Commas on both sides, so that 3 does not match 13.
    const QString checked = QStringLiteral(",") + checkedIds + QStringLiteral(",");
    const auto update = updateScope();
    for (int i = 0; i < idNames.Count(); ++i) {
        const QString id = idNames.Names(i);
        QTreeWidgetItem* item = addRow();
        setCellText(item, FId, id);
        setCellText(item, FName, idNames.ValueFromIndex(i));
        // With checkedIds "12,5" the search text is ",12,5,", and id 5 looks for ",5,", which is
        // found.
        setCellChecked(item, FIncluded, checked.contains(QStringLiteral(",") + id + QStringLiteral(",")));
    }
}

QString TIdCheckList::checkedIds() const {
    QString ids;
    for (int row = 0; row < rowCount(); ++row)
        if (isCellChecked(row, FIncluded))
            ids = TvdkStrUtils::concatenate({ids, cellText(row, FId)}, QStringLiteral(","));
    return ids;
}
