// labels: db
// The ticket source: connection and patch level, ticket loading, the editor's read, the one write, the
// production point and modifier lists.
#include "MonitorFixture.h"

#include "Application.h"
#include "DefaultPort.h"
#include "bonEditor.h"
#include "cfgDM.h"
#include "cfgSettings.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Every ticket in this file starts on the same day, so the sort cases below differ only by hour
// and minute.
TDateTime at(int hour, int minute) {
    return EncodeDate(2024, 3, 1) + EncodeTime(hour, minute, 0, 0);
}

} // namespace

// Every macro starts with -1, so the id list is never empty. Only items that are whole numbers
// follow it, in the setting's order. "5,x,7" loses only the x. "1) or (1=1" is a single item that
// is no number, so nothing follows the -1. "-2,+8" keeps both signs' values, with the plus
// dropped. The eleven-digit value is dropped as well.
TEST(MonitorIdList, onlyWholeNumbersReachTheMacro) {
    const struct {
        const char* setting;
        const char* macro;
    } cases[] = {
        {"", "-1"},
        {"7", "-1,7"},
        {"5,,3", "-1,5,3"},
        {"5,x,7", "-1,5,7"},
        {"1) or (1=1", "-1"},
        {"1,2) or (1=1", "-1,1"},
        {"3;delete from stock", "-1"},
        {"-2,+8", "-1,-2,8"},
        {"99999999999", "-1"},
    };
    // The setting is streamed into each failure message, so a failing case names its input.
    for (const auto& c : cases)
        EXPECT_EQ(TmonitorDMF::idListMacro(QString::fromLatin1(c.setting)), QString::fromLatin1(c.macro))
            << c.setting;
}

using Monitor = MonitorFixture;

// Versions 49 and 50 connect. Version 48 fails with its own number. A missing row, "4.9" and an
// empty text all report -1, so anything that is not a whole number counts as -1 against the
// required 49.
TEST_F(Monitor, patchLevelIsCheckedAtEveryConnect) {
    const struct {
        std::optional<QString> version;
        const char* error; // null: connects
    } cases[] = {
        {QStringLiteral("49"), nullptr},
        {QStringLiteral("50"), nullptr},
        {QStringLiteral("48"), "Minimum Tolvane Quenlark patch required is 49, but 48 found!"},
        {std::nullopt, "Minimum Tolvane Quenlark patch required is 49, but -1 found!"},
        {QStringLiteral("4.9"), "Minimum Tolvane Quenlark patch required is 49, but -1 found!"},
        {QString(), "Minimum Tolvane Quenlark patch required is 49, but -1 found!"},
    };
    for (const auto& c : cases) {
        pos->setPatchVersion(c.version);
        // Invalidating drops the connection, so enumerateInvents connects anew and reads the
        // version set for this case.
        TmonitorDMF::invalidate();
        TStringList invents;
        EXPECT_EQ(errorOf([&] { TmonitorDMF::enumerateInvents(invents); }),
                  c.error ? QString::fromLatin1(c.error) : QStringLiteral("<none>"))
            << c.version.value_or("<no row>").toStdString();
    }
    // A failed check leaves the connection closed, so the next read connects and checks again.
    pos->setPatchVersion(QStringLiteral("49"));
    // The last case failed on an empty version. With 49 back, this read only succeeds if that
    // failure left no half-open connection behind.
    EXPECT_EQ(errorOf([] { TmonitorDMF::getBons(false, false, bsTime); }), "<none>");
}

