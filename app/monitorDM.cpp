#include "monitorDM.h"

#include "FindInvents.h"
#include "FormatSettings.h"
#include "FunctionalSettings.h"
#include "Sound.h"
#include "bon.h"
#include "bonEditor.h"
#include "cfgSettings.h"
#include "ifcobj.h"
#include "selectDBAlias.h"

#include <QScopeGuard>
#include <optional>

namespace {

TmonitorDMF* g_instance = nullptr;

const int kMinPatchVersion = 49;

// A ticket with its bill, posting, waiter, production point and sales object; a ticket missing any of
// them is not read.
#define ORDEVO_BON_JOINS                                                                                     \
    "\nfrom SMETKA_BON_INVENT SB\n"                                                                          \
    "  join SMETKA_HEAD SH on SH.ID_SMETKA_HEAD = SB.ID_SMETKA_HEAD\n"                                       \
    "  join SMETKA_TRANS ST on ST.ID_SMETKA_TRANS = SB.ID_SMETKA_TRANS\n"                                    \
    "  join RIGHT_USER RU on RU.USER_NAME = SH.USER_OWNER\n"                                                 \
    "  join INVENT I on I.ID_INVENT = SB.ID_INVENT\n"                                                        \
    "  join NOM_OBJECT O on O.ID_OBJECT = SH.ID_OBJECT\n"

// The columns of one ticket; the order of the columns is the ticket query's.
const char* const kBonsSql = R"(select SB.ID_SMETKA_INVENT, SB.ID_SMETKA_HEAD, SB.ID_INVENT, SH.ID_OBJECT,
  SB.BON_DATE, SB.BON_NUM, SH.SMETKA_DATE, SH.TABLE_NO, SH.SMETKA_NUM,
  RU.USER_NAME_LONG as WAITER_NAME, I.INVENT_NAME, O.OBJECT_NAME, ST.TRANS_END as BON_START,
  case when SB.STATUS < 0 then 1 else 0 end as IS_VOID)" ORDEVO_BON_JOINS R"(where SB.ID_INVENT in (@INVENTS)
order by @ORDER SB.ID_SMETKA_INVENT)";

const char* const kBonSql = R"(select SB.ID_SMETKA_INVENT, SB.ID_SMETKA_HEAD, SB.ID_INVENT, SH.ID_OBJECT,
  SB.BON_DATE, SB.BON_NUM, SH.SMETKA_DATE, SH.TABLE_NO, SH.SMETKA_NUM,
  RU.USER_NAME_LONG as WAITER_NAME, I.INVENT_NAME, ST.TRANS_END as BON_START, O.OBJECT_NAME,
  case when SB.STATUS < 0 then 1 else 0 end as IS_VOID)" ORDEVO_BON_JOINS
                            R"(where SB.ID_SMETKA_INVENT = :ID_SMETKA_INVENT)";
#undef ORDEVO_BON_JOINS

// The names of a line's grouping modifiers, "" when it has none.
#define ORDEVO_GROUP_NAME                                                                                    \
    "coalesce((select cast(substring(list(GS.STOCK_NAME, ', ') from 1 for 255) as varchar(255))\n"           \
    "    from SMETKA_MODIFFIER GM join STOCK GS on GS.ID_STOCK = GM.ID_STOCK\n"                              \
    "    where GM.ID_MOD_SESSION = L.ID_MOD_SESSION and GM.ID_STOCK in (@GROUP_MODIFIERS)), '')"

// Values shared by a line's own row and its modifier rows.
#define ORDEVO_LINE_STATE                                                                                    \
    "  case when SB.STATUS < 0 then L.QTY_VOID else L.QTY_POST end as QTY,\n"                                \
    "  case when C.ID_SMETKA_LINE is null then 0 else 1 end as IS_COMPLETE,\n"                               \
    "  case when L.STATUS < 0 then 1 else 0 end as IS_VOID,\n"                                               \
    "  case when SB.STATUS < 0 then 1 else 0 end as IS_VOID_BON\n"

