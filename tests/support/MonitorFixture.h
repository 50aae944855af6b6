#pragma once

// A ticket source on a fresh point-of-sale database of the test server (MonitorStores), the production point
// "Grill" chosen. Nothing is loaded yet, so the first getBons is a first load. Sounds are recorded, not
// played.

#include "Clock.h"
#include "ErrorOf.h"
#include "FIB.h"
#include "PosBuilder.h"
#include "PrintQString.h"
#include "Sound.h"
#include "TestServer.h"
#include "TicketSession.h"
#include "cfgSettings.h"
#include "ifcobj.h"
#include "monitorDM.h"
#include "touchElement.h"

#include <QScopeGuard>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

class RecordingSoundPlayer : public ISoundPlayer {
public:
    void playSound(const QString& fileName) override { played << fileName; }
    // What was played since the last call.
    QStringList take() {
        QStringList result = played;
        played.clear();
        return result;
    }
    QStringList played;
};

// Reaches the ticket source's statements, to run them as the ticket model does.
struct TmonitorDMFProbe {
    using Row = std::map<QString, QString>;

    static TmonitorDMF& module() { return *TmonitorDMF::instance(); }

    // Runs one of the module's statements in its read transaction; every row, column name to text.
    static std::vector<Row> run(TpFIBQuery TmonitorDMF::*query, const std::map<QString, QString>& macros,
                                const std::map<QString, int>& params) {
        TmonitorDMF& m = module();
        m.ensureConnected();
        TpFIBQuery& q = m.*query;
        for (const auto& [name, text] : macros)
            q.setMacro(name, text);
        for (const auto& [name, value] : params)
            q.ParamByName(name).setAsInteger(value);
        std::vector<Row> rows;
        TFIBTransactionScope read(m.loadTransaction);
        const auto close = qScopeGuard([&q] { q.Close(); });
        q.ExecQuery();
        while (!q.Eof()) {
            Row row;
            for (int i = 0; i < q.FieldCount(); ++i)
                row[q.FieldName(i)] =
                    q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString();
            rows.push_back(row);
            q.Next();
        }
        return rows;
    }

    static std::vector<Row> content(int bonId, const QString& groupModifiers) {
        return run(&TmonitorDMF::getBonContentQ,
                   {{"GROUP_MODIFIERS", TmonitorDMF::idListMacro(groupModifiers)}},
                   {{"ID_SMETKA_BON", bonId}});
    }
    static std::vector<Row> lines(int bonId) {
        return run(&TmonitorDMF::getBonLinesQ, {}, {{"ID_SMETKA_BON", bonId}});
    }

    // How often the ticket and content statements have been prepared.
    static quint64 bonsPrepares() { return module().getBonsQ.prepareCount(); }
    static quint64 contentPrepares() { return module().getBonContentQ.prepareCount(); }

    // Runs f between every completion's procedure and its commit; nullptr ends it.
    static void beforeLineCommit(void (*f)()) { TmonitorDMF::FBeforeLineCommit = f; }
};

class MonitorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dsn = TestServer::instance().createPosDatabase();
        pos = std::make_unique<PosBuilder>(dsn);
        stores = std::make_unique<MonitorStores>(dsn);
        grill = pos->invent(QStringLiteral("Grill"));
        set(cfg::selectedInvents, QString::number(grill));
        setSoundPlayer(&sounds);
    }

    void TearDown() override {
        setSoundPlayer(nullptr);
        setNowOverride(std::nullopt);
        stores.reset();
    }

    static void set(const cfg::TSetting& name, const QString& value) { MonitorStores::setting(name, value); }

    static std::shared_ptr<IBon> bonOf(const IInterfacePtr& item) {
        std::shared_ptr<IBon> bon;
        castInterface(item, IBon::IID, bon);
        return bon;
    }
    static std::vector<int> ids(const IInterfaceList& list) {
        std::vector<int> result;
        for (const IInterfacePtr& item : *list)
            result.push_back(bonOf(item)->getId());
        return result;
    }
    static std::vector<int> seqNos(const IInterfaceList& list) {
        std::vector<int> result;
        for (const IInterfacePtr& item : *list) {
            std::shared_ptr<ITouchElement> card;
            castInterface(item, ITouchElement::IID, card);
            result.push_back(card->getSeqNo());
        }
        return result;
    }
    // A reload as the main window's monitor view makes it, then the board's one-second check.
    QStringList reloadAndCheck() {
        IInterfaceList list = TmonitorDMF::getBons(false, false, bsTime);
        TmonitorDMF::checkNewBons(list);
        return sounds.take();
    }
    QString dsn;
    std::unique_ptr<PosBuilder> pos;
    std::unique_ptr<MonitorStores> stores;
    RecordingSoundPlayer sounds;
    int grill = 0;
};