TEST_F(Monitor, startConnectsAndMarksTheModuleStarted) {
    set(cfg::warningDuration, "10"); // nothing for the start to ask
    // Version 48 fails the connect that start makes, and the module stays unstarted.
    pos->setPatchVersion(QStringLiteral("48"));
    EXPECT_EQ(errorOf([] { TmonitorDMF::start(); }),
              "Minimum Tolvane Quenlark patch required is 49, but 48 found!");
    EXPECT_FALSE(TmonitorDMF::isStarted());

    pos->setPatchVersion(QStringLiteral("49"));
    TmonitorDMF::start();
    EXPECT_TRUE(TmonitorDMF::isStarted());
    // invalidate drops the connection but not the started flag, so the next read reconnects as a
    // started module.
    TmonitorDMF::invalidate();
    EXPECT_TRUE(TmonitorDMF::isStarted());

    // Once started, a missing alias stops the read silently.
    set(cfg::alias, QString());
    // EAbort is the silent exception: the read ends without a reported error.
    EXPECT_THROW(TmonitorDMF::getBons(false, false, bsTime), EAbort);
}

TEST_F(Monitor, droppedConnectionIsReplacedAtTheNextRead) {
    const int first = pos->ticket({.invent = grill});
    pos->line(first, pos->stock("Soup"));
    // This first read opens the connection that the statement below ends.
    ASSERT_EQ(ids(TmonitorDMF::getBons(false, false, bsTime)), std::vector<int>({first}));

    // The statement deletes every server attachment of the POS user, in upper case. This ends the
    // connection getBons holds, and the next read must notice and replace it.
    const QString dropPos = QStringLiteral("delete from mon$attachments where mon$user = '%1'")
                                .arg(TestServer::instance().posUser().toUpper());
    TestServer::instance().exec(dsn, dropPos);
    const int second = pos->ticket({.invent = grill});
    pos->line(second, pos->stock("Salad"));
    IInterfaceList list;
    // The read after the drop reconnects without throwing and sees both tickets.
    EXPECT_NO_THROW(list = TmonitorDMF::getBons(false, false, bsTime));
    ASSERT_TRUE(list);
    EXPECT_EQ(ids(list), std::vector<int>({first, second}));
    // Not a first load: the ticket that came meanwhile is new.
    EXPECT_FALSE(TmonitorDMF::isBonReaded(second));
    TmonitorDMF::checkNewBons(list);

    // The new connection passes the patch check again.
    pos->setPatchVersion(QStringLiteral("48"));
    // The drop forces a new connection, and that connection meets version 48.
    TestServer::instance().exec(dsn, dropPos);
    EXPECT_EQ(errorOf([] { TmonitorDMF::getBons(false, false, bsTime); }),
              "Minimum Tolvane Quenlark patch required is 49, but 48 found!");
}

TEST_F(Monitor, aDatabaseWithoutTicketTablesConnectsAndFailsTheRead) {
    pos->line(pos->ticket({.invent = grill}), pos->stock("Soup"));
    // Without select rights on the line table, the ticket read fails on an open connection rather
    // than at connect.
    pos->exec(QStringLiteral("revoke select on smetka_trans from %1").arg(TestServer::instance().posUser()));
    const QString error = errorOf([] { TmonitorDMF::getBons(false, false, bsTime); });
    EXPECT_NE(error, "<none>");
    // The connection stays open: the production points still read.
    TStringList invents;
    // Reading production points needs no ticket table, so it succeeds on the same connection and
    // finds only grill.
    EXPECT_NO_THROW(TmonitorDMF::enumerateInvents(invents));
    EXPECT_EQ(invents.Count(), 1);
}

