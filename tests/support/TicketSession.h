#pragma once

#include "Interfaces.h"
#include "PosBuilder.h"
#include "monitorDM.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TcfgDMF;

// A ticket source on a fresh point-of-sale database of the test server, reached the way the program
// reaches it: its own settings file ("config", "alias"), the configuration rows of the alias and the
// account, then TmonitorDMF. The first load has already run, so tickets made afterwards are new.
class TicketSession {
public:
    // selectedInvents: the "selected_invents" setting; empty: the builder's default production point.
    explicit TicketSession(const QString& selectedInvents = QString());
    ~TicketSession();
    TicketSession(const TicketSession&) = delete;
    TicketSession& operator=(const TicketSession&) = delete;

    PosBuilder& pos() { return *FPos; }
    const QString& connectionString() const { return FConnectionString; }
    static void setting(const QString& key, const QString& value);

    // getBons(fullContent, showEmpty true, by time), and the one ticket of the list with that id (null
    // when it is not listed).
    static IInterfaceList load(bool fullContent = true);
    static std::shared_ptr<IBon> find(const IInterfaceList& list, int id);
    static std::shared_ptr<IBon> loadOne(int id, bool fullContent = true);

private:
    QTemporaryDir FDir;
    QString FConnectionString;
    std::unique_ptr<PosBuilder> FPos;
    std::unique_ptr<TcfgDMF> FCfg;
    std::unique_ptr<TmonitorDMF> FMonitor;
};