#define ORDEVO_LINE_FROM                                                                                     \
    "from SMETKA_LINE L\n"                                                                                   \
    "  join SMETKA_BON_INVENT SB on SB.ID_SMETKA_INVENT = L.ID_SMETKA_BON\n"

#define ORDEVO_LINE_COMPLETE "  left join SMETKA_LINE_COMPLETE C on C.ID_SMETKA_LINE = L.ID_SMETKA_LINE\n"

// A modifier row shows " *" and the modifier's name, 30 characters in all.
#define ORDEVO_MODIFIER_NAME "substring(' *' || MS.STOCK_NAME from 1 for 30)"

// UNION ALL: two equal modifiers of one line are two rows.
const char* const kBonContentSql =
    "select " ORDEVO_GROUP_NAME " as GROUP_NAME,\n"
    "  L.ID_SMETKA_LINE, 0 as IS_MODIFIER, S.POS_CODE, S.STOCK_NAME,\n" ORDEVO_LINE_STATE ORDEVO_LINE_FROM
    "  join STOCK S on S.ID_STOCK = L.ID_STOCK\n" ORDEVO_LINE_COMPLETE
    "where L.ID_SMETKA_BON = :ID_SMETKA_BON\n"
    "union all\n"
    "select " ORDEVO_GROUP_NAME ",\n"
    "  L.ID_SMETKA_LINE, 1, MS.POS_CODE, " ORDEVO_MODIFIER_NAME ",\n" ORDEVO_LINE_STATE ORDEVO_LINE_FROM
    "  join SMETKA_MODIFFIER M on M.ID_MOD_SESSION = L.ID_MOD_SESSION\n"
    "  left join STOCK MS on MS.ID_STOCK = M.ID_STOCK\n" ORDEVO_LINE_COMPLETE
    "where L.ID_SMETKA_BON = :ID_SMETKA_BON and M.ID_STOCK not in (@GROUP_MODIFIERS)\n"
    "order by 1, 2, 3";

const char* const kBonLinesSql =
    "select L.ID_SMETKA_LINE, 0 as IS_MODIFIER, S.POS_CODE, S.STOCK_NAME,\n" ORDEVO_LINE_STATE
        ORDEVO_LINE_FROM "  join STOCK S on S.ID_STOCK = L.ID_STOCK\n" ORDEVO_LINE_COMPLETE
    "where L.ID_SMETKA_BON = :ID_SMETKA_BON\n"
    "union all\n"
    "select L.ID_SMETKA_LINE, 1, MS.POS_CODE, " ORDEVO_MODIFIER_NAME ",\n" ORDEVO_LINE_STATE ORDEVO_LINE_FROM
    "  join SMETKA_MODIFFIER M on M.ID_MOD_SESSION = L.ID_MOD_SESSION\n"
    "  left join STOCK MS on MS.ID_STOCK = M.ID_STOCK\n" ORDEVO_LINE_COMPLETE
    "where L.ID_SMETKA_BON = :ID_SMETKA_BON\n"
    "order by 1, 2";

#undef ORDEVO_GROUP_NAME
#undef ORDEVO_LINE_STATE
#undef ORDEVO_LINE_FROM
#undef ORDEVO_LINE_COMPLETE
#undef ORDEVO_MODIFIER_NAME

const char* const kInventsSql = "select ID_INVENT, INVENT_NAME from INVENT order by INVENT_NAME";
const char* const kModifiersSql =
    "select ID_STOCK, STOCK_NAME from STOCK where IS_MODIFIER = 1 and IS_USE = 1 order by STOCK_NAME";
const char* const kPatchVersionSql = "select INFO_VALUE from SYSTEM_INFO where INFO_KEY = 'PATCH_VERSION'";

const char* const kLineCompleteProc = "SMETKA_LINE_COMPLETE_MODIFY";

QString orderText(TBonSort bonSort) {
    switch (bonSort) {
    case bsTime:
        return QStringLiteral("ST.TRANS_END,");
    case bsWaiter:
        return QStringLiteral("RU.USER_NAME_LONG,");
    case bsTable:
        return QStringLiteral("SH.TABLE_NO,");
    case bsInvent:
        return QStringLiteral("I.INVENT_NAME,");
    }
    return QString();
}