// The setting chooses grill and bar. Other's ticket and the ticket whose sales object 9999 does
// not exist never appear in any order.
TEST_F(Monitor, ticketsComeInTheChosenOrderWithTiesByTicketId) {
    const int bar = pos->invent("Bar");
    const int other = pos->invent("Other");
    set(cfg::selectedInvents, QStringLiteral("%1,%2").arg(grill).arg(bar));
    const QString ann = pos->waiter("Ann"), bob = pos->waiter("Bob"), cid = pos->waiter("Cid");
    const int soup = pos->stock("Soup");
    auto make = [&](int invent, const QString& waiter, const char* table, TDateTime start) {
        const int id = pos->ticket({.invent = invent, .waiter = waiter, .table = table, .start = start});
        pos->line(id, soup);
        return id;
    };
    const int t1 = make(grill, bob, "3", at(10, 5));
    const int t2 = make(bar, ann, "1", at(10, 1));
    const int t3 = make(grill, ann, "3", at(10, 5));
    const int t4 = make(bar, cid, "0", at(10, 3));
    make(other, ann, "1", at(10, 0));                                // a production point not chosen
    pos->line(pos->ticket({.invent = grill, .object = 9999}), soup); // its sales object is missing

    // Each case is traced from the made tickets. By time: t2 at 10:01, t4 at 10:03, then t1 and
    // t3, which tie at 10:05 and go by id. By waiter: Ann's t2 and t3, then Bob's t1, then Cid's
    // t4. By table: "0", "1", then both "3" tickets by id. By production point, bar's tickets come
    // before grill's.
    const struct {
        TBonSort sort;
        std::vector<int> order;
    } cases[] = {
        {bsTime, {t2, t4, t1, t3}},
        {bsWaiter, {t2, t3, t1, t4}},
        {bsTable, {t4, t2, t1, t3}},
        {bsInvent, {t2, t4, t1, t3}},
    };
    for (const auto& c : cases) {
        const IInterfaceList list = TmonitorDMF::getBons(false, false, c.sort);
        EXPECT_EQ(ids(list), c.order) << int(c.sort);
        // Sequence numbers follow the listed order whatever the sort, always 1 to 4.
        EXPECT_EQ(seqNos(list), std::vector<int>({1, 2, 3, 4})) << int(c.sort);
    }
}

