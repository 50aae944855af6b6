#pragma once

#include "FIB.h"
#include "Interfaces.h"
#include "Strings.h"
#include "Types.h"

#include <QString>
#include <unordered_set>

// The ticket interfaces and the ticket source: the point-of-sale connection, the ticket queries, the one
// write and the id lists kept between loads. One instance per process; every public operation is
// class-level.

enum TBonSort { bsTime, bsWaiter, bsTable, bsInvent };

class IBon : public virtual IInterface {
public:
    static const TGUID IID;
    virtual int getId() = 0;
    virtual QString getWaiterName() = 0;
    virtual int getInventId() = 0;
    virtual QString getInventName() = 0;
    virtual int getObjectId() = 0;
    virtual QString getObjectName() = 0;
    virtual TDateTime getBonDate() = 0;
    virtual QString getBonNumber() = 0;
    virtual QString getSmetkaNumber() = 0;
    virtual QString getTableNo() = 0;
    virtual TDateTime getBonStart() = 0;
    virtual bool isComplete() = 0;
    virtual bool isWarningCritical() = 0;
    virtual bool isWarning() = 0;
    virtual bool isVoid() = 0;
};

class IBonEditor : public virtual IBon {
public:
    static const TGUID IID;
    // Items offer IBonEditorLine and ITouchElement.
    virtual IInterfaceList getLines() = 0;
    virtual void completeAll() = 0;
};

class IBonEditorLine : public virtual IInterface {
public:
    static const TGUID IID;
    virtual void complete() = 0;
};

class IBonEditorRowLine : public virtual IInterface {
public:
    static const TGUID IID;
    virtual void setComplete(bool value) = 0;
};

using IBonPtr = std::shared_ptr<IBon>;
using IBonEditorPtr = std::shared_ptr<IBonEditor>;

class TmonitorDMF {
public:
    TmonitorDMF();
    ~TmonitorDMF();
    TmonitorDMF(const TmonitorDMF&) = delete;
    TmonitorDMF& operator=(const TmonitorDMF&) = delete;

    static TmonitorDMF* instance();

    // The start sequence: connect (asking for what is missing), production points, functional settings.
    static void start();
    static bool isStarted();
    // Drops the connection and the ids kept between loads; the next load is a first load.
    static void invalidate();

    // Items are IBon (and ITouchElement).
    static IInterfaceList getBons(bool fullContent, bool showEmpty, TBonSort bonSort);
    static IBonEditorPtr getBonEditor(int id);
    static void enumerateInvents(TStrings& list);
    static void enumerateModifiers(TStrings& list);
    static QString getSelectedInventNames();
    // The new-ticket check over the tickets the board holds (sounds).
    static void checkNewBons(const IInterfaceList& bons);

    // Acknowledged tickets (kept for the whole run, by id).
    static bool isBonReaded(int id);
    static void markBonReaded(int id);

    // The one write: a line's completion, in the write transaction.
    static void setLineComplete(int id, bool isComplete);

    // The whole numbers among the comma-separated elements of a setting, each preceded by ",", after "-1".
    static QString idListMacro(const QString& setting);

    // The SQL text of a ticket statement, macros and parameters unreplaced (to run it bare elsewhere).
    enum TStatement { stBons, stBon, stBonContent, stBonLines };
    static QString statementText(TStatement statement);

private:
    friend struct TmonitorDMFProbe; // tests run the statements directly

    static TmonitorDMF& self();
    void ensureConnected();
    void connect();
    void enumerate(TpFIBQuery& query, TStrings& list);
    void playNewSounds(bool newBon, bool newWarning, bool newWarningCritical);

    TpFIBTransaction saveTransaction;
    TpFIBDatabase dbConn;
    TpFIBTransaction loadTransaction;
    TpFIBQuery getBonsQ;
    TpFIBQuery getInventsQ;
    TpFIBQuery getBonContentQ;
    TpFIBQuery getModifiersQ;
    TpFIBQuery getBonQ;
    TpFIBQuery getBonLinesQ;
    TpFIBStoredProc bonLineCompleteSP;
    TpFIBQuery getPatchVersionQ;

    // Id sets: each id at most once; looked up for every ticket every second, so hashed.
    using TIdSet = std::unordered_set<qint32>;
    TIdSet FReadedBonIds;
    bool FFirestBonsLoaded = false;
    TIdSet FLastBonIds;
    TIdSet FLastBonIdsWarnings;
    TIdSet FLastBonIdsWarningsCritical;
    bool FStarted = false;
};
