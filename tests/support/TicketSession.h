#pragma once

#include "Interfaces.h"
#include "PosBuilder.h"
#include "cfgSettings.h"
#include "monitorDM.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TcfgDMF;

// The configuration store and the ticket source as the program makes them, on a point-of-sale database of
// the test server: a settings file of their own ("config", "alias"), the configuration rows of the alias
// and the point-of-sale account. Nothing is loaded yet; "selected_invents" and the rest are the caller's
// (the ticket source reads them at each load).
class MonitorStores {
public:
    explicit MonitorStores(const QString& connectionString);
    ~MonitorStores();
    MonitorStores(const MonitorStores&) = delete;
    MonitorStores& operator=(const MonitorStores&) = delete;

    static void setting(const cfg::TSetting& name, const QString& value);

private:
    QTemporaryDir FDir;
    std::unique_ptr<TcfgDMF> FCfg;
    std::unique_ptr<TmonitorDMF> FMonitor;
};

// A ticket source on a fresh point-of-sale database of the test server (MonitorStores), with a builder
// for its rows. The first load has already run, so tickets made afterwards are new.
class TicketSession {
public:
    // selectedInvents: the "selected_invents" setting; empty: the builder's default production point.
    explicit TicketSession(const QString& selectedInvents = QString());
    TicketSession(const TicketSession&) = delete;
    TicketSession& operator=(const TicketSession&) = delete;

    PosBuilder& pos() { return *FPos; }
    const QString& connectionString() const { return FConnectionString; }
    static void setting(const cfg::TSetting& name, const QString& value) {
        MonitorStores::setting(name, value);
    }

    // getBons(fullContent, showEmpty true, by time), and the one ticket of the list with that id (null
    // when it is not listed).
    static IInterfaceList load(bool fullContent = true);
    static std::shared_ptr<IBon> find(const IInterfaceList& list, int id);
    static std::shared_ptr<IBon> loadOne(int id, bool fullContent = true);

private:
    QString FConnectionString;
    std::unique_ptr<PosBuilder> FPos;
    std::unique_ptr<MonitorStores> FStores;
};
