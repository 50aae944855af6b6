/*
 * Writes and clears rows of system_cfg in a configuration database through one connection that
 * stays open for the builder's lifetime and uses the test server's sysdba account. Every insert
 * goes through add with its own transaction object. global, station, database and posAccount only
 * pick the class, criteria and key for add, and they always use the fixed tree.
 */
#include "ConfigBuilder.h"

#include "FIB.h"
#include "SqlRun.h"
#include "TestServer.h"
#include "cfgSettings.h"

// The connection opens in the constructor, so a bad connection string or bad credentials fail
// here, before any row is written.
ConfigBuilder::ConfigBuilder(const QString& connectionString) : FDb(std::make_unique<TpFIBDatabase>()) {
    TestServer& server = TestServer::instance();
    FDb->DatabaseName = connectionString.isEmpty() ? server.configConnectionString() : connectionString;
    FDb->UserName = server.sysdbaUser();
    FDb->Password = server.sysdbaPassword();
    FDb->Open();
}

ConfigBuilder::~ConfigBuilder() {
    FDb->Close();
}

void ConfigBuilder::add(const QString& tree, const QString& cls, const QString& criteria, const QString& key,
                        const QString& value) {
    TpFIBTransaction tr(FDb.get());
    TpFIBQuery q(FDb.get(), &tr);
    q.setSQL(
        QStringLiteral("insert into system_cfg (cfg_tree, cfg_class, cfg_class_criteria, cfg_key, cfg_value) "
                       "values (:tree, :cls, :criteria, :key, :value)"));
    q.ParamByName(QStringLiteral("tree")).setAsString(tree);
    q.ParamByName(QStringLiteral("cls")).setAsString(cls);
    // A null QString, as global passes, stores SQL NULL, while an empty but non-null string stores
    // an empty text, so station rows always carry their criteria.
    if (criteria.isNull())
        q.ParamByName(QStringLiteral("criteria")).setNull();
    else
        q.ParamByName(QStringLiteral("criteria")).setAsString(criteria);
    q.ParamByName(QStringLiteral("key")).setAsString(key);
    q.ParamByName(QStringLiteral("value")).setAsString(value);
    runCommitted(tr, q);
}

void ConfigBuilder::global(const QString& key, const QString& value) {
    add(tree(), QStringLiteral("global"), QString(), key, value);
}

void ConfigBuilder::station(const QString& machine, const QString& key, const QString& value) {
    add(tree(), QStringLiteral("station"), machine, key, value);
}

// The alias becomes a global row whose key cfg::databaseConnectionKey derives from it.
void ConfigBuilder::database(const QString& alias, const QString& connectionString) {
    global(cfg::databaseConnectionKey(alias), connectionString);
}

void ConfigBuilder::posAccount() {
    TestServer& server = TestServer::instance();
    global(cfg::systemUser.key(), server.posUser());
    global(cfg::systemPassword.key(), server.posPassword());
}

// Deletes every row of every tree and class, not only those of tree().
void ConfigBuilder::clear() {
    TpFIBTransaction tr(FDb.get());
    TpFIBQuery q(FDb.get(), &tr);
    q.setSQL(QStringLiteral("delete from system_cfg"));
    runCommitted(tr, q);
}
