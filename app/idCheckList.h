#pragma once

#include "cxTreeList.h"

#include <QString>

class TStringList;

// A list of ids to tick by name: a check box column, the names and the ids in a hidden column, ticked
// rows first, then by name, several rows selectable. The ticked ids are kept as one comma-separated text.
class TIdCheckList final : public TcxTreeList {
    Q_OBJECT
public:
    // The columns are named after the list: name + "INCLUDED", name + "Name", name + "Id".
    TIdCheckList(const QString& name, QWidget* parent);

    int includedColumn() const { return FIncluded; }
    int nameColumn() const { return FName; }
    int idColumn() const { return FId; }

    // One row per id=name entry, ticked when its id is one of the comma-separated checkedIds (whole ids
    // only: "12,5" ticks neither 1 nor 2).
    void load(const TStringList& idNames, const QString& checkedIds);
    // The ticked ids in the list's order, joined by commas.
    QString checkedIds() const;

private:
    int FIncluded;
    int FName;
    int FId;
};
