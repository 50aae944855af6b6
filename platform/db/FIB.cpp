// The database layer: attachments, transactions, statements with macros and named parameters.
#include "FIB.h"

#include "FIBClient.h"

#include <QScopeGuard>
#include <algorithm>
#include <deque>
#include <utility>

using namespace fibclient;

namespace {

// Removes the first occurrence of item; an absent item leaves the list as it was.
template <class T> void eraseOne(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end())
        v.erase(it);
}

// The number of a name (upper case) among the macros or parameters, added with an empty value when new.
// Values live in a deque, so a reference handed out by ParamByName survives names added later.
int indexOrAdd(std::vector<QString>& names, std::deque<TFIBValue>& values, const QString& name) {
    // The comparison is exact, so callers pass names already upper-cased; names and values grow
    // together, which keeps each name's number valid as an index into the values.
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end())
        return static_cast<int>(it - names.begin());
    names.push_back(name);
    values.emplace_back();
    return static_cast<int>(names.size() - 1);
}

// The number of a name among names, without regard to case; -1 when it is not there.
int indexOfName(const std::vector<QString>& names, const QString& name) {
    // A linear search where the first match wins; used for parameter, macro and field names, so
    // lookups by the caller ignore case.
    for (size_t i = 0; i < names.size(); ++i)
        if (QString::compare(names[i], name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Only an ASCII letter or underscore starts a macro or parameter name, so ":1" stays plain text;
// digits and "$" may follow, as isNameChar allows.
bool isNameStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return isNameStart(c) || (u >= u'0' && u <= u'9') || u == u'$';
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Internal state

// att and abandoned come from Link.
struct TpFIBDatabase::Impl : Link {
    Client* client = nullptr;
    // Raised by one on each successful attach, so a query can tell that its statement was prepared
    // on an earlier attachment.
    quint64 generation = 0;
    std::vector<TpFIBTransaction::Impl*> transactions; // running on this attachment
    std::vector<TpFIBQuery::Impl*> queries;            // holding a statement prepared on it

    // Rolls back, frees and detaches what is left; never raises.
    void detachQuietly();
};

struct TpFIBTransaction::Impl {
    TpFIBTransaction* owner = nullptr;
    fb::ITransaction* tra = nullptr;
    // The attachment the transaction was started on; null once it has committed, rolled back or
    // been dropped by detachQuietly.
    TpFIBDatabase::Impl* db = nullptr;
    std::vector<TpFIBQuery::Impl*> cursors; // open in this transaction

    // Closes the cursors and rolls back; never raises.
    void rollbackQuietly();
};

struct TpFIBQuery::Impl {
    struct Segment {
        enum Kind { Text, Macro, Param } kind;
        QString text; // the text itself, or the upper-case name
        int index;    // macro or parameter number
    };

    QString sql;
    std::vector<Segment> segments;
    std::vector<QString> paramNames; // upper case, each once
    std::deque<TFIBParam> params;
    std::vector<QString> macroNames;
    std::deque<TFIBValue> macroValues;
    // Example: "a = :x or b = :x" gives one name X and placeholders 0, 0, so the value of X goes
    // to both markers.
    std::vector<int> placeholders; // parameter number of each "?" in order

    // finalSql() as last built, and the macro texts it was built with: rebuilt only when the SQL or a macro
    // text changed. Macros are compared, not flagged, since ParamByName hands out references to them.
    QByteArray text;
    std::vector<QString> textMacros;
    // Set by parse, so the first refreshText after new SQL always rebuilds.
    bool textStale = true;

    // The prepared statement and where it belongs.
    TpFIBDatabase::Impl* db = nullptr;
    // The database's generation at prepare time; ExecQuery frees the statement when the two
    // differ.
    quint64 generation = 0;
    fb::IStatement* stmt = nullptr;
    // The text the statement was prepared from; cleared when the statement is handed over.
    QByteArray preparedSql;
    bool isSelect = false;
    Message in;
    Message out;
    std::vector<TFIBField> fields;
    std::vector<QString> fieldNames;
    quint64 prepares = 0;

    // The open cursor.
    fb::IResultSet* rs = nullptr;
    TpFIBTransaction::Impl* tx = nullptr;
    bool open = false;
    bool eof = true;

    void parse();
    QByteArray finalSql() const;
    // Rebuilds text when it may be out of date; whether it did.
    bool refreshText();
    void closeCursor();
    void freeStatement();
    // The cursor and the statement handed over, for whoever closes or frees them; none may be there.
    fb::IResultSet* takeCursor();
    fb::IStatement* takeStatement();
    void fetch();
};

// Without an active transaction there is nothing to do, so a second call or a call after Commit
// returns at once.
void TpFIBTransaction::Impl::rollbackQuietly() {
    if (!tra)
        return;
    // closeCursor removes the query from cursors, so each pass shrinks the list and the loop ends.
    while (!cursors.empty())
        cursors.back()->closeCursor();
    fb::ITransaction* t = tra;
    // tra is cleared before the server call, so the transaction counts as ended whether or not the
    // rollback succeeds.
    tra = nullptr;
    if (db) {
        try {
            call(db->client, db, [&](fb::ThrowStatusWrapper& st) { t->rollback(&st); });
        } catch (const EFIBError&) {
            t->release(); // the attachment is gone; only the handle is left to free
        }
        eraseOne(db->transactions, this);
    } else {
        t->release();
    }
    db = nullptr;
}

// Every cursor, transaction handle and statement still linked to the attachment is collected, with
// the attachment itself, into a Leftovers handed to detachLater; the transaction and query objects
// are unlinked so they read as inactive and unprepared.
void TpFIBDatabase::Impl::detachQuietly() {
    // Nothing here waits on the server: a silent one would hold the caller for every connection it drops.
    Leftovers left;
    for (TpFIBTransaction::Impl* t : transactions) {
        // takeCursor unregisters the query from the transaction, so the inner loop ends; a query
        // without a cursor adds nothing.
        while (!t->cursors.empty())
            if (fb::IResultSet* rs = t->cursors.back()->takeCursor())
                left.cursors.push_back(rs);
        left.transactions.push_back(std::exchange(t->tra, nullptr));
        // The transaction object outlives the attachment; with tra and db null, its later Rollback
        // or destructor returns at once.
        t->db = nullptr;
    }
    transactions.clear();
    while (!queries.empty())
        if (fb::IStatement* s = queries.back()->takeStatement())
            left.statements.push_back(s);
    // With att null as well, Connected and ConnectionLost both read false until the next Open.
    lost = false;
    abandoned = false;
    left.att = std::exchange(att, nullptr);
    if (left.att)
        detachLater(client, std::move(left));
}

// ---------------------------------------------------------------------------------------------------------
// TpFIBDatabase

TpFIBDatabase::TpFIBDatabase() : FImpl(std::make_unique<Impl>()) {}

TpFIBDatabase::~TpFIBDatabase() {
    Close();
}

// Open on a connected database does nothing; otherwise Close first hands any abandoned attachment
// to detachLater, so the new one starts with no transactions or statements linked.
void TpFIBDatabase::Open() {
    if (Connected())
        return;
    Close();
    Client* c = load(LibraryName);
    FImpl->client = c;
    const QByteArray name = DatabaseName.toUtf8();
    const QByteArray user = UserName.toUtf8();
    const QByteArray password = Password.toUtf8();
    const QByteArray role = RoleName.toUtf8();
    fb::IXpbBuilder* dpb = call(c, [&](fb::ThrowStatusWrapper& st) {
        return c->util->getXpbBuilder(&st, fb::IXpbBuilder::DPB, nullptr, 0);
    });
    const auto dispose = qScopeGuard([dpb] { dpb->dispose(); });
    call(c, [&](fb::ThrowStatusWrapper& st) {
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        // Always through a server, never the embedded engine: a plain path goes to the local server.
        dpb->insertString(&st, isc_dpb_config, "Providers = Remote, Loopback");
        dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
        dpb->insertInt(&st, isc_dpb_sql_dialect, SQLDialect);
        // Covers a server that accepts the connection and never answers.
        dpb->insertInt(&st, isc_dpb_connect_timeout, kFIBConnectTimeoutSeconds);
        if (!user.isEmpty())
            dpb->insertString(&st, isc_dpb_user_name, user.constData());
        if (!password.isEmpty())
            dpb->insertString(&st, isc_dpb_password, password.constData());
        if (!role.isEmpty())
            dpb->insertString(&st, isc_dpb_sql_role_name, role.constData());
    });
    FImpl->att = attach(c, name.constData(), dpb);
    // Raised only after attach succeeds; a failed attach leaves att and the generation as Close
    // left them.
    ++FImpl->generation;
}

void TpFIBDatabase::Close() {
    FImpl->detachQuietly();
}

// An abandoned attachment still holds att but counts as not connected, so Open replaces it.
bool TpFIBDatabase::Connected() const {
    return FImpl->att != nullptr && !FImpl->abandoned;
}

// True only while an attachment is still held and marked abandoned or lost; detachQuietly clears
// both marks.
bool TpFIBDatabase::ConnectionLost() const {
    return FImpl->att != nullptr && (FImpl->abandoned || FImpl->lost);
}

quint64 TpFIBDatabase::attachmentGeneration() const {
    return FImpl->generation;
}

// ---------------------------------------------------------------------------------------------------------
// TpFIBTransaction

TpFIBTransaction::TpFIBTransaction(TpFIBDatabase* defaultDatabase)
    : DefaultDatabase(defaultDatabase), FImpl(std::make_unique<Impl>()) {
    FImpl->owner = this;
}

TpFIBTransaction::~TpFIBTransaction() {
    FImpl->rollbackQuietly();
}

// The options are fixed: a read-write, read-committed transaction that reads the latest committed
// record version and raises at once on a lock conflict instead of waiting.
void TpFIBTransaction::StartTransaction() {
    if (FImpl->tra)
        throw EFIBError(QStringLiteral("Transaction is already active"));
    if (!DefaultDatabase)
        throw EFIBError(QStringLiteral("Transaction has no database"));
    // d is the database's own Impl, which outlives Close and Open, so the start lambda reads the
    // new attachment after a reconnect.
    TpFIBDatabase::Impl* d = DefaultDatabase->impl();
    if (!d->att)
        throw EFIBError(QStringLiteral("Database is not connected"));
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    auto start = [&] {
        return call(d->client, d, [&](fb::ThrowStatusWrapper& st) {
            return d->att->startTransaction(&st, sizeof tpb, tpb);
        });
    };
    // On failure, unless it was a timeout or AutoReconnect is off, the attachment is probed with
    // an information request. Only when that probe fails too is the database closed, opened again
    // and the start tried once more, and a failure then propagates.
    try {
        FImpl->tra = start();
    } catch (const EFIBTimeout&) {
        throw; // a silent server would hold the caller once more for the reconnect
    } catch (const EFIBError&) {
        if (!DefaultDatabase->AutoReconnect)
            throw;
        // A dropped attachment is made anew once; any other failure stands.
        bool lost = false;
        try {
            call(d->client, d, [&](fb::ThrowStatusWrapper& st) {
                unsigned char item = isc_info_attachment_id;
                unsigned char res[32];
                d->att->getInfo(&st, 1, &item, sizeof res, res);
            });
        } catch (const EFIBError&) {
            lost = true;
        }
        if (!lost)
            throw;
        DefaultDatabase->Close();
        DefaultDatabase->Open();
        FImpl->tra = start();
    }
    // Registered only after a start succeeded, so detachQuietly finds every active transaction and
    // no failed one.
    FImpl->db = d;
    d->transactions.push_back(FImpl.get());
}

void TpFIBTransaction::Commit() {
    if (!FImpl->tra)
        throw EFIBError(QStringLiteral("Transaction is not active"));
    // Cursors are closed before committing, each one leaving the list as it closes.
    while (!FImpl->cursors.empty())
        FImpl->cursors.back()->closeCursor();
    // If the commit raises, tra and the registration stay, so the transaction remains active and
    // can still be rolled back.
    call(FImpl->db->client, FImpl->db, [&](fb::ThrowStatusWrapper& st) { FImpl->tra->commit(&st); });
    FImpl->tra = nullptr;
    eraseOne(FImpl->db->transactions, FImpl.get());
    FImpl->db = nullptr;
}

void TpFIBTransaction::Rollback() {
    FImpl->rollbackQuietly();
}

bool TpFIBTransaction::InTransaction() const {
    return FImpl->tra != nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// TpFIBQuery

void TpFIBQuery::Impl::parse() {
    textStale = true;
    segments.clear();
    paramNames.clear();
    // Parameter and macro values are cleared too, so values set before the SQL changes are lost.
    params.clear();
    macroNames.clear();
    macroValues.clear();
    placeholders.clear();
    QString pending;
    auto flush = [&] {
        if (!pending.isEmpty())
            segments.push_back({Segment::Text, std::move(pending), 0});
        pending.clear();
    };
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') ||
            c == QLatin1Char('"')) { // literal or quoted name, doubled quotes inside
            // Example: 'it''s' is one literal, because a doubled quote is skipped as a pair; an
            // unclosed quote runs to the end of the text.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            pending += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            pending += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            pending += QStringView(sql).mid(i, j - i);
            i = j;
        } else if ((c == QLatin1Char('@') || c == QLatin1Char(':')) && i + 1 < n && isNameStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            flush();
            if (c == QLatin1Char('@')) {
                segments.push_back({Segment::Macro, name, indexOrAdd(macroNames, macroValues, name)});
            } else {
                const int index = indexOrAdd(paramNames, params, name);
                segments.push_back({Segment::Param, name, index});
                // Only parameters get a placeholder entry: each use of a name adds one, even when
                // the name repeats.
                placeholders.push_back(index);
            }
            i = j;
        } else {
            pending += c;
            ++i;
        }
    }
    flush();
}

// Parameters become "?" and macros their current text as written. Example: with COLS set to "a,
// b", the parsed example above becomes "select a, b from t where id = ?".
QByteArray TpFIBQuery::Impl::finalSql() const {
    QString s;
    s.reserve(sql.size() + 64);
    for (const Segment& seg : segments) {
        switch (seg.kind) {
        case Segment::Text:
            s += seg.text;
            break;
        case Segment::Macro:
            s += macroValues[static_cast<size_t>(seg.index)].AsString();
            break;
        case Segment::Param:
            s += QLatin1Char('?');
            break;
        }
    }
    return s.toUtf8();
}

bool TpFIBQuery::Impl::refreshText() {
    // The counts differ when setMacro added a macro the text does not name.
    bool changed = textStale || textMacros.size() != macroValues.size();
    for (size_t i = 0; !changed && i < macroValues.size(); ++i)
        changed = macroValues[i].AsString() != textMacros[i];
    if (!changed)
        return false;
    text = finalSql();
    textMacros.clear();
    for (const TFIBValue& v : macroValues)
        textMacros.push_back(v.AsString());
    textStale = false;
    return true;
}

// Unlinks the cursor from the query and its transaction without any server call; returns null when
// no cursor is open.
fb::IResultSet* TpFIBQuery::Impl::takeCursor() {
    open = false;
    eof = true;
    if (tx) {
        eraseOne(tx->cursors, this);
        tx = nullptr;
    }
    return std::exchange(rs, nullptr);
}

void TpFIBQuery::Impl::closeCursor() {
    if (fb::IResultSet* r = takeCursor()) {
        try {
            // A successful close also releases the cursor handle, so release is called only when
            // close raises.
            call(db->client, db, [&](fb::ThrowStatusWrapper& st) { r->close(&st); });
        } catch (const EFIBError&) {
            r->release();
        }
    }
}

fb::IStatement* TpFIBQuery::Impl::takeStatement() {
    // The messages belong to the statement and go with it; clearing db and preparedSql makes the
    // next ExecQuery prepare again.
    in.release();
    out.release();
    if (db)
        eraseOne(db->queries, this);
    db = nullptr;
    preparedSql.clear();
    return std::exchange(stmt, nullptr);
}

void TpFIBQuery::Impl::freeStatement() {
    // The cursor is closed first, and d is kept because takeStatement clears db before the free
    // call needs it.
    closeCursor();
    TpFIBDatabase::Impl* d = db;
    if (fb::IStatement* s = takeStatement()) {
        try {
            call(d->client, d, [&](fb::ThrowStatusWrapper& st) { s->free(&st); });
        } catch (const EFIBError&) {
            s->release();
        }
    }
}

void TpFIBQuery::Impl::fetch() {
    const int r = call(db->client, db,
                       [&](fb::ThrowStatusWrapper& st) { return rs->fetchNext(&st, out.buffer.data()); });
    // Any result but a row, as at the end of the data, sets eof and leaves the fields holding the
    // last row read.
    if (r != fb::IStatus::RESULT_OK) {
        eof = true;
        return;
    }
    eof = false;
    // Every column of the row is copied into fields, read within the cursor's transaction.
    for (size_t i = 0; i < fields.size(); ++i)
        readColumn(db->client, db, tx->tra, out, i, fields[i]);
}

TpFIBQuery::TpFIBQuery(TpFIBDatabase* database, TpFIBTransaction* transaction)
    : Database(database), Transaction(transaction), FImpl(std::make_unique<Impl>()) {}

TpFIBQuery::~TpFIBQuery() {
    FImpl->freeStatement();
}

void TpFIBQuery::setSQL(const QString& sql) {
    // The same text, once parsed, keeps its segments, parameter values and prepared statement.
    // Empty SQL parses into no segments, so it is parsed afresh each time.
    if (sql == FImpl->sql && !FImpl->segments.empty())
        return;
    // New text closes the cursor but keeps the statement; ExecQuery frees it once the rebuilt text
    // differs from preparedSql.
    FImpl->closeCursor();
    FImpl->sql = sql;
    FImpl->parse();
}

const QString& TpFIBQuery::SQL() const {
    return FImpl->sql;
}

void TpFIBQuery::setMacro(const QString& name, const QString& text) {
    // One leading "@" is dropped and the name upper-cased, so "@cols" and "COLS" set the same
    // macro; a name the SQL does not use is added but changes no text, and a later setSQL with new
    // text clears it.
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char('@')))
        key.remove(0, 1);
    const int index = indexOrAdd(FImpl->macroNames, FImpl->macroValues, key);
    FImpl->macroValues[static_cast<size_t>(index)].setAsString(text);
}

