/*
 * Writes point-of-sale rows over one SYSDBA connection and one transaction. Each statement goes
 * through prepared(), which caches one query per SQL text, and through run(), which hands it to
 * runCommitted. Ids come from generators unless the caller passes one. The default production
 * point, sales object and waiter are made on first need and remembered. UncommittedCompletion
 * opens its own connection with the program's account and holds a completion uncommitted until it
 * is destroyed.
 */
#include "PosBuilder.h"

#include "Clock.h"
#include "FIB.h"
#include "SqlRun.h"
#include "TestServer.h"

#include <map>

// Keyed by the exact SQL text, so texts that differ only in spacing get separate queries.
struct PosBuilder::Statements {
    std::map<QString, std::unique_ptr<TpFIBQuery>> byText;
};

PosBuilder::PosBuilder(const QString& connectionString)
    : FConnectionString(connectionString), FDb(std::make_unique<TpFIBDatabase>()),
      FTr(std::make_unique<TpFIBTransaction>(FDb.get())), FStatements(std::make_unique<Statements>()) {
    // The builder connects with the server's SYSDBA credentials, not the program's account.
    TestServer& server = TestServer::instance();
    FDb->DatabaseName = connectionString;
    FDb->UserName = server.sysdbaUser();
    FDb->Password = server.sysdbaPassword();
    FDb->Open();
}

PosBuilder::~PosBuilder() {
    // The cached queries are freed first, because they were created on FDb and FTr.
    FStatements.reset();
    // A connection that is gone (its server restarted) has nothing left to roll back.
    try {
        FTr->Rollback();
    } catch (const std::exception&) {
    }
    FDb->Close();
}

TpFIBQuery& PosBuilder::prepared(const QString& sql) {
    // operator[] inserts a null pointer for a new text, so the query is created and its SQL set
    // only once per text.
    auto& q = FStatements->byText[sql];
    if (!q) {
        q = std::make_unique<TpFIBQuery>(FDb.get(), FTr.get());
        q->setSQL(sql);
    }
    return *q;
}

void PosBuilder::run(TpFIBQuery& q) {
    runCommitted(*FTr, q);
}

int PosBuilder::nextId(const char* generator) {
    // The generator name is spliced into the text, so each generator gets its own cached
    // statement.
    TpFIBQuery& q =
        prepared(QStringLiteral("select next value for %1 from rdb$database").arg(QLatin1String(generator)));
    // A generator steps outside transactions: the rollback keeps the value taken.
    return firstValue(*FTr, q).toInt();
}

int PosBuilder::named(const char* generator, const QString& insert, const QString& name, int id) {
    // 0 takes the next generator value; any other id is inserted as given.
    if (id == 0)
        id = nextId(generator);
    TpFIBQuery& q = prepared(insert);
    q.ParamByName(QStringLiteral("id")).setAsInteger(id);
    q.ParamByName(QStringLiteral("name")).setAsString(name);
    run(q);
    return id;
}

int PosBuilder::invent(const QString& name, int id) {
    return named("gen_invent",
                 QStringLiteral("insert into invent (id_invent, invent_name) values (:id, :name)"), name, id);
}

int PosBuilder::salesObject(const QString& name, int id) {
    return named("gen_nom_object",
                 QStringLiteral("insert into nom_object (id_object, object_name) values (:id, :name)"), name,
                 id);
}

QString PosBuilder::waiter(const QString& longName, const QString& userName) {
    // Made-up names count up per builder: WAITER1, then WAITER2.
    const QString user = userName.isEmpty() ? QStringLiteral("WAITER%1").arg(++FWaiterCount) : userName;
    TpFIBQuery& q =
        prepared(QStringLiteral("insert into right_user (user_name, user_name_long) values (:user, :name)"));
    q.ParamByName(QStringLiteral("user")).setAsString(user);
    q.ParamByName(QStringLiteral("name")).setAsString(longName);
    run(q);
    return user;
}

int PosBuilder::stock(const QString& name, bool modifier, bool inUse, const QString& posCode, int id) {
    if (id == 0)
        id = nextId("gen_stock");
    TpFIBQuery& q =
        prepared(QStringLiteral("insert into stock (id_stock, stock_name, pos_code, is_modifier, is_use) "
                                "values (:id, :name, :code, :modifier, :inuse)"));
    q.ParamByName(QStringLiteral("id")).setAsInteger(id);
    q.ParamByName(QStringLiteral("name")).setAsString(name);
    // An empty code becomes the id as text, so stock id 17 gets code "17".
    q.ParamByName(QStringLiteral("code")).setAsString(posCode.isEmpty() ? QString::number(id) : posCode);
    q.ParamByName(QStringLiteral("modifier")).setAsInteger(modifier ? 1 : 0);
    q.ParamByName(QStringLiteral("inuse")).setAsInteger(inUse ? 1 : 0);
    run(q);
    return id;
}