void playSetting(const cfg::TSetting& setting) {
    const QString file = setting.text();
    if (!file.isEmpty())
        PlaySoundFile(file);
}

} // namespace

TmonitorDMF::TmonitorDMF()
    : saveTransaction(&dbConn), loadTransaction(&dbConn), getBonsQ(&dbConn, &loadTransaction),
      getInventsQ(&dbConn, &loadTransaction), getBonContentQ(&dbConn, &loadTransaction),
      getModifiersQ(&dbConn, &loadTransaction), getBonQ(&dbConn, &loadTransaction),
      getBonLinesQ(&dbConn, &loadTransaction), bonLineCompleteSP(&dbConn, &saveTransaction),
      getPatchVersionQ(&dbConn, &loadTransaction) {
    dbConn.DefaultTransaction = &loadTransaction;
    dbConn.AutoReconnect = false;

    // The texts are set once; each run only changes macros and parameters, so prepared statements are kept.
    getBonsQ.setSQL(QString::fromLatin1(kBonsSql));
    getInventsQ.setSQL(QString::fromLatin1(kInventsSql));
    getBonContentQ.setSQL(QString::fromLatin1(kBonContentSql));
    getModifiersQ.setSQL(QString::fromLatin1(kModifiersSql));
    getBonQ.setSQL(QString::fromLatin1(kBonSql));
    getBonLinesQ.setSQL(QString::fromLatin1(kBonLinesSql));
    getPatchVersionQ.setSQL(QString::fromLatin1(kPatchVersionSql));

    g_instance = this;
}

TmonitorDMF::~TmonitorDMF() {
    if (g_instance == this)
        g_instance = nullptr;
    dbConn.Close();
}

TmonitorDMF* TmonitorDMF::instance() {
    return g_instance;
}

TmonitorDMF& TmonitorDMF::self() {
    if (!g_instance)
        throw Exception(QStringLiteral("The ticket source has not been created"));
    return *g_instance;
}

// --- connection -------------------------------------------------------------------------------------------

void TmonitorDMF::ensureConnected() {
    if (dbConn.Connected()) {
        try {
            TFIBTransactionScope probe(loadTransaction);
            return;
        } catch (const EFIBTimeout&) {
            // A server that has stopped answering would hold the display once more for the reconnect; the
            // next read reconnects.
            dbConn.Close();
            throw;
        } catch (...) {
            // A dropped connection is replaced without a word; only a failing reconnect is reported.
            dbConn.Close();
        }
    }
    connect();
}

void TmonitorDMF::connect() {
    dbConn.Close();
    dbConn.SQLDialect = 3;
    dbConn.LibraryName = QStringLiteral("libfbclient.so.2");
    dbConn.RoleName.clear();
    dbConn.DatabaseName = TselectDBAliasF::getConnectionString();
    // The client would take an empty name for its own default server and send the account there.
    if (dbConn.DatabaseName.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("No connection string is set for database \"%1\"").arg(cfg::alias.text()));
    dbConn.UserName = cfg::systemUser.text();
    dbConn.Password = cfg::systemPassword.text();
    dbConn.Open();
    // Closed on a failure, so that the next read connects again and sets the procedure up.
    auto closeOnFailure = qScopeGuard([this] { dbConn.Close(); });

    QString text;
    {
        TFIBTransactionScope read(loadTransaction);
        const auto close = qScopeGuard([this] { getPatchVersionQ.Close(); });
        getPatchVersionQ.ExecQuery();
        if (!getPatchVersionQ.Eof())
            text = getPatchVersionQ.FieldByName(QStringLiteral("INFO_VALUE")).AsString();
    }
    qint32 level = -1;
    if (!TryStrToInt(text, level))
        level = -1;
    if (level < kMinPatchVersion)
        throw Exception(
            QStringLiteral("Minimum Tolvane Quenlark patch required is 49, but %1 found!").arg(level));

    bonLineCompleteSP.setStoredProcName(QString());
    bonLineCompleteSP.setStoredProcName(QString::fromLatin1(kLineCompleteProc));
    closeOnFailure.dismiss();
}