TFIBParam& TpFIBQuery::ParamByName(const QString& name) {
    // Parameters are searched before macros, both without regard to case; the reference stays
    // valid until new SQL is parsed.
    if (const int i = indexOfName(FImpl->paramNames, name); i >= 0)
        return FImpl->params[static_cast<size_t>(i)];
    // Macros are reachable by name too, like the parameters.
    if (const int i = indexOfName(FImpl->macroNames, name); i >= 0)
        return FImpl->macroValues[static_cast<size_t>(i)];
    throw EFIBError(QStringLiteral("Parameter \"%1\" not found").arg(name));
}

// Runs the statement in the query's own transaction, or else in the database's default one, which
// must be active on this same attachment.
void TpFIBQuery::ExecQuery() {
    Impl& q = *FImpl;
    if (!Database || !Database->Connected())
        throw EFIBError(QStringLiteral("Database is not connected"));
    TpFIBTransaction* transaction = Transaction ? Transaction : Database->DefaultTransaction;
    if (!transaction || !transaction->InTransaction())
        throw EFIBError(QStringLiteral("Transaction is not active"));
    TpFIBDatabase::Impl* d = Database->impl();
    TpFIBTransaction::Impl* t = transaction->impl();
    if (t->db != d)
        throw EFIBError(QStringLiteral("The transaction runs on another database"));
    q.closeCursor();

    // A statement kept is always the one of the current text, unless that text has just been rebuilt.
    const bool rebuilt = q.refreshText();
    const QByteArray& text = q.text;
    // The statement is dropped when it was prepared on another database, on an earlier attachment
    // of this one, or from text that the rebuild changed.
    if (q.stmt &&
        (q.db != d || q.generation != Database->attachmentGeneration() || (rebuilt && q.preparedSql != text)))
        q.freeStatement();
    if (!q.stmt) {
        Client* c = d->client;
        q.stmt = call(c, d, [&](fb::ThrowStatusWrapper& st) {
            return d->att->prepare(&st, t->tra, static_cast<unsigned>(text.size()), text.constData(),
                                   static_cast<unsigned>(Database->SQLDialect),
                                   fb::IStatement::PREPARE_PREFETCH_METADATA);
        });
        // The statement is linked to the database right after preparing, so if reading its
        // metadata raises, freeStatement or detachQuietly still gets it back.
        q.db = d;
        d->queries.push_back(&q);
        q.generation = Database->attachmentGeneration();
        q.preparedSql = text;
        ++q.prepares;
        call(c, [&](fb::ThrowStatusWrapper& st) {
            const unsigned type = q.stmt->getType(&st);
            q.isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
            q.in.reset(c, q.stmt->getInputMetadata(&st));
            q.out.reset(c, q.stmt->getOutputMetadata(&st));
            const unsigned count = q.out.meta->getCount(&st);
            q.fields.assign(count, TFIBField());
            q.fieldNames.resize(count);
            for (unsigned i = 0; i < count; ++i)
                q.fieldNames[i] = QString::fromUtf8(q.out.meta->getAlias(&st, i));
        });
        // The server's marker count must match the named parameters. Example: "where a = ? and b =
        // :b" has two markers but one placeholder entry, so the statement is freed and EFIBError
        // raised.
        if (q.in.columns.size() != q.placeholders.size()) {
            const QString msg = QStringLiteral("The statement takes %1 parameters but its text names %2")
                                    .arg(q.in.columns.size())
                                    .arg(q.placeholders.size());
            q.freeStatement();
            throw EFIBError(msg);
        }
    }

    for (size_t i = 0; i < q.placeholders.size(); ++i)
        writeColumn(d->client, d, t->tra, q.in, i, q.params[static_cast<size_t>(q.placeholders[i])]);

    Client* c = d->client;
    if (q.isSelect) {
        q.rs = call(c, d, [&](fb::ThrowStatusWrapper& st) {
            return q.stmt->openCursor(&st, t->tra, q.in.meta, q.in.buffer.data(), q.out.meta, 0);
        });
        // The cursor is registered with the transaction so that Commit, Rollback and detachQuietly
        // close it.
        q.tx = t;
        t->cursors.push_back(&q);
        q.open = true;
        // If the first fetch raises, the guard closes the cursor, so the query is not left open
        // and registered.
        auto closeOnFailure = qScopeGuard([&q] { q.closeCursor(); });
        q.fetch();
        closeOnFailure.dismiss();
    } else {
        call(c, d, [&](fb::ThrowStatusWrapper& st) {
            q.stmt->execute(&st, t->tra, q.in.meta, q.in.buffer.data(), q.out.meta, q.out.buffer.data());
        });
        // A statement without output, such as an insert, leaves eof true; one with output, such as
        // a procedure that returns values, has its single row read at once.
        q.eof = q.fields.empty();
        for (size_t i = 0; i < q.fields.size(); ++i)
            readColumn(c, d, t->tra, q.out, i, q.fields[i]);
    }
}

