#include "TicketSession.h"

#include "ConfigBuilder.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "ifcobj.h"

TicketSession::TicketSession(const QString& selectedInvents) {
    TestServer& server = TestServer::instance();
    FConnectionString = server.createPosDatabase();
    FPos = std::make_unique<PosBuilder>(FConnectionString);
    FCfg = std::make_unique<TcfgDMF>(FDir.filePath(QStringLiteral("ordevo.properties")));

    ConfigBuilder config;
    config.clear();
    config.database(QStringLiteral("pos"), FConnectionString);
    config.posAccount();

    setting(QStringLiteral("config"), server.host());
    setting(QStringLiteral("alias"), QStringLiteral("pos"));
    setting(QStringLiteral("selected_invents"),
            selectedInvents.isEmpty() ? QString::number(FPos->defaultInvent()) : selectedInvents);
    FMonitor = std::make_unique<TmonitorDMF>();
    load();
}

TicketSession::~TicketSession() {
    FMonitor.reset();
    FCfg.reset();
}

void TicketSession::setting(const QString& key, const QString& value) {
    TcfgDMF::setCfgValue(key, value);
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
    return nullptr;
}

std::shared_ptr<IBon> TicketSession::loadOne(int id, bool fullContent) {
    return find(load(fullContent), id);
}