// --- class-level operations -------------------------------------------------------------------------------

void TmonitorDMF::start() {
    TmonitorDMF& m = self();
    m.ensureConnected();
    TFindInventsF::checkInvents();
    TFunctionalSettingsF::checkSettings();
    m.FStarted = true;
}

bool TmonitorDMF::isStarted() {
    return g_instance && g_instance->FStarted;
}

void TmonitorDMF::invalidate() {
    TmonitorDMF& m = self();
    m.dbConn.Close();
    m.FReadedBonIds.clear();
    m.FFirestBonsLoaded = false;
    m.FLastBonIds.clear();
    m.FLastBonIdsWarnings.clear();
    m.FLastBonIdsWarningsCritical.clear();
}

QString TmonitorDMF::idListMacro(const QString& setting) {
    QString result = QStringLiteral("-1");
    for (const QString& element : setting.split(QLatin1Char(','))) {
        qint32 id = 0;
        // Written back from the number, so nothing but digits and a sign reaches the SQL text.
        if (TryStrToInt(element, id))
            result += QLatin1Char(',') + QString::number(id);
    }
    return result;
}

QString TmonitorDMF::statementText(TStatement statement) {
    switch (statement) {
    case stBons:
        return QString::fromLatin1(kBonsSql);
    case stBon:
        return QString::fromLatin1(kBonSql);
    case stBonContent:
        return QString::fromLatin1(kBonContentSql);
    case stBonLines:
        return QString::fromLatin1(kBonLinesSql);
    }
    return QString();
}

IInterfaceList TmonitorDMF::getBons(bool fullContent, bool showEmpty, TBonSort bonSort) {
    TmonitorDMF& m = self();
    m.ensureConnected();
    IInterfaceList list = newInterfaceList();
    {
        TFIBTransactionScope read(m.loadTransaction);
        m.getBonsQ.setMacro(QStringLiteral("ORDER"), QString());
        m.getBonsQ.setMacro(QStringLiteral("ORDER"), orderText(bonSort));
        m.getBonsQ.setMacro(QStringLiteral("INVENTS"), idListMacro(cfg::selectedInvents.text()));
        m.getBonsQ.ExecQuery();
        const auto close = qScopeGuard([&m] { m.getBonsQ.Close(); });
        const bool firstLoad = !m.FFirestBonsLoaded;
        TBon::TColumnCache columns;
        while (!m.getBonsQ.Eof()) {
            std::shared_ptr<TBon> bon =
                TBon::create(list->Count() + 1, m.getBonsQ, &m.getBonContentQ, fullContent, columns);
            IBon& b = *bon;
            if (showEmpty || !b.isComplete())
                list->Add(std::shared_ptr<IBon>(bon));
            if (firstLoad)
                m.FReadedBonIds.insert(b.getId());
            m.getBonsQ.Next();
        }
    }
    if (!m.FFirestBonsLoaded) {
        checkNewBons(list);
        m.FFirestBonsLoaded = true;
    }
    return list;
}

IBonEditorPtr TmonitorDMF::getBonEditor(int id) {
    TmonitorDMF& m = self();
    m.ensureConnected();
    TFIBTransactionScope read(m.loadTransaction);
    m.getBonQ.ParamByName(QStringLiteral("ID_SMETKA_INVENT")).setAsInteger(id);
    m.getBonQ.ExecQuery();
    const auto close = qScopeGuard([&m] { m.getBonQ.Close(); });
    if (m.getBonQ.Eof())
        throw Exception(QStringLiteral("No bon found with id = ") + QString::number(id));
    return TBonEditor::create(1, m.getBonQ, &m.getBonLinesQ);
}

void TmonitorDMF::enumerate(TpFIBQuery& query, TStrings& list) {
    list.Clear();
    ensureConnected();
    TFIBTransactionScope read(loadTransaction);
    query.ExecQuery();
    const auto close = qScopeGuard([&query] { query.Close(); });
    while (!query.Eof()) {
        list.Add(query.Fields(0).AsString() + QLatin1Char('=') + query.Fields(1).AsString());
        query.Next();
    }
}