// done has only a complete line. open2 has one open and one complete line, so it still counts as
// open. empty has no line at all.
TEST_F(Monitor, firstLoadAcknowledgesEveryTicketReadAndNumbersTheListedOnes) {
    const int soup = pos->stock("Soup");
    const int done = pos->ticket({.invent = grill});
    pos->complete(pos->line(done, soup));
    const int open1 = pos->ticket({.invent = grill});
    pos->line(open1, soup);
    const int empty = pos->ticket({.invent = grill}); // no lines: complete
    const int open2 = pos->ticket({.invent = grill});
    pos->line(open2, soup);
    pos->complete(pos->line(open2, soup));

    // The first load lists only the open tickets but acknowledges every ticket it read, complete
    // ones included. That is why the first reload of the board is silent.
    IInterfaceList list = TmonitorDMF::getBons(false, false, bsTime);
    EXPECT_EQ(ids(list), std::vector<int>({open1, open2}));
    EXPECT_EQ(seqNos(list), std::vector<int>({1, 2}));
    for (int id : {done, open1, empty, open2})
        EXPECT_TRUE(TmonitorDMF::isBonReaded(id)) << id;

    // Later loads acknowledge nothing by themselves.
    const int later = pos->ticket({.invent = grill});
    pos->line(later, soup);
    // With the second argument true, the complete tickets done and empty are listed too. The
    // numbering then runs 1 to 5 over all of them.
    list = TmonitorDMF::getBons(false, true, bsTime);
    EXPECT_EQ(ids(list), std::vector<int>({done, open1, empty, open2, later}));
    EXPECT_EQ(seqNos(list), std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_FALSE(TmonitorDMF::isBonReaded(later));
    // markBonReaded is how a later ticket becomes acknowledged, since getBons no longer does it.
    TmonitorDMF::markBonReaded(later);
    EXPECT_TRUE(TmonitorDMF::isBonReaded(later));

    // After an invalidate the next load is a first load again.
    const int afterMenu = pos->ticket({.invent = grill});
    pos->line(afterMenu, soup);
    // invalidate also forgets which tickets were read, as the next check on open1 shows.
    TmonitorDMF::invalidate();
    EXPECT_FALSE(TmonitorDMF::isBonReaded(open1));
    // This is a first load again, so afterMenu, posted before the invalidate, is acknowledged
    // here.
    TmonitorDMF::getBons(false, false, bsTime);
    EXPECT_TRUE(TmonitorDMF::isBonReaded(afterMenu));
}

TEST_F(Monitor, noProductionPointChosenReadsNoTicket) {
    pos->line(pos->ticket({.invent = grill}), pos->stock("Soup"));
    set(cfg::selectedInvents, QString());
    // Even the history-style read, which lists every ticket, finds none when no production point
    // is chosen.
    EXPECT_EQ(TmonitorDMF::getBons(true, true, bsTime)->Count(), 0);
    EXPECT_EQ(TmonitorDMF::getSelectedInventNames(), QString());
}

// Setting texts reach the SQL only as whole numbers.
TEST_F(Monitor, settingsCannotChangeWhatTheQueriesDo) {
    const int t = pos->ticket({.invent = grill});
    pos->line(t, pos->stock("Soup"));
    // In each text, %1 becomes grill's id. Every resulting text is one item that is no whole
    // number, including "G " with its trailing space. The list therefore shrinks to -1 and no
    // ticket is read.
    for (const char* setting : {"%1) or (1=1", "0) or SB.ID_INVENT in (%1", "x", "%1 "}) {
        const QString value = QString::fromLatin1(setting).replace("%1", QString::number(grill));
        set(cfg::selectedInvents, value);
        EXPECT_EQ(ids(TmonitorDMF::getBons(true, true, bsTime)), std::vector<int>()) << value.toStdString();
    }
    set(cfg::selectedInvents, QStringLiteral("x,%1,y").arg(grill));
    // "x,G,y" keeps only the id G, so the ticket comes back.
    EXPECT_EQ(ids(TmonitorDMF::getBons(true, true, bsTime)), std::vector<int>({t}));

    // Group modifiers 5 and 7 group the line; "x" is left out.
    const int side = pos->stock("Side", true, true, QString(), 5);
    const int sauce = pos->stock("Sauce", true, true, QString(), 7);
    const int line = pos->line(t, pos->stock("Steak"));
    pos->modifier(line, side);
    pos->modifier(line, sauce);
    set(cfg::groupModifiers, QStringLiteral("5,x,7"));
    // The card rows come through the ticket's ITouchElement interface. The grouped line's text
    // joins both modifier names with ", " in either order.
    const std::shared_ptr<IBon> bon = bonOf(TmonitorDMF::getBons(true, true, bsTime)->Items(0));
    std::shared_ptr<ITouchElement> card;
    castInterface(bon, ITouchElement::IID, card);
    QStringList texts;
    for (int i = 0; i < card->getRowCount(); ++i)
        texts << card->getRow(i)->getLeftText();
    EXPECT_TRUE(texts.contains("Side, Sauce") || texts.contains("Sauce, Side"))
        << texts.join('|').toStdString();
    // Modifier rows carry a " *" prefix, as the content query shows. No star means both modifiers
    // went into the group instead of rows of their own.
    EXPECT_FALSE(texts.join('|').contains('*')) << "grouping modifiers have no rows of their own";

    set(cfg::groupModifiers, QStringLiteral("5) or (1=1"));
    // An injected group setting reduces to -1 like any other non-number, and the read still runs.
    EXPECT_NO_THROW(TmonitorDMF::getBons(true, true, bsTime));
}

TEST_F(Monitor, statementsArePreparedOncePerConnection) {
    const int soup = pos->stock("Soup");
    for (int i = 0; i < 3; ++i)
        pos->line(pos->ticket({.invent = grill}), soup);
    TmonitorDMF::getBons(false, false, bsTime);
    // The counters are taken after the first read has prepared its statements. Three more reads on
    // the same connection must leave them unchanged.
    const quint64 bons = TmonitorDMFProbe::bonsPrepares();
    const quint64 content = TmonitorDMFProbe::contentPrepares();
    for (int i = 0; i < 3; ++i)
        TmonitorDMF::getBons(false, false, bsTime);
    EXPECT_EQ(TmonitorDMFProbe::bonsPrepares(), bons);
    EXPECT_EQ(TmonitorDMFProbe::contentPrepares(), content);
}

TEST_F(Monitor, editorReadsOneTicketOrReportsItGone) {
    const int t = pos->ticket({.invent = grill, .bonNum = "B-7"});
    pos->line(t, pos->stock("Soup"));
    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(t);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->getId(), t);
    EXPECT_EQ(editor->getBonNumber(), "B-7");
    EXPECT_EQ(editor->getLines()->Count(), 1);

    // Deleting the ticket's production-point row makes the editor read find nothing. This gives
    // the same error as an id that never existed.
    pos->exec(QStringLiteral("delete from smetka_bon_invent where id_smetka_invent = %1").arg(t));
    EXPECT_EQ(errorOf([&] { TmonitorDMF::getBonEditor(t); }),
              QStringLiteral("No bon found with id = %1").arg(t));
    EXPECT_EQ(errorOf([] { TmonitorDMF::getBonEditor(4711); }), "No bon found with id = 4711");
    // The read transaction was rolled back: reads go on.
    EXPECT_NO_THROW(TmonitorDMF::getBons(false, false, bsTime));
}