bool TpFIBQuery::Eof() const {
    return FImpl->eof;
}

void TpFIBQuery::Next() {
    // At eof Next does nothing; after a run that is not a select there is no cursor, so the one
    // output row ends at the first Next.
    if (FImpl->eof)
        return;
    if (!FImpl->rs) {
        FImpl->eof = true;
        return;
    }
    FImpl->fetch();
}

void TpFIBQuery::Close() {
    FImpl->closeCursor();
}

bool TpFIBQuery::Open() const {
    return FImpl->open;
}

const TFIBField& TpFIBQuery::FieldByName(const QString& name) const {
    return FImpl->fields[static_cast<size_t>(RequiredFieldIndex(name))];
}

int TpFIBQuery::FieldIndex(const QString& name) const {
    // Matches column aliases without regard to case; the first of equal aliases wins, and -1 means
    // none matches.
    return indexOfName(FImpl->fieldNames, name);
}

int TpFIBQuery::RequiredFieldIndex(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0)
        throw EFIBError(QStringLiteral("Field \"%1\" not found").arg(name));
    return i;
}

const TFIBField& TpFIBQuery::Fields(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->fields.size())
        throw EFIBError(QStringLiteral("Field index %1 out of range").arg(index));
    return FImpl->fields[static_cast<size_t>(index)];
}

