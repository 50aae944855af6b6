#pragma once

#include "Exceptions.h"
#include "Types.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

// The database layer over the Firebird client library (OO API), loaded by name at the first connect.
// Connection character set UTF8, SQL dialect 3. Failures raise EFIBError carrying the client's own text.

class EFIBError : public Exception {
public:
    EFIBError(const QString& message, int sqlCode = 0, qint64 ibErrorCode = 0)
        : Exception(message), FSQLCode(sqlCode), FIBErrorCode(ibErrorCode) {}
    int SQLCode() const { return FSQLCode; }
    qint64 IBErrorCode() const { return FIBErrorCode; }

private:
    int FSQLCode;
    qint64 FIBErrorCode;
};

// How long an attach waits for the server's first answer, and how long a later request on the attachment may
// go unanswered before it is abandoned. Both well above the slowest reload of the ticket board.
inline constexpr int kFIBConnectTimeoutSeconds = 5;
inline constexpr int kFIBAnswerTimeoutSeconds = 8;
// At exit the program waits for connections still being let go: until the deadline of the last one handed
// over (kFIBAnswerTimeoutSeconds after its hand-over) and this much more.
inline constexpr int kFIBExitGraceSeconds = 2;

// A request that the server left unanswered past the layer's bound, abandoned; the connection is dead.
class EFIBTimeout : public EFIBError {
public:
    using EFIBError::EFIBError;
};

class TpFIBTransaction;
class TpFIBQuery;
class TpFIBStoredProc;

class TpFIBDatabase {
public:
    TpFIBDatabase();
    ~TpFIBDatabase();
    TpFIBDatabase(const TpFIBDatabase&) = delete;
    TpFIBDatabase& operator=(const TpFIBDatabase&) = delete;

    QString DatabaseName; // "host/port:path-or-alias"
    QString UserName;     // the account is always given: there is no login prompt
    QString Password;
    QString RoleName;
    int SQLDialect = 3;
    QString LibraryName = QStringLiteral("libfbclient.so.2");
    // A transaction start that finds the attachment gone makes it anew once (statements prepare again).
    bool AutoReconnect = false;
    TpFIBTransaction* DefaultTransaction = nullptr;

    // Gives up after a few seconds without the server's first answer. Every later request that the server
    // leaves unanswered for a few seconds is abandoned with EFIBTimeout, and Connected() is false from then.
    void Open();
    // Lets the attachment go without waiting on the server: transactions still running are rolled back and
    // the attachment detached on the layer's detaching thread, within the layer's answer bound. Never raises.
    void Close();
    bool Connected() const;
    // A call on the attachment failed because its connection is gone (a network error, a shutdown) or was
    // abandoned: every later call on it fails too, until Open makes a new one.
    bool ConnectionLost() const;
    // Raised by 1 each time an attachment is made; statements prepare again when it changes.
    quint64 attachmentGeneration() const;

private:
    // The state of the layer's objects is shared among them only.
    friend class TpFIBTransaction;
    friend class TpFIBQuery;
    struct Impl;
    Impl* impl() const { return FImpl.get(); }
    std::unique_ptr<Impl> FImpl;
};

// Read-write, read committed with record versions, no wait.
class TpFIBTransaction {
public:
    explicit TpFIBTransaction(TpFIBDatabase* defaultDatabase = nullptr);
    ~TpFIBTransaction();
    TpFIBTransaction(const TpFIBTransaction&) = delete;
    TpFIBTransaction& operator=(const TpFIBTransaction&) = delete;

    TpFIBDatabase* DefaultDatabase = nullptr;

    void StartTransaction();
    void Commit();
    // Never raises when nothing is running; a failed rollback of a dead connection is dropped.
    void Rollback();
    bool InTransaction() const;

private:
    friend class TpFIBDatabase;
    friend class TpFIBQuery;
    struct Impl;
    Impl* impl() const { return FImpl.get(); }
    std::unique_ptr<Impl> FImpl;
};

// A transaction for the time of a scope: started by the constructor, rolled back by the destructor unless
// commit() succeeded first. Reads never commit; a failed commit is rolled back too.
class TFIBTransactionScope {
public:
    explicit TFIBTransactionScope(TpFIBTransaction& transaction) : FTransaction(transaction) {
        FTransaction.StartTransaction();
    }
    ~TFIBTransactionScope() {
        if (!FCommitted)
            FTransaction.Rollback();
    }
    TFIBTransactionScope(const TFIBTransactionScope&) = delete;
    TFIBTransactionScope& operator=(const TFIBTransactionScope&) = delete;

    void commit() {
        FTransaction.Commit();
        FCommitted = true;
    }

private:
    TpFIBTransaction& FTransaction;
    bool FCommitted = false;
};

namespace fibclient {
class FetchedValue;
}

