/*
 * Builds a ticket's card from the current row of a ticket query and, when given, its content
 * query. create constructs the ticket through make_shared and only then calls buildRows, because
 * the rows need a shared pointer to the ticket itself. TColumnCache carries column positions from
 * one ticket to the next and is refreshed whenever the query object or its prepare count changes.
 * touch, the background colour and the warning checks read the acknowledgement state from the data
 * module and the warning thresholds from the settings.
 */
#include "bon.h"

#include "Clock.h"
#include "EditBon.h"
#include "FormatSettings.h"
#include "bonRows.h"
#include "cfgSettings.h"
#include "dateparsing.h"
#include "ifcobj.h"
#include "monitorDM.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace {

// A null field gives 0.0 instead of a date-time, so a ticket without a date still gets a value.
TDateTime dateTime(const TFIBField& field) {
    return field.IsNull() ? 0.0 : field.AsDateTime();
}

qint64 wholeMsecs(TDateTime value) {
    return std::llround(value * MSecsPerDay);
}

} // namespace

QString TBon::tablePrefix() {
    return QStringLiteral("\u041C\u0430 ");
}

TBon::Columns TBon::Columns::of(const TpFIBQuery& query) {
    // In the order the ticket reads them, so a query lacking several fails on the same one.
    return Columns{query.RequiredFieldIndex(QStringLiteral("ID_SMETKA_INVENT")),
                   query.RequiredFieldIndex(QStringLiteral("WAITER_NAME")),
                   query.RequiredFieldIndex(QStringLiteral("ID_INVENT")),
                   query.RequiredFieldIndex(QStringLiteral("INVENT_NAME")),
                   query.RequiredFieldIndex(QStringLiteral("ID_OBJECT")),
                   query.RequiredFieldIndex(QStringLiteral("OBJECT_NAME")),
                   query.RequiredFieldIndex(QStringLiteral("BON_DATE")),
                   query.RequiredFieldIndex(QStringLiteral("BON_START")),
                   query.RequiredFieldIndex(QStringLiteral("BON_NUM")),
                   query.RequiredFieldIndex(QStringLiteral("SMETKA_NUM")),
                   query.RequiredFieldIndex(QStringLiteral("TABLE_NO")),
                   query.RequiredFieldIndex(QStringLiteral("IS_VOID"))};
}

TBon::TBon(Private token, int seqNo, const TpFIBQuery& bonQuery)
    : TBon(token, seqNo, bonQuery, Columns::of(bonQuery)) {}

TBon::TBon(Private, int seqNo, const TpFIBQuery& bonQuery, const Columns& columns)
    : FId(bonQuery.Fields(columns.id).AsInteger()), FSeqNo(seqNo),
      FWaiterName(bonQuery.Fields(columns.waiterName).AsString()),
      FInventId(bonQuery.Fields(columns.inventId).AsInteger()),
      FInventName(bonQuery.Fields(columns.inventName).AsString()),
      FObjectId(bonQuery.Fields(columns.objectId).AsInteger()),
      FObjectName(bonQuery.Fields(columns.objectName).AsString()),
      FBonDate(dateTime(bonQuery.Fields(columns.bonDate))),
      FBonStart(dateTime(bonQuery.Fields(columns.bonStart))),
      FBonNumber(bonQuery.Fields(columns.bonNumber).AsString()),
      FSmetkaNumber(bonQuery.Fields(columns.smetkaNumber).AsString()),
      FTableNo(bonQuery.Fields(columns.tableNo).AsString()), FContentRows(newInterfaceList()),
      FVoid(bonQuery.Fields(columns.isVoid).AsInteger() == 1) {}

std::shared_ptr<TBon> TBon::create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery,
                                   bool fullContent) {
    TColumnCache columns;
    return create(seqNo, bonQuery, contentQuery, fullContent, columns);
}

std::shared_ptr<TBon> TBon::create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery,
                                   bool fullContent, TColumnCache& columns) {
    // Positions are looked up again when there are none yet, when another query object is passed,
    // or when the same query has been prepared again since they were stored.
    if (!columns.FBon || columns.FBonQuery != &bonQuery || columns.FBonPrepares != bonQuery.prepareCount()) {
        columns.FBon = Columns::of(bonQuery);
        columns.FBonQuery = &bonQuery;
        columns.FBonPrepares = bonQuery.prepareCount();
    }
    // The ticket must already live in a shared_ptr before buildRows runs, because buildRows calls
    // shared_from_this.
    auto bon = std::make_shared<TBon>(Private{}, seqNo, bonQuery, *columns.FBon);
    bon->buildRows(contentQuery, fullContent, columns);
    return bon;
}

std::shared_ptr<void> TBon::queryInterface(const TGUID& iid) {
    return queryImpl<ITouchElement, IBon>(this, iid);
}

void TBon::buildRows(TpFIBQuery* contentQuery, bool fullContent) {
    // A fresh cache on every call, so each column is looked up anew.
    TColumnCache columns;
    buildRows(contentQuery, fullContent, columns);
}