int PosBuilder::defaultInvent() {
    // 0 means not made yet. The first call inserts "Kitchen", and later calls return that id.
    if (FDefaultInvent == 0)
        FDefaultInvent = invent(QStringLiteral("Kitchen"));
    return FDefaultInvent;
}

int PosBuilder::defaultObject() {
    if (FDefaultObject == 0)
        FDefaultObject = salesObject(QStringLiteral("Restaurant"));
    return FDefaultObject;
}

QString PosBuilder::defaultWaiter() {
    // Same on-demand pattern, with the empty name meaning not made yet.
    if (FDefaultWaiter.isEmpty())
        FDefaultWaiter = waiter(QStringLiteral("Default Waiter"));
    return FDefaultWaiter;
}

int PosBuilder::ticket(const PosTicket& t) {
    const int inventId = t.invent ? t.invent : defaultInvent();
    // This one time fills trans_end, smetka_date and, unless bonDate is given, bon_date.
    const TDateTime start = t.start ? *t.start : Now();
    // Every ticket gets a posting of its own, even when it is added to an existing bill.
    const int trans = nextId("gen_smetka_trans");
    {
        TpFIBQuery& q = prepared(
            QStringLiteral("insert into smetka_trans (id_smetka_trans, trans_end) values (:id, :trans_end)"));
        q.ParamByName(QStringLiteral("id")).setAsInteger(trans);
        q.ParamByName(QStringLiteral("trans_end")).setAsDateTime(start);
        run(q);
    }
    int head = t.head;
    // With head 0, a new bill is made. Its number defaults to its id, and its owner to the default
    // waiter.
    if (head == 0) {
        const int objectId = t.object ? t.object : defaultObject();
        const QString owner = t.waiter.isEmpty() ? defaultWaiter() : t.waiter;
        head = nextId("gen_smetka_head");
        TpFIBQuery& q = prepared(QStringLiteral(
            "insert into smetka_head (id_smetka_head, id_object, table_no, smetka_num, smetka_date, "
            "user_owner) values (:id, :object, :table_no, :num, :smetka_date, :owner)"));
        q.ParamByName(QStringLiteral("id")).setAsInteger(head);
        q.ParamByName(QStringLiteral("object")).setAsInteger(objectId);
        q.ParamByName(QStringLiteral("table_no")).setAsString(t.table);
        q.ParamByName(QStringLiteral("num"))
            .setAsString(t.smetkaNum.isEmpty() ? QString::number(head) : t.smetkaNum);
        q.ParamByName(QStringLiteral("smetka_date")).setAsDateTime(start);
        q.ParamByName(QStringLiteral("owner")).setAsString(owner);
        run(q);
    }
    // The ticket row takes the bill and posting ids made above.
    const int id = nextId("gen_smetka_bon_invent");
    TpFIBQuery& q = prepared(QStringLiteral(
        "insert into smetka_bon_invent (id_smetka_invent, id_smetka_head, id_smetka_trans, "
        "id_invent, bon_date, bon_num, status) values (:id, :head, :trans, :invent, :bon_date, "
        ":bon_num, :status)"));
    q.ParamByName(QStringLiteral("id")).setAsInteger(id);
    q.ParamByName(QStringLiteral("head")).setAsInteger(head);
    q.ParamByName(QStringLiteral("trans")).setAsInteger(trans);
    q.ParamByName(QStringLiteral("invent")).setAsInteger(inventId);
    q.ParamByName(QStringLiteral("bon_date")).setAsDateTime(t.bonDate ? *t.bonDate : start);
    q.ParamByName(QStringLiteral("bon_num")).setAsString(t.bonNum.isEmpty() ? QString::number(id) : t.bonNum);
    q.ParamByName(QStringLiteral("status")).setAsInteger(t.status);
    run(q);
    return id;
}

// scalar returns empty text when no row matches, and toInt turns that into 0.
int PosBuilder::headOf(int ticket) {
    return scalar(QStringLiteral("select id_smetka_head from smetka_bon_invent where id_smetka_invent = %1")
                      .arg(ticket))
        .toInt();
}