// The check constraint refuses a completion row for line b only. Completion is a row in that
// table, and completing b fails at insert.
TEST_F(Monitor, lineCompletionIsCommittedOrRolledBack) {
    const int t = pos->ticket({.invent = grill});
    const int soup = pos->stock("Soup");
    const int a = pos->line(t, soup);
    const int b = pos->line(t, soup);
    // Line b cannot be completed.
    pos->exec(QStringLiteral(
                  "alter table smetka_line_complete add constraint lc_refuse check (id_smetka_line <> %1)")
                  .arg(b));
    TmonitorDMF::getBonEditor(t);

    TmonitorDMF::setLineComplete(a, true);
    // pos reads over its own connection, so seeing the completion there proves it was committed.
    EXPECT_TRUE(pos->isComplete(a)); // seen by another connection: committed
    TmonitorDMF::setLineComplete(a, true);
    // A second completion of a complete line adds no second row.
    EXPECT_EQ(pos->completeRowCount(a), 1);
    TmonitorDMF::setLineComplete(a, false);
    EXPECT_FALSE(pos->isComplete(a));

    // The server reports the constraint name in upper case, so the match uses LC_REFUSE.
    EXPECT_TRUE(errorOf([&] { TmonitorDMF::setLineComplete(b, true); }).contains("LC_REFUSE"));
    EXPECT_FALSE(pos->isComplete(b));
    // The write transaction was rolled back, so the next write starts afresh.
    TmonitorDMF::setLineComplete(a, true);
    EXPECT_TRUE(pos->isComplete(a));
}