void TBon::buildRows(TpFIBQuery* contentQuery, bool fullContent, TColumnCache& columns) {
    // This aliasing pointer shares ownership of the ticket but points at its IBon part. The time
    // row keeps it so it can read the start time and the warnings later.
    const std::shared_ptr<IBon> self(shared_from_this(), static_cast<IBon*>(this));
    // The head always comes in this order: sequence number, the optional invent/object band, start
    // and ticket number, waiter and table, elapsed time, and a spacer of height 2 before the
    // lines.
    FContentRows->Add(std::make_shared<TBonHeaderSeqNo>(FSeqNo));
    if (TBonHeaderInvent::severalInvents() || TBonHeaderInvent::showObject())
        FContentRows->Add(std::make_shared<TBonHeaderInvent>(*self));
    FContentRows->Add(
        std::make_shared<TBonHeader>(*self, formatRelativeToToday(FBonStart), QString(), FBonNumber));
    FContentRows->Add(std::make_shared<TBonHeader>(*self, FWaiterName, QString(), tablePrefix() + FTableNo));
    FContentRows->Add(std::make_shared<TBonRowTime>(self));
    FContentRows->Add(std::make_shared<TTouchElementRowContent>(QString(), QString(), QString(), 2));
    if (contentQuery)
        readContent(*contentQuery, fullContent, columns);
}

void TBon::readContent(TpFIBQuery& query, bool fullContent, TColumnCache& columns) {
    // The macro and the parameter must be set before ExecQuery. The guard closes the query on
    // every exit, including an exception raised for a missing column.
    query.setMacro(QStringLiteral("GROUP_MODIFIERS"), TmonitorDMF::idListMacro(cfg::groupModifiers.text()));
    query.ParamByName(QStringLiteral("ID_SMETKA_BON")).setAsInteger(FId);
    const auto close = qScopeGuard([&query] { query.Close(); });
    query.ExecQuery();
    // A different query, or a new prepare of the same one, drops the content positions; they are
    // found again at the first row.
    if (columns.FContentQuery != &query || columns.FContentPrepares != query.prepareCount()) {
        columns.FContentQuery = &query;
        columns.FContentPrepares = query.prepareCount();
        columns.FHead.reset();
        columns.FLine.reset();
    }
    QString currentGroup;
    for (; !query.Eof(); query.Next()) {
        // Looked up at the first row that needs them, so a query without rows needs none of them.
        if (!columns.FHead)
            columns.FHead = TColumnCache::Head{query.RequiredFieldIndex(QStringLiteral("GROUP_NAME")),
                                               query.RequiredFieldIndex(QStringLiteral("IS_COMPLETE"))};
        const bool lineComplete = query.Fields(columns.FHead->isComplete).AsInteger() != 0;
        // Without fullContent, completed lines are skipped before the group check, so a group
        // whose lines are all complete gets no group row.
        if (!fullContent && lineComplete)
            continue;
        const QString groupName = query.Fields(columns.FHead->groupName).AsString();
        // A group row is added only when the name differs from the last shown line's group. An
        // empty name resets the current group without adding a row.
        if (groupName != currentGroup) {
            currentGroup = groupName;
            if (!groupName.isEmpty())
                FContentRows->Add(std::make_shared<TBonRowLineGroup>(groupName));
        }
        // FComplete starts true and turns false at the first incomplete line read, so a ticket
        // with no lines stays complete.
        if (!lineComplete)
            FComplete = false;
        if (!columns.FLine)
            columns.FLine = TBonRowLine::Columns::of(query);
        FContentRows->Add(std::make_shared<TBonRowLine>(query, *columns.FLine));
    }
}

int TBon::getRowCount() const {
    return FContentRows->Count();
}

std::shared_ptr<ITouchElementRowContent> TBon::getRow(int index) const {
    std::shared_ptr<ITouchElementRowContent> row;
    castInterface(FContentRows->Items(index), ITouchElementRowContent::IID, row);
    return row;
}

void TBon::touch() {
    // The first touch only marks the ticket as acknowledged; a touch on an acknowledged ticket
    // opens the editor.
    if (!TmonitorDMF::isBonReaded(FId)) {
        TmonitorDMF::markBonReaded(FId);
        return;
    }
    TEditBonF::execute(FId, FSeqNo);
}

TColor TBon::getBackgroundColor() const {
    return TmonitorDMF::isBonReaded(FId) ? colorReaded() : colorNew();
}

bool TBon::ageReached(const cfg::TSetting& setting) const {
    // Whole milliseconds first, so that exactly ten minutes is ten minutes and not 9.99999. A start ahead of
    // this clock has an age of 0, as its elapsed time shows.
    const qint64 ageMinutes = std::max<qint64>(0, wholeMsecs(Now()) - wholeMsecs(FBonStart)) / 60000;
    const QString minutes = setting.text();
    // An empty setting turns this warning off.
    if (minutes.isEmpty())
        return false;
    return ageMinutes >= StrToInt(minutes);
}

bool TBon::isWarningCritical() const {
    return ageReached(cfg::warningDurationCritical);
}

bool TBon::isWarning() const {
    return ageReached(cfg::warningDuration);
}