int PosBuilder::line(int ticket, int stock, double qtyPost, double qtyVoid, int status) {
    const int id = nextId("gen_smetka_line");
    // :id appears twice, so id_mod_session equals the line id; modifier() reads it back from the
    // line.
    TpFIBQuery& q = prepared(QStringLiteral(
        "insert into smetka_line (id_smetka_line, id_smetka_bon, id_stock, id_mod_session, "
        "qty_post, qty_void, status) values (:id, :bon, :stock, :id, :qty_post, :qty_void, :status)"));
    q.ParamByName(QStringLiteral("id")).setAsInteger(id);
    q.ParamByName(QStringLiteral("bon")).setAsInteger(ticket);
    q.ParamByName(QStringLiteral("stock")).setAsInteger(stock);
    q.ParamByName(QStringLiteral("qty_post")).setAsFloat(qtyPost);
    q.ParamByName(QStringLiteral("qty_void")).setAsFloat(qtyVoid);
    q.ParamByName(QStringLiteral("status")).setAsInteger(status);
    run(q);
    return id;
}

// The modifier's own id comes from its generator inside the statement, not from nextId.
void PosBuilder::modifier(int line, int stock) {
    // A line's modifier session is its own id.
    TpFIBQuery& q = prepared(QStringLiteral(
        "insert into smetka_modiffier (id_smetka_modiffier, id_mod_session, id_stock) "
        "values (next value for gen_smetka_modiffier, (select id_mod_session from smetka_line where "
        "id_smetka_line = :line), :stock)"));
    q.ParamByName(QStringLiteral("line")).setAsInteger(line);
    q.ParamByName(QStringLiteral("stock")).setAsInteger(stock);
    run(q);
}

void PosBuilder::complete(int line, bool complete) {
    // "update or insert … matching" keeps at most one row per line, so marking twice adds nothing.
    // Removing the mark deletes the row, and a line without a row is left unchanged.
    TpFIBQuery& q =
        prepared(complete ? QStringLiteral("update or insert into smetka_line_complete (id_smetka_line) "
                                           "values (:line) matching (id_smetka_line)")
                          : QStringLiteral("delete from smetka_line_complete where id_smetka_line = :line"));
    q.ParamByName(QStringLiteral("line")).setAsInteger(line);
    run(q);
}

int PosBuilder::completeRowCount(int line) {
    return scalar(QStringLiteral("select count(*) from smetka_line_complete where id_smetka_line = %1")
                      .arg(line))
        .toInt();
}

bool PosBuilder::isComplete(int line) {
    return completeRowCount(line) > 0;
}

void PosBuilder::setPatchVersion(const std::optional<QString>& version) {
    // An absent version deletes the row; a present one inserts it or overwrites the value matching
    // its key.
    if (!version) {
        exec(QStringLiteral("delete from system_info where info_key = 'PATCH_VERSION'"));
        return;
    }
    TpFIBQuery& q = prepared(QStringLiteral("update or insert into system_info (info_key, info_value) "
                                            "values ('PATCH_VERSION', :v) matching (info_key)"));
    q.ParamByName(QStringLiteral("v")).setAsString(*version);
    run(q);
}

void PosBuilder::exec(const QString& sql) {
    // A one-off query, not cached, so varying texts do not fill the statement map.
    TpFIBQuery q(FDb.get(), FTr.get());
    q.setSQL(sql);
    run(q);
}

QString PosBuilder::scalar(const QString& sql) {
    TpFIBQuery q(FDb.get(), FTr.get());
    q.setSQL(sql);
    return firstValue(*FTr, q);
}

UncommittedCompletion::UncommittedCompletion(const QString& connectionString, int line)
    : FDb(std::make_unique<TpFIBDatabase>()), FTr(std::make_unique<TpFIBTransaction>(FDb.get())) {
    TestServer& server = TestServer::instance();
    FDb->DatabaseName = connectionString;
    FDb->UserName = server.posUser();
    FDb->Password = server.posPassword();
    FDb->Open();
    FTr->StartTransaction();
    TpFIBQuery q(FDb.get(), FTr.get());
    q.setSQL(QStringLiteral("execute procedure smetka_line_complete_modify(%1, 1)").arg(line));
    q.ExecQuery();
    // The query is closed, but the transaction stays open, so the completion stays pending.
    q.Close();
}

UncommittedCompletion::~UncommittedCompletion() {
    // Rolling back discards the completion; nothing was ever committed.
    FTr->Rollback();
    FDb->Close();
}