TEST_F(Monitor, aServerThatStopsAnsweringFailsEachCallWithinItsBoundAndTheNextReadAfterReconnects) {
    const int t = pos->ticket({.invent = grill});
    const int line = pos->line(t, pos->stock("Soup"));
    const int done = pos->line(t, pos->stock("Salad"));
    TmonitorDMF::getBonEditor(t);
    TmonitorDMF::setLineComplete(done, true);
    TestServer& server = TestServer::instance();
    QString error;

    // While paused, the server accepts nothing. The write must give up after the answer bound,
    // with two seconds of slack.
    server.pause();
    EXPECT_LT(secondsOf([&] { TmonitorDMF::setLineComplete(line, true); }, error),
              kFIBAnswerTimeoutSeconds + 2);
    EXPECT_TRUE(error.contains("has not answered")) << error.toStdString();
    // The abandoned connection is made anew, which gives up after the connect bound.
    EXPECT_LT(secondsOf([] { TmonitorDMF::getBons(false, false, bsTime); }, error),
              kFIBConnectTimeoutSeconds + 2);
    EXPECT_NE(error, "<none>");
    server.resume();
    // After resume, the read reconnects. The completion written before the pause survives, and the
    // abandoned one was never committed.
    EXPECT_EQ(ids(TmonitorDMF::getBons(false, true, bsTime)), std::vector<int>({t}));
    EXPECT_FALSE(pos->isComplete(line)) << "the abandoned completion was committed";
    EXPECT_TRUE(pos->isComplete(done));

    // The connection test of a read that the server leaves unanswered is reported at once, not followed by a
    // reconnect that would wait again.
    server.pause();
    // Here the connection is still open. Its test query times out after the answer bound, and the
    // error is reported without a further connect that would add the connect bound.
    EXPECT_LT(secondsOf([] { TmonitorDMF::getBons(false, false, bsTime); }, error),
              kFIBAnswerTimeoutSeconds + 2);
    EXPECT_TRUE(error.contains("has not answered")) << error.toStdString();
    server.resume();
    TmonitorDMF::getBonEditor(t);
    TmonitorDMF::setLineComplete(line, true);
    EXPECT_TRUE(pos->isComplete(line));
}

// Once started, a configuration server that fails its test counts as none: its error is told, and every
// reconnect fails at once instead of trying the client's default server with the configuration account.
TEST_F(Monitor, aSilentConfigurationServerSendsNoConnectionElsewhere) {
    const int t = pos->ticket({.invent = grill});
    pos->line(t, pos->stock("Soup"));
    set(cfg::warningDuration, "10");
    TmonitorDMF::start();
    QStringList handled;
    // Errors passed to the application's handler are collected instead of shown. This lets the
    // test count what was reported apart from what was thrown.
    TApplication::setExceptionHandler([&](const Exception& e) { handled << e.message(); });
    // The scope guards restore the handler and resume the server even when the ASSERT below
    // returns early.
    const auto unhook = qScopeGuard([] { TApplication::setExceptionHandler({}); });
    TestServer& server = TestServer::instance();
    const auto resume = qScopeGuard([&server] { server.resume(); });

    // As after the settings menu: both connections let go, then the reload and a second remote read.
    server.pause();
    TcfgDMF::invalidate();
    TmonitorDMF::invalidate();
    const QString none = QStringLiteral("No configuration server is set");
    // Both calls throw the same text because the configuration server failed its test. Each
    // failure's own cause reaches the handler, two in all.
    EXPECT_EQ(errorOf([] { TmonitorDMF::getBons(false, false, bsTime); }), none);
    EXPECT_EQ(errorOf([] { TcfgDMF::getRemoteCfgValue(QStringLiteral("db.system.user")); }), none);
    ASSERT_EQ(handled.size(), 2);
    // std::exchange empties handled, so the final check sees only messages from after the resume.
    for (const QString& error : std::exchange(handled, {}))
        EXPECT_TRUE(error.contains("has not answered within")) << error.toStdString();
    // No attempt reached the client's default server, so the configuration account was never sent
    // elsewhere.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());

    server.resume();
    EXPECT_EQ(ids(TmonitorDMF::getBons(false, false, bsTime)), std::vector<int>({t}));
    EXPECT_TRUE(handled.isEmpty()) << handled.join(u';').toStdString();
}

TEST_F(Monitor, productionPointsAndModifiersAreListedByName) {
    const int bar = pos->invent("Bar");
    const int wine = pos->stock("Wine");
    const int side = pos->stock("Side", true);
    const int extra = pos->stock("Extra cheese", true);
    pos->stock("Old sauce", true, false);
    Q_UNUSED(wine);

    TStringList list;
    // The stale entry must disappear: each enumeration clears the list before filling it, sorted
    // by name.
    list.Add("stale=1");
    TmonitorDMF::enumerateInvents(list);
    EXPECT_EQ(list.lines(),
              QStringList({QStringLiteral("%1=Bar").arg(bar), QStringLiteral("%1=Grill").arg(grill)}));
    // Wine is no modifier, and Old sauce, made with false as third argument, is left out. Only two
    // modifiers remain.
    TmonitorDMF::enumerateModifiers(list);
    EXPECT_EQ(list.lines(), QStringList({QStringLiteral("%1=Extra cheese").arg(extra),
                                         QStringLiteral("%1=Side").arg(side)}));
}

