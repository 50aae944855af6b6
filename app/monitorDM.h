#pragma once

#include "FIB.h"
#include "Interfaces.h"
#include "Strings.h"
#include "bonIntf.h"

#include <QString>
#include <unordered_set>

// The ticket source: the point-of-sale connection, the ticket queries, the one
// write and the id lists kept between loads. One instance per process; every public operation is
// class-level.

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

    // The one write: a line's completion, in the write transaction. A connection known or found to be gone
    // is made anew first.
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

    // Run between a completion's procedure and its commit; only tests set it.
    static inline void (*FBeforeLineCommit)() = nullptr;
};