int TpFIBQuery::FieldCount() const {
    return static_cast<int>(FImpl->fields.size());
}

QString TpFIBQuery::FieldName(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FImpl->fieldNames.size())
        throw EFIBError(QStringLiteral("Field index %1 out of range").arg(index));
    return FImpl->fieldNames[static_cast<size_t>(index)];
}

quint64 TpFIBQuery::prepareCount() const {
    return FImpl->prepares;
}

// ---------------------------------------------------------------------------------------------------------
// TpFIBStoredProc

struct TpFIBStoredProc::Impl {
    QString name;
    TpFIBQuery query;
};

TpFIBStoredProc::TpFIBStoredProc(TpFIBDatabase* database, TpFIBTransaction* transaction)
    : Database(database), Transaction(transaction), FImpl(std::make_unique<Impl>()) {}

TpFIBStoredProc::~TpFIBStoredProc() = default;

// Builds the execute statement from the procedure's input parameters, looked up on the database
// connected now; an empty name only clears the SQL. Example: a procedure ADD_ITEM with inputs ID
// and QTY gives execute procedure "ADD_ITEM"(:ID, :QTY).
void TpFIBStoredProc::setStoredProcName(const QString& name) {
    FImpl->query.Close();
    FImpl->name = name;
    if (name.isEmpty()) {
        FImpl->query.setSQL(QString());
        return;
    }
    if (!Database || !Database->Connected())
        throw EFIBError(QStringLiteral("Database is not connected"));
    // The input parameters, in their order, from the system tables.
    TpFIBTransaction tr(Database);
    TpFIBQuery q(Database, &tr);
    // Type 0 selects the input parameters and a null package name keeps to stand-alone procedures;
    // trim drops the padding of the system columns.
    q.setSQL(QStringLiteral("select trim(rdb$parameter_name) from rdb$procedure_parameters "
                            "where rdb$procedure_name = :name and rdb$parameter_type = 0 "
                            "and rdb$package_name is null order by rdb$parameter_number"));
    QStringList names;
    {
        TFIBTransactionScope read(tr);
        q.ParamByName(QStringLiteral("name")).setAsString(name);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
        q.Close();
    }
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    QString sql = QStringLiteral("execute procedure \"%1\"").arg(quoted);
    if (!names.isEmpty()) {
        QStringList params;
        for (const QString& n : names) {
            QString p = n;
            p.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            params << QLatin1Char(':') + p;
        }
        sql += QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    FImpl->query.setSQL(sql);
}

const QString& TpFIBStoredProc::StoredProcName() const {
    return FImpl->name;
}

TFIBParam& TpFIBStoredProc::ParamByName(const QString& name) {
    return FImpl->query.ParamByName(name);
}

void TpFIBStoredProc::ExecProc() {
    if (FImpl->name.isEmpty())
        throw EFIBError(QStringLiteral("No stored procedure name given"));
    // Database and Transaction are copied at each run, so changes made after setStoredProcName
    // take effect, while the parameter list stays the one looked up then.
    FImpl->query.Database = Database;
    FImpl->query.Transaction = Transaction;
    FImpl->query.ExecQuery();
    FImpl->query.Close();
}
