#pragma once

#include "Types.h"

#include <QString>
#include <memory>
#include <optional>

// Tests name only the ticket fields they need ({.invent = grill, .table = "12"}); the rest keep their
// defaults, which is what this warning of GCC objects to.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

class TpFIBDatabase;
class TpFIBTransaction;
class TpFIBQuery;

// A ticket as a test states it; every field left out gets a default (a default production point, sales
// object and waiter made on demand, the start at Now(), table "1", ticket number = its id).
struct PosTicket {
    int invent = 0; // 0: the default production point
    int object = 0; // 0: the default sales object
    QString waiter; // USER_NAME from waiter(); empty: the default waiter
    QString table = QStringLiteral("1");
    QString bonNum;                   // empty: the ticket id
    std::optional<TDateTime> start;   // the posting's TRANS_END; none: Now()
    int status = 0;                   // below 0: void
    std::optional<TDateTime> bonDate; // none: the start
    QString smetkaNum;                // empty: the bill id
    int head = 0;                     // an existing bill (from headOf) to post to; 0: a new bill
};

// Rows of a point-of-sale database, one statement per call over one SYSDBA connection.
class PosBuilder {
public:
    explicit PosBuilder(const QString& connectionString);
    ~PosBuilder();
    PosBuilder(const PosBuilder&) = delete;
    PosBuilder& operator=(const PosBuilder&) = delete;

    QString connectionString() const { return FConnectionString; }

    int invent(const QString& name, int id = 0);
    int salesObject(const QString& name, int id = 0);
    // A waiter (RIGHT_USER); returns the USER_NAME, made up when not given.
    QString waiter(const QString& longName, const QString& userName = QString());
    int stock(const QString& name, bool modifier = false, bool inUse = true,
              const QString& posCode = QString(), int id = 0);
    int ticket(const PosTicket& t = {});
    // The bill (SMETKA_HEAD) of a ticket.
    int headOf(int ticket);
    int line(int ticket, int stock, double qtyPost = 1, double qtyVoid = 0, int status = 0);
    void modifier(int line, int stock);
    // Marks a line complete (SMETKA_LINE_COMPLETE row) or removes the mark.
    void complete(int line, bool complete = true);
    bool isComplete(int line);
    int completeRowCount(int line);
    // Sets "PATCH_VERSION"; an absent value removes the row.
    void setPatchVersion(const std::optional<QString>& version);
    void removePatchVersion() { setPatchVersion(std::nullopt); }
    void exec(const QString& sql);
    // The first column of the first row of a query, as text (empty when no row).
    QString scalar(const QString& sql);

    int defaultInvent();
    int defaultObject();
    QString defaultWaiter();

private:
    int nextId(const char* generator);
    // A row of an id and a name (":id", ":name"), the id from the generator when 0.
    int named(const char* generator, const QString& insert, const QString& name, int id);
    TpFIBQuery& prepared(const QString& sql);
    void run(TpFIBQuery& q);

    QString FConnectionString;
    std::unique_ptr<TpFIBDatabase> FDb;
    std::unique_ptr<TpFIBTransaction> FTr;
    struct Statements;
    std::unique_ptr<Statements> FStatements;
    int FDefaultInvent = 0;
    int FDefaultObject = 0;
    QString FDefaultWaiter;
    int FWaiterCount = 0;
};

// A second display in the middle of its write: a connection of its own, with the program's account, that has
// run the completion procedure for a line and holds it uncommitted until it is destroyed (rolled back). A
// completion of the same line meanwhile fails at once: no transaction waits, and the server refuses its row
// as a key violation.
class UncommittedCompletion {
public:
    UncommittedCompletion(const QString& connectionString, int line);
    ~UncommittedCompletion();
    UncommittedCompletion(const UncommittedCompletion&) = delete;
    UncommittedCompletion& operator=(const UncommittedCompletion&) = delete;

private:
    std::unique_ptr<TpFIBDatabase> FDb;
    std::unique_ptr<TpFIBTransaction> FTr;
};