void TmonitorDMF::enumerateInvents(TStrings& list) {
    TmonitorDMF& m = self();
    m.enumerate(m.getInventsQ, list);
}

void TmonitorDMF::enumerateModifiers(TStrings& list) {
    TmonitorDMF& m = self();
    m.enumerate(m.getModifiersQ, list);
}

QString TmonitorDMF::getSelectedInventNames() {
    QString result;
    TStringList invents;
    enumerateInvents(invents);
    const QStringList words = cfg::selectedInvents.text().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        const QString name = invents.Values(word);
        if (name.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(", ");
        result += name;
    }
    return result;
}

bool TmonitorDMF::isBonReaded(int id) {
    TmonitorDMF& m = self();
    return m.FReadedBonIds.count(id) != 0;
}

void TmonitorDMF::markBonReaded(int id) {
    self().FReadedBonIds.insert(id);
}

void TmonitorDMF::setLineComplete(int id, bool isComplete) {
    TmonitorDMF& m = self();
    // An editor stays open for minutes, so its read may be long past: a connection known to be gone is made
    // anew first. One thought fine is not tested; the start of the write's own transaction does that.
    if (!m.dbConn.Connected() || m.dbConn.ConnectionLost())
        m.connect();
    std::optional<TFIBTransactionScope> write;
    try {
        write.emplace(m.saveTransaction);
    } catch (const EFIBTimeout&) {
        throw; // a silent server would hold the display once more for the reconnect
    } catch (const EFIBError&) {
        if (!m.dbConn.ConnectionLost())
            throw;
        // Found gone before anything was written (the server went away since the read): made anew once.
        m.connect();
        write.emplace(m.saveTransaction);
    }
    m.bonLineCompleteSP.ParamByName(QStringLiteral("ID_SMETKA_LINE")).setAsInteger(id);
    m.bonLineCompleteSP.ParamByName(QStringLiteral("IS_COMPLETE")).setAsInteger(isComplete ? 1 : 0);
    m.bonLineCompleteSP.ExecProc();
    if (FBeforeLineCommit)
        FBeforeLineCommit();
    write->commit();
}

// --- new-ticket check -------------------------------------------------------------------------------------

void TmonitorDMF::checkNewBons(const IInterfaceList& bons) {
    TmonitorDMF& m = self();
    bool newBon = false;
    bool newWarning = false;
    bool newWarningCritical = false;
    const bool compare = m.FFirestBonsLoaded;
    if (bons) {
        for (const IInterfacePtr& item : *bons) {
            std::shared_ptr<IBon> bon;
            castInterface(item, IBon::IID, bon);
            if (!bon)
                continue;
            const int id = bon->getId();
            const bool warning = bon->isWarning();
            const bool critical = bon->isWarningCritical();
            // A complete ticket (the history view lists them) needs nothing from the kitchen: it never
            // sounds, and is not taken as heard, so that it sounds new the first time it has an open line.
            const bool open = !bon->isComplete();
            const bool alarm = compare && open;
            // insert() tells whether the id is new to the set: the test and the record in one step.
            if (open && m.FLastBonIds.insert(id).second && alarm)
                newBon = true;
            if (warning && m.FLastBonIdsWarnings.insert(id).second && alarm)
                newWarning = true;
            if (critical && m.FLastBonIdsWarningsCritical.insert(id).second && alarm)
                newWarningCritical = true;
        }
    }
    m.playNewSounds(newBon, newWarning, newWarningCritical);
}

void TmonitorDMF::playNewSounds(bool newBon, bool newWarning, bool newWarningCritical) {
    // Each sound cuts the one before it short, so the most urgent kind is started last.
    if (newBon)
        playSetting(cfg::soundNewBon);
    if (newWarning)
        playSetting(cfg::soundNewWarning);
    if (newWarningCritical)
        playSetting(cfg::soundNewWarningCritical);
}