// One value of a parameter or a field.
class TFIBValue {
public:
    bool IsNull() const { return FNull; }
    // Text of any column type; null gives the empty text.
    QString AsString() const;
    // Whole numbers, also from scaled NUMERIC (rounded) and from text holding a whole number; null gives 0.
    qint32 AsInteger() const;
    qint64 AsInt64() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;

    void setAsString(const QString& v);
    void setAsInteger(qint32 v);
    void setAsInt64(qint64 v);
    void setAsFloat(double v);
    void setAsDateTime(TDateTime v);
    void setNull();

    enum Kind { kNull, kText, kInt, kFloat, kDateTime };
    Kind kind() const { return FNull ? kNull : FKind; }
    // For a date-time value: which parts it carries (a DATE column has no time, a TIME column no date).
    enum DateKind : quint8 { dkTimestamp, dkDate, dkTime };
    // The scale of a whole-number value: -3 for a NUMERIC(15,3) column (the value is the integer / 1000).
    int scale() const { return FScale; }
    // The raw integer of a whole-number value (scaled NUMERIC: before division).
    qint64 rawInt() const { return FInt; }

private:
    friend class TpFIBQuery;
    friend class TpFIBStoredProc;
    friend class fibclient::FetchedValue; // fills the values of a fetched row

    void assignText(QString&& v) {
        FNull = false;
        FKind = kText;
        FText = std::move(v);
    }
    void assignInt(qint64 v, int scale) {
        FNull = false;
        FKind = kInt;
        FInt = v;
        FScale = scale;
    }
    void assignFloat(double v) {
        FNull = false;
        FKind = kFloat;
        FFloat = v;
    }
    void assignDateTime(TDateTime v, DateKind dk) {
        FNull = false;
        FKind = kDateTime;
        FFloat = v;
        FDateKind = dk;
    }
    void assignNull() { FNull = true; }

    bool FNull = true;
    Kind FKind = kNull;
    DateKind FDateKind = dkTimestamp;
    QString FText;
    qint64 FInt = 0;
    int FScale = 0; // FInt / 10^-FScale for scaled numbers
    double FFloat = 0;
};

using TFIBParam = TFIBValue;
using TFIBField = TFIBValue;

// A statement with "@NAME" macros (replaced as text before preparing) and ":NAME" parameters (bound by
// name). Prepared once per attachment and SQL text; executed again with new values.
class TpFIBQuery {
public:
    TpFIBQuery(TpFIBDatabase* database = nullptr, TpFIBTransaction* transaction = nullptr);
    ~TpFIBQuery();
    TpFIBQuery(const TpFIBQuery&) = delete;
    TpFIBQuery& operator=(const TpFIBQuery&) = delete;

    TpFIBDatabase* Database = nullptr;
    TpFIBTransaction* Transaction = nullptr; // none: the database's DefaultTransaction

    // A new text forgets the parameter values and macro texts of the old one.
    void setSQL(const QString& sql);
    const QString& SQL() const;
    // The text a macro "@name" is replaced by; a macro never given a text is replaced by the empty text.
    void setMacro(const QString& name, const QString& text);
    // A ":NAME" parameter of the current SQL, without regard to case; raises when there is none.
    TFIBParam& ParamByName(const QString& name);

    // Runs the statement in Transaction (which must be running). A select stands on its first row; a
    // statement with output but no cursor (execute procedure, insert ... returning) gives one row.
    void ExecQuery();
    bool Eof() const;
    void Next();
    // Closes the cursor; never raises.
    void Close();
    bool Open() const;

    // Fields of the current row by name, without regard to case; raises for an unknown name.
    const TFIBField& FieldByName(const QString& name) const;
    int FieldIndex(const QString& name) const;         // -1 when unknown
    int RequiredFieldIndex(const QString& name) const; // raises FieldByName's error when unknown
    const TFIBField& Fields(int index) const;
    int FieldCount() const;
    // The column name (alias) of a field.
    QString FieldName(int index) const;

    // How many times this query has prepared a statement (a new SQL text, a new attachment).
    quint64 prepareCount() const;

private:
    friend class TpFIBDatabase;
    friend class TpFIBTransaction;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

// A stored procedure called by name ("execute procedure NAME(:P1, :P2...)"), its input parameters looked up
// from the database when the name is set.
class TpFIBStoredProc {
public:
    TpFIBStoredProc(TpFIBDatabase* database = nullptr, TpFIBTransaction* transaction = nullptr);
    ~TpFIBStoredProc();
    TpFIBStoredProc(const TpFIBStoredProc&) = delete;
    TpFIBStoredProc& operator=(const TpFIBStoredProc&) = delete;

    TpFIBDatabase* Database = nullptr;
    TpFIBTransaction* Transaction = nullptr;

    // An empty name forgets the procedure; a name reads its input parameters (Database must be open).
    void setStoredProcName(const QString& name);
    const QString& StoredProcName() const;
    TFIBParam& ParamByName(const QString& name);
    void ExecProc();

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};
