#include "bon.h"

#include "Clock.h"
#include "EditBon.h"
#include "bonRows.h"
#include "cfgDM.h"
#include "dateparsing.h"
#include "ifcobj.h"

#include <cmath>
#include <optional>

const TGUID IBon::IID = TGUID::fromString("{93255A3A-A643-4192-9845-49F5C7DAE65E}");

namespace {

int columnIndex(const TpFIBQuery& query, const char* name) {
    const QString n = QString::fromLatin1(name);
    const int index = query.FieldIndex(n);
    if (index < 0)
        query.FieldByName(n); // raises the query's own error for the missing column
    return index;
}

QString text(const TpFIBQuery& query, const char* name) {
    return query.FieldByName(QString::fromLatin1(name)).AsString();
}

int integer(const TpFIBQuery& query, const char* name) {
    return query.FieldByName(QString::fromLatin1(name)).AsInteger();
}

TDateTime dateTime(const TpFIBQuery& query, const char* name) {
    const TFIBField& field = query.FieldByName(QString::fromLatin1(name));
    return field.IsNull() ? 0.0 : field.AsDateTime();
}

qint64 wholeMsecs(TDateTime value) {
    return std::llround(value * MSecsPerDay);
}

} // namespace

QString TBon::tablePrefix() {
    return QStringLiteral("\u041C\u0430 ");
}

TBon::TBon(Private, int seqNo, const TpFIBQuery& bonQuery)
    : FId(integer(bonQuery, "ID_SMETKA_INVENT")), FSeqNo(seqNo), FWaiterName(text(bonQuery, "WAITER_NAME")),
      FInventId(integer(bonQuery, "ID_INVENT")), FInventName(text(bonQuery, "INVENT_NAME")),
      FObjectId(integer(bonQuery, "ID_OBJECT")), FObjectName(text(bonQuery, "OBJECT_NAME")),
      FBonDate(dateTime(bonQuery, "BON_DATE")), FBonStart(dateTime(bonQuery, "BON_START")),
      FBonNumber(text(bonQuery, "BON_NUM")), FSmetkaNumber(text(bonQuery, "SMETKA_NUM")),
      FTableNo(text(bonQuery, "TABLE_NO")), FContentRows(newInterfaceList()),
      FVoid(integer(bonQuery, "IS_VOID") == 1) {}

std::shared_ptr<TBon> TBon::create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery,
                                   bool fullContent) {
    auto bon = std::make_shared<TBon>(Private{}, seqNo, bonQuery);
    bon->buildRows(contentQuery, fullContent);
    return bon;
}

std::shared_ptr<void> TBon::queryInterface(const TGUID& iid) {
    return queryImpl<ITouchElement, IBon>(this, iid);
}

void TBon::buildRows(TpFIBQuery* contentQuery, bool fullContent) {
    const std::shared_ptr<IBon> self(shared_from_this(), static_cast<IBon*>(this));
    FContentRows->Add(std::make_shared<TBonHeaderSeqNo>(FSeqNo));
    if (TBonHeaderInvent::severalInvents() || TBonHeaderInvent::showObject())
        FContentRows->Add(std::make_shared<TBonHeaderInvent>(*self));
    FContentRows->Add(
        std::make_shared<TBonHeader>(*self, formatRelativeToToday(FBonStart), QString(), FBonNumber));
    FContentRows->Add(std::make_shared<TBonHeader>(*self, FWaiterName, QString(), tablePrefix() + FTableNo));
    FContentRows->Add(std::make_shared<TBonRowTime>(self));
    FContentRows->Add(std::make_shared<TTouchElementRowContent>(QString(), QString(), QString(), 2));
    if (contentQuery)
        readContent(*contentQuery, fullContent);
}

void TBon::readContent(TpFIBQuery& query, bool fullContent) {
    query.setMacro(QStringLiteral("GROUP_MODIFIERS"),
                   TmonitorDMF::idListMacro(TcfgDMF::getCfgValue(QStringLiteral("group_modifiers"))));
    query.ParamByName(QStringLiteral("ID_SMETKA_BON")).setAsInteger(FId);
    try {
        query.ExecQuery();
        QString currentGroup;
        int groupNameField = -1;
        int isCompleteField = -1;
        std::optional<TBonRowLine::Columns> lineColumns;
        for (bool first = true; !query.Eof(); query.Next(), first = false) {
            if (first) {
                groupNameField = columnIndex(query, "GROUP_NAME");
                isCompleteField = columnIndex(query, "IS_COMPLETE");
            }
            const bool lineComplete = query.Fields(isCompleteField).AsInteger() != 0;
            if (!fullContent && lineComplete)
                continue;
            const QString groupName = query.Fields(groupNameField).AsString();
            if (groupName != currentGroup) {
                currentGroup = groupName;
                if (!groupName.isEmpty())
                    FContentRows->Add(std::make_shared<TBonRowLineGroup>(groupName));
            }
            if (!lineComplete)
                FComplete = false;
            if (!lineColumns)
                lineColumns = TBonRowLine::Columns::of(query);
            FContentRows->Add(std::make_shared<TBonRowLine>(query, *lineColumns));
        }
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

int TBon::getRowCount() {
    return FContentRows->Count();
}

std::shared_ptr<ITouchElementRowContent> TBon::getRow(int index) {
    std::shared_ptr<ITouchElementRowContent> row;
    castInterface(FContentRows->Items(index), ITouchElementRowContent::IID, row);
    return row;
}

void TBon::touch() {
    if (!TmonitorDMF::isBonReaded(FId)) {
        TmonitorDMF::markBonReaded(FId);
        return;
    }
    TEditBonF::execute(FId, FSeqNo);
}

TColor TBon::getBackgroundColor() {
    return TmonitorDMF::isBonReaded(FId) ? colorReaded() : colorNew();
}

bool TBon::ageReached(const QString& settingKey) {
    // Whole milliseconds first, so that exactly ten minutes is ten minutes and not 9.99999.
    const qint64 ageMinutes = std::llabs(wholeMsecs(Now()) - wholeMsecs(FBonStart)) / 60000;
    const QString setting = TcfgDMF::getCfgValue(settingKey);
    if (setting.isEmpty())
        return false;
    return ageMinutes >= StrToInt(setting);
}

bool TBon::isWarningCritical() {
    return ageReached(QStringLiteral("warning_duration_critical"));
}

bool TBon::isWarning() {
    return ageReached(QStringLiteral("warning_duration"));
}
