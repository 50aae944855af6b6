#pragma once

#include "FIB.h"
#include "bonIntf.h"
#include "bonRows.h"
#include "cfgSettings.h"
#include "touchElement.h"

#include <optional>

// One kitchen ticket and its card.
class TBon : public TInterfacedObject, public ITouchElement, public virtual IBon {
protected:
    struct Private {
        explicit Private() = default;
    };

public:
    // Where the ticket query's columns stand.
    struct Columns {
        int id, waiterName, inventId, inventName, objectId, objectName, bonDate, bonStart, bonNumber,
            smetkaNumber, tableNo, isVoid;
        // Raises the query's unknown-field error for a column it lacks.
        static Columns of(const TpFIBQuery& query);
    };

    // The column positions of the ticket and content queries, found once and reused for every ticket of
    // one load. Positions change only when a statement is prepared again, which is checked at each use.
    // Keep it no longer than the queries it was used with.
    class TColumnCache {
    private:
        friend class TBon;
        struct Head {
            int groupName, isComplete;
        };
        const TpFIBQuery* FBonQuery = nullptr;
        quint64 FBonPrepares = 0;
        std::optional<Columns> FBon;
        const TpFIBQuery* FContentQuery = nullptr;
        quint64 FContentPrepares = 0;
        std::optional<Head> FHead;
        std::optional<TBonRowLine::Columns> FLine;
    };

    // bonQuery stands on the ticket's row; contentQuery (may be null) is the content query, run here.
    static std::shared_ptr<TBon> create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery,
                                        bool fullContent);
    // The same, taking the column positions from the cache (the ticket loading's reload path).
    static std::shared_ptr<TBon> create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery,
                                        bool fullContent, TColumnCache& columns);

    // Reads the ticket's fields; the rows are made by create.
    TBon(Private, int seqNo, const TpFIBQuery& bonQuery);
    TBon(Private, int seqNo, const TpFIBQuery& bonQuery, const Columns& columns);

    std::shared_ptr<void> queryInterface(const TGUID& iid) override;

    // ITouchElement (getId serves both interfaces)
    int getRowCount() const override;
    std::shared_ptr<ITouchElementRowContent> getRow(int index) const override;
    void touch() override;
    TColor getBackgroundColor() const override;
    int getSeqNo() const override { return FSeqNo; }
    bool isFocused() const override { return FFocused; }
    int getId() const override { return FId; }
    void setFocused(bool value) override { FFocused = value; }

    // IBon
    QString getWaiterName() const override { return FWaiterName; }
    int getInventId() const override { return FInventId; }
    QString getInventName() const override { return FInventName; }
    int getObjectId() const override { return FObjectId; }
    QString getObjectName() const override { return FObjectName; }
    TDateTime getBonDate() const override { return FBonDate; }
    QString getBonNumber() const override { return FBonNumber; }
    QString getSmetkaNumber() const override { return FSmetkaNumber; }
    QString getTableNo() const override { return FTableNo; }
    TDateTime getBonStart() const override { return FBonStart; }
    bool isComplete() const override { return FComplete; }
    bool isWarningCritical() const override;
    bool isWarning() const override;
    bool isVoid() const override { return FVoid; }

    // The background of a new and of an acknowledged ticket's card.
    static constexpr TColor colorNew() { return RGBColor(255, 213, 213); }
    static constexpr TColor colorReaded() { return RGBColor(236, 234, 230); }
    // The table number's prefix on the card.
    static QString tablePrefix();

protected:
    // Appends the card rows: the head, then the lines of the content query when one is given.
    void buildRows(TpFIBQuery* contentQuery, bool fullContent);
    void buildRows(TpFIBQuery* contentQuery, bool fullContent, TColumnCache& columns);

private:
    void readContent(TpFIBQuery& contentQuery, bool fullContent, TColumnCache& columns);
    // Whether the ticket's age in whole minutes has reached the setting (false when it is empty).
    bool ageReached(const cfg::TSetting& setting) const;

    int FId;
    int FSeqNo;
    QString FWaiterName;
    int FInventId;
    QString FInventName;
    int FObjectId;
    QString FObjectName;
    TDateTime FBonDate;
    TDateTime FBonStart;
    QString FBonNumber;
    QString FSmetkaNumber;
    QString FTableNo;
    IInterfaceList FContentRows;
    bool FComplete = true;
    bool FVoid;
    bool FFocused = false;
};
