/*
 * Builds a ticket source for tests on a fresh point-of-sale database. MonitorStores opens a
 * configuration store on a properties file in its own temporary folder, points the alias "pos" at
 * the database and the test server, and only then creates the monitor data module. TicketSession
 * creates the database first, then a row builder and the stores on its connection string, sets the
 * production points and runs one load. The static load, find and loadOne go through
 * TmonitorDMF::getBons, sorted by time, with empty tickets shown.
 */
#include "TicketSession.h"

#include "ConfigBuilder.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "ifcobj.h"

MonitorStores::MonitorStores(const QString& connectionString) {
    FCfg = std::make_unique<TcfgDMF>(FDir.filePath(QStringLiteral("ordevo.properties")));
    ConfigBuilder config;
    config.clear();
    config.database(QStringLiteral("pos"), connectionString);
    config.posAccount();
    setting(cfg::configServer, TestServer::instance().host());
    setting(cfg::alias, QStringLiteral("pos"));
    FMonitor = std::make_unique<TmonitorDMF>();
}

// Releases the monitor module before the configuration store, the reverse of the order in which
// the constructor made them.
MonitorStores::~MonitorStores() {
    FMonitor.reset();
    FCfg.reset();
}

void MonitorStores::setting(const cfg::TSetting& name, const QString& value) {
    name.setText(value);
}

TicketSession::TicketSession(const QString& selectedInvents)
    : FConnectionString(TestServer::instance().createPosDatabase()),
      FPos(std::make_unique<PosBuilder>(FConnectionString)),
      FStores(std::make_unique<MonitorStores>(FConnectionString)) {
    // An empty argument falls back to the builder's default production point, written as a decimal
    // number.
    setting(cfg::selectedInvents,
            selectedInvents.isEmpty() ? QString::number(FPos->defaultInvent()) : selectedInvents);
    load();
}

IInterfaceList TicketSession::load(bool fullContent) {
    return TmonitorDMF::getBons(fullContent, true, bsTime);
}

std::shared_ptr<IBon> TicketSession::find(const IInterfaceList& list, int id) {
    for (const IInterfacePtr& item : *list) {
        std::shared_ptr<IBon> bon;
        castInterface(item, IBon::IID, bon);
        if (bon->getId() == id)
            return bon;
    }
    // Reached when no ticket in the list has that id, including on an empty list.
    return nullptr;
}

std::shared_ptr<IBon> TicketSession::loadOne(int id, bool fullContent) {
    return find(load(fullContent), id);
}