TEST_F(Monitor, selectedInventNamesFollowTheSettingsOrder) {
    pos->invent("Bar", 3);
    pos->invent("Grill 2", 5);
    const struct {
        const char* setting;
        const char* names;
    } cases[] = {
        {"5,,3", "Grill 2, Bar"}, {"3,9,5", "Bar, Grill 2"}, {",,5", "Grill 2"}, {"9", ""}, {" 3", ""},
    };
    for (const auto& c : cases) {
        set(cfg::selectedInvents, QString::fromLatin1(c.setting));
        EXPECT_EQ(TmonitorDMF::getSelectedInventNames(), QString::fromLatin1(c.names)) << c.setting;
    }
}

// The content and lines queries, run as the ticket and the editor run them.
TEST_F(Monitor, contentQueryGroupsLinesUnderTheirGroupModifiers) {
    const int side = pos->stock("Side", true);
    const int wellDone = pos->stock("Well done", true);
    const int chili = pos->stock("Chili", true);
    const int t = pos->ticket({.invent = grill});
    const int soup = pos->line(t, pos->stock("Soup"), 2);
    const int steak = pos->line(t, pos->stock("Steak"));
    pos->modifier(steak, wellDone);
    pos->modifier(steak, side);
    pos->modifier(steak, chili);
    const int fish = pos->line(t, pos->stock("Fish"), 1.5);
    pos->modifier(fish, side);
    pos->complete(fish);
    pos->line(t, 9999); // an item without a STOCK row is not read
    const QString groups = QStringLiteral("%1,%2").arg(side).arg(wellDone);

    // Fish's row comes before steak's although steak is the earlier line, which matches ordering
    // by group text. The 9999 line has no STOCK row and is missing.
    auto rows = TmonitorDMFProbe::content(t, groups);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["GROUP_NAME"], "");
    EXPECT_EQ(rows[0]["ID_SMETKA_LINE"], QString::number(soup));
    EXPECT_EQ(rows[0]["IS_MODIFIER"], "0");
    EXPECT_EQ(rows[0]["STOCK_NAME"], "Soup");
    EXPECT_DOUBLE_EQ(rows[0]["QTY"].toDouble(), 2);
    EXPECT_EQ(rows[1]["GROUP_NAME"], "Side");
    EXPECT_EQ(rows[1]["ID_SMETKA_LINE"], QString::number(fish));
    EXPECT_EQ(rows[1]["IS_COMPLETE"], "1");
    EXPECT_DOUBLE_EQ(rows[1]["QTY"].toDouble(), 1.5);
    EXPECT_TRUE(rows[2]["GROUP_NAME"] == "Side, Well done" || rows[2]["GROUP_NAME"] == "Well done, Side")
        << rows[2]["GROUP_NAME"].toStdString();
    EXPECT_EQ(rows[2]["ID_SMETKA_LINE"], QString::number(steak));
    EXPECT_EQ(rows[2]["IS_MODIFIER"], "0");
    EXPECT_EQ(rows[2]["IS_COMPLETE"], "0");
    // The steak's one other modifier has its own row, after the line's row, with the line's values.
    EXPECT_EQ(rows[3]["ID_SMETKA_LINE"], QString::number(steak));
    EXPECT_EQ(rows[3]["IS_MODIFIER"], "1");
    EXPECT_EQ(rows[3]["STOCK_NAME"], " *Chili");
    EXPECT_EQ(rows[3]["GROUP_NAME"], rows[2]["GROUP_NAME"]);
    for (const auto& row : rows) {
        EXPECT_EQ(row.at("IS_VOID"), "0");
        EXPECT_EQ(row.at("IS_VOID_BON"), "0");
    }

    // Without group modifiers every modifier is a row and no line has a group.
    rows = TmonitorDMFProbe::content(t, QString());
    // Without groups, soup gives one row, steak gives one plus three and fish gives one plus one,
    // which makes seven.
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& row : rows)
        EXPECT_EQ(row.at("GROUP_NAME"), "");

    // The editor's lines: every modifier is a row, by line then modifier flag, no group column.
    const auto lines = TmonitorDMFProbe::lines(t);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].count("GROUP_NAME"), 0u);
    std::vector<std::pair<QString, QString>> order;
    for (const auto& row : lines)
        order.emplace_back(row.at("ID_SMETKA_LINE"), row.at("IS_MODIFIER"));
    const QString s = QString::number(soup), k = QString::number(steak), f = QString::number(fish);
    // The editor orders by line and then modifier flag, so each line's row comes before its
    // modifiers.
    EXPECT_EQ(order, (std::vector<std::pair<QString, QString>>{
                         {s, "0"}, {k, "0"}, {k, "1"}, {k, "1"}, {k, "1"}, {f, "0"}, {f, "1"}}));
}

TEST_F(Monitor, contentQueryTextsVoidsAndLimits) {
    // Status -1 voids the whole ticket. The line is made with quantity 3 and void -1, and its rows
    // show the voided quantity.
    const int t = pos->ticket({.invent = grill, .status = -1});
    const QString longName = QStringLiteral("Caramelised onions with a hint of thyme"); // 39 characters
    const int mod = pos->stock(longName, true);
    const int borscht = pos->line(t, pos->stock(QStringLiteral("Борщ")), 3, 1, -1);
    pos->modifier(borscht, mod);
    pos->modifier(borscht, pos->stock(QStringLiteral("Сметана"), true));
    pos->modifier(borscht, 8888); // a modifier without a STOCK row

    auto rows = TmonitorDMFProbe::content(t, QString());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["STOCK_NAME"], QStringLiteral("Борщ"));
    QStringList modifierNames;
    for (size_t i = 1; i < rows.size(); ++i)
        modifierNames << rows[i]["STOCK_NAME"];
    modifierNames.sort();
    // The 39-character name keeps 28 characters after the " *" prefix. The modifier without a
    // STOCK row has a null name.
    EXPECT_EQ(modifierNames, QStringList({" *" + longName.left(28), QStringLiteral(" *Сметана"), "<null>"}));
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(row.at("QTY").toDouble(), 1) << "a void ticket shows the voided quantity";
        EXPECT_EQ(row.at("IS_VOID"), "1");
        EXPECT_EQ(row.at("IS_VOID_BON"), "1");
    }

    // The group text is cut to 255 characters; Cyrillic names group like any other.
    QString groups;
    const int line = pos->line(t, pos->stock("Plate"));
    for (int i = 0; i < 3; ++i) {
        // The three names are 100 copies each of Ж, З and И. Joined with ", " they make 304
        // characters, over the 255 limit. The trailing comma in groups gives an empty item, which
        // is dropped.
        const int m = pos->stock(QString(100, QChar(char16_t(u'Ж' + i))), true);
        pos->modifier(line, m);
        groups += QString::number(m) + ',';
    }
    rows = TmonitorDMFProbe::content(t, groups);
    const auto grouped = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
        return r.at("ID_SMETKA_LINE") == QString::number(line);
    });
    ASSERT_NE(grouped, rows.end());
    EXPECT_EQ(grouped->at("GROUP_NAME").size(), 255);
    // Wherever З's name falls, it starts by character 204 at the latest. Its first 50 characters
    // end by 254 and survive the cut to 255.
    EXPECT_TRUE(grouped->at("GROUP_NAME").contains(QString(100, QChar(u'З')).left(50)));
}
