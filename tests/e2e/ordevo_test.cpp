// labels: e2e
// The built program as a cook meets it: its own process on a virtual display, real key presses, the
// private database server, and the faults a kitchen meets.
#include "ConfigBuilder.h"
#include "Desktop.h"
#include "PosBuilder.h"
#include "SilentListener.h"
#include "TestServer.h"

#include "Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QRgb kNewTicket = qRgb(255, 213, 213);
const QRgb kFocused = qRgb(0, 255, 0);

void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// A reload runs every five seconds; seven covers one whatever the phase.
void waitForReload() {
    pause(7000);
}

// Seconds until done() holds, polled; -1 when it does not within timeoutS.
template <class F> double secondsUntil(F done, double timeoutS) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutS * 1000) {
        if (done())
            return t.elapsed() / 1000.0;
        pause(200);
    }
    return -1;
}

// The longest a cook may wait for an error to show, or for a key to be taken, while the server is silent.
const double kBoundS = 15;

class OrdevoE2E : public ::testing::Test {
protected:
    void SetUp() override {
        TestServer& server = TestServer::instance();
        if (!server.running())
            server.start();
        dsn = server.createPosDatabase();
        db = std::make_unique<PosBuilder>(dsn);
        grill = db->invent(QStringLiteral("Grill"));
        burger = db->stock(QStringLiteral("Beef Burger"));
        salad = db->stock(QStringLiteral("Caesar Salad"));
        server.resetConfig();
        ConfigBuilder cfg;
        cfg.database(QStringLiteral("kitchen"), dsn);
        cfg.posAccount();
        desktop = std::make_unique<Desktop>();
        ordevo = std::make_unique<OrdevoProcess>(*desktop);
    }

    void TearDown() override {
        TestServer::instance().resume();
        ordevo.reset();
        desktop.reset();
        if (!TestServer::instance().running())
            TestServer::instance().start();
    }

    QString settings() const {
        return QStringLiteral("config=%1\r\nalias=kitchen\r\nselected_invents=%2\r\nwarning_duration=30\r\n")
            .arg(TestServer::instance().host())
            .arg(grill);
    }

    // A ticket with the given number of lines, started minutesAgo.
    std::pair<int, QList<int>> ticket(double minutesAgo, int lines) {
        PosTicket t;
        t.invent = grill;
        t.start = Now() - minutesAgo / 1440.0;
        const int id = db->ticket(t);
        QList<int> ids;
        for (int i = 0; i < lines; ++i)
            ids << db->line(id, i % 2 ? salad : burger, 1 + i);
        return {id, ids};
    }

    void startAndWaitForMainWindow() {
        ordevo->writeSettings(settings());
        ordevo->start();
        ASSERT_NE(desktop->waitForWindow(QStringLiteral("^Ordevo$")), 0u) << "no main window";
        pause(1500);
    }

    int cards() { return countCards(desktop->screenshot()); }
    int errors() const { return int(ordevo->readLog().count(QStringLiteral("[error]: "))); }
    bool errorBarShown() { return countColour(desktop->screenshot(), qRgb(255, 0, 0), 900) > 0; }
    // Seconds until the error log gains an entry, -1 when none comes within the bound (and a little).
    double secondsUntilAnError() {
        const int before = errors();
        return secondsUntil([&] { return errors() > before; }, kBoundS + 5);
    }

    QString dsn;
    std::unique_ptr<PosBuilder> db;
    int grill = 0, burger = 0, salad = 0;
    std::unique_ptr<Desktop> desktop;
    std::unique_ptr<OrdevoProcess> ordevo;
};

TEST_F(OrdevoE2E, CookAcknowledgesOpensAndCompletesATicket) {
    ticket(20, 1);
    ticket(15, 2);
    ticket(10, 1);
    startAndWaitForMainWindow();
    EXPECT_EQ(cards(), 3);
    // The first load acknowledged what it read: nothing is new.
    EXPECT_EQ(countColour(desktop->screenshot(), kNewTicket), 0);

    const auto [fresh, lines] = ticket(0, 2);
    waitForReload();
    QImage shot = desktop->screenshot();
    EXPECT_EQ(countCards(shot), 4);
    EXPECT_GT(countColour(shot, kNewTicket), 0) << "the new ticket is not shown as new";

    desktop->type(QStringLiteral("4")); // first touch: acknowledged and focused
    pause(1200);
    shot = desktop->screenshot();
    EXPECT_EQ(countColour(shot, kNewTicket), 0);
    EXPECT_GT(countColour(shot, kFocused), 0);

    desktop->type(QStringLiteral("4")); // second touch: the editor
    pause(1500);
    desktop->key(QStringLiteral("F2")); // Complete All (F2)
    pause(1000);
    desktop->key(QStringLiteral("Escape"));
    pause(1000);
    for (int line : lines)
        EXPECT_EQ(db->completeRowCount(line), 1) << "line " << line;

    waitForReload();
    EXPECT_EQ(cards(), 3) << "a complete ticket stays in the monitor view";
    desktop->key(QStringLiteral("F3"));
    pause(2500);
    shot = desktop->screenshot();
    shot.save(QStringLiteral("/tmp/e2e-history.png"));
    EXPECT_EQ(countCards(shot), 4) << "the history view shows complete tickets too";
    EXPECT_TRUE(ordevo->running());
    EXPECT_TRUE(ordevo->readLog().isEmpty()) << qPrintable(ordevo->readLog());
}

TEST_F(OrdevoE2E, SurvivesTheServerGoingAwayAndACutConnection) {
    const auto [first, lines] = ticket(12, 2);
    ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cards(), 2);

    // A completion written before the faults stays written.
    desktop->type(QStringLiteral("1"));
    pause(1500);
    desktop->key(QStringLiteral("F2"));
    pause(1000);
    desktop->key(QStringLiteral("Escape"));
    pause(500);

    TestServer::instance().stop();
    waitForReload();
    EXPECT_TRUE(ordevo->running());
    EXPECT_TRUE(ordevo->readLog().contains(QStringLiteral("[error]: "))) << "the failure is not logged";
    EXPECT_EQ(cards(), 0) << "a failed load leaves an empty board";

    TestServer::instance().start();
    waitForReload();
    EXPECT_EQ(cards(), 1) << "the cards do not come back after the server returns";
    db = std::make_unique<PosBuilder>(dsn); // the builder's own connection went with the server
    for (int line : lines)
        EXPECT_EQ(db->completeRowCount(line), 1);

    const int entries = int(ordevo->readLog().count(QStringLiteral("[error]: ")));
    TestServer::instance().exec(dsn, QStringLiteral("delete from mon$attachments where mon$user = '%1'")
                                         .arg(TestServer::instance().posUser().toUpper()));
    waitForReload();
    EXPECT_EQ(cards(), 1);
    EXPECT_EQ(int(ordevo->readLog().count(QStringLiteral("[error]: "))), entries)
        << "a cut connection is reported instead of silently reopened";
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, AServerThatStopsAnsweringNeverFreezesTheDisplay) {
    const auto [done, doneLines] = ticket(12, 2);
    const auto [open, openLines] = ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cards(), 2);
    desktop->type(QStringLiteral("1")); // a completion written before the server stops
    pause(1500);
    desktop->key(QStringLiteral("F2"));
    pause(1000);
    desktop->key(QStringLiteral("Escape"));
    ASSERT_GE(secondsUntil([&] { return cards() == 1; }, kBoundS), 0);
    TestServer& server = TestServer::instance();

    // Stopped while the board waits for its next reload.
    server.pause();
    double s = secondsUntilAnError();
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the error came after " << s << " s";
    EXPECT_TRUE(errorBarShown());
    desktop->key(QStringLiteral("F8"));
    s = secondsUntil([&] { return desktop->windowExists(QStringLiteral("^Settings$")); }, kBoundS + 5);
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the settings menu came after " << s << " s";
    server.resume();
    desktop->key(QStringLiteral("Escape"));
    EXPECT_GE(secondsUntil([&] { return cards() == 1; }, kBoundS), 0) << "the board does not come back";

    // Stopped while the editor is open: the completion asked for is abandoned, never committed.
    desktop->type(QStringLiteral("1"));
    ASSERT_GE(secondsUntil([&] { return desktop->windowExists(QStringLiteral("^Edit Bon$")); }, kBoundS), 0);
    server.pause();
    desktop->key(QStringLiteral("F2"));
    s = secondsUntilAnError();
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the error came after " << s << " s";
    EXPECT_TRUE(ordevo->readLog().contains(QStringLiteral("has not answered")))
        << qPrintable(ordevo->readLog());
    desktop->key(QStringLiteral("Escape"));
    s = secondsUntil([&] { return !desktop->windowExists(QStringLiteral("^Edit Bon$")); }, kBoundS + 5);
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the editor closed after " << s << " s";
    server.resume();

    db = std::make_unique<PosBuilder>(dsn); // the builder's own connection may have gone meanwhile
    for (int line : openLines)
        EXPECT_EQ(db->completeRowCount(line), 0) << "the abandoned completion was committed";
    for (int line : doneLines)
        EXPECT_EQ(db->completeRowCount(line), 1) << "a completion made before is lost";
    // The open ticket is back on the next reload, without a restart.
    EXPECT_GE(secondsUntil([&] { return cards() == 1 && !errorBarShown(); }, kBoundS), 0);
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, AConfigurationServerThatNeverAnswersIsReportedAndTheDialogStillAnswers) {
    ticket(8, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cards(), 1);
    SilentListener silent;
    desktop->key(QStringLiteral("F8"));
    ASSERT_NE(desktop->waitForWindow(QStringLiteral("^Settings$")), 0u);
    desktop->key(QStringLiteral("F2")); // Configuration Server (F2): the password first
    pause(1000);
    desktop->type(QStringLiteral("ZUQ"));
    desktop->key(QStringLiteral("Return"));
    ASSERT_NE(desktop->waitForWindow(QStringLiteral("^Config Database$")), 0u);
    desktop->key(QStringLiteral("ctrl+a"));
    desktop->type(silent.host());
    desktop->key(QStringLiteral("Return")); // its connection test meets a server that never answers

    const double s = secondsUntilAnError();
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the error came after " << s << " s";
    EXPECT_TRUE(errorBarShown());
    // The dialog stays and takes the right server.
    EXPECT_TRUE(desktop->windowExists(QStringLiteral("^Config Database$")));
    desktop->key(QStringLiteral("ctrl+a"));
    desktop->type(TestServer::instance().host());
    desktop->key(QStringLiteral("Return"));
    EXPECT_GE(
        secondsUntil([&] { return !desktop->windowExists(QStringLiteral("^Config Database$")); }, kBoundS),
        0);
    desktop->key(QStringLiteral("Escape")); // the menu closes: everything is read again
    EXPECT_GE(secondsUntil([&] { return cards() == 1; }, kBoundS), 0);
    EXPECT_TRUE(
        ordevo->readSettings().contains(QStringLiteral("config=%1\r\n").arg(TestServer::instance().host())));
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, SettingsChangedThroughTheMenuKeepTheFileWhole) {
    ticket(8, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cards(), 1);
    desktop->key(QStringLiteral("F8")); // the settings menu
    pause(1000);
    desktop->key(QStringLiteral("F5")); // Functional Settings (F5): the password first
    pause(1000);
    desktop->type(QStringLiteral("ZUQ"));
    desktop->key(QStringLiteral("Return"));
    pause(1500);
    desktop->key(QStringLiteral("Return")); // OK in the functional settings: every value is written
    pause(1000);
    desktop->key(QStringLiteral("Escape")); // close the menu: everything is read again
    waitForReload();

    const QString text = ordevo->readSettings();
    for (const QString& line : settings().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(line + QStringLiteral("\r\n"))) << qPrintable(line);
    EXPECT_TRUE(text.contains(QStringLiteral("column.width=150\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(QDir(ordevo->folder()).entryList(QDir::Files).size(), 2) << "a stray file beside the settings";
    EXPECT_TRUE(ordevo->running());
    EXPECT_EQ(cards(), 1);
}

TEST_F(OrdevoE2E, ClosesOnTheTerminationSignal) {
    ticket(2, 1);
    startAndWaitForMainWindow();
    ordevo->terminate();
    EXPECT_EQ(ordevo->waitForExit(10000), 0);
}

TEST_F(OrdevoE2E, RefusesADatabaseBelowPatch49) {
    db->setPatchVersion(QStringLiteral("48"));
    ordevo->writeSettings(settings());
    ordevo->start();
    ASSERT_NE(desktop->waitForWindow(QStringLiteral("^Ordevo$")), 0u) << "no message box";
    pause(500);
    desktop->key(QStringLiteral("Return"));
    EXPECT_EQ(ordevo->waitForExit(), 1);
}

TEST_F(OrdevoE2E, GarbageInTheSettingsFileAsksForTheServerAndKeepsTheFile) {
    const QString garbage = QStringLiteral("\u00ff\u00fe garbage\r\n\u0001\u0002 no equals here\r\n====\r\n");
    ordevo->writeSettings(garbage);
    const QString before = ordevo->readSettings();
    ordevo->start();
    ASSERT_NE(desktop->waitForWindow(QStringLiteral(".*")), 0u);
    pause(1500);
    EXPECT_TRUE(ordevo->running());
    desktop->key(QStringLiteral("Escape")); // cancel the configuration server dialog
    EXPECT_EQ(ordevo->waitForExit(), 1);
    EXPECT_EQ(ordevo->readSettings(), before);
}

TEST_F(OrdevoE2E, AnUnreadableSettingsFileEndsWithAMessage) {
    QDir().mkpath(ordevo->settingsFile()); // a folder where the file should be
    ordevo->start();
    ASSERT_NE(desktop->waitForWindow(QStringLiteral("^Ordevo$")), 0u) << "no message box";
    pause(500);
    desktop->key(QStringLiteral("Return"));
    EXPECT_EQ(ordevo->waitForExit(), 1);
}

TEST_F(OrdevoE2E, KeepsRunningWhenTheLogCannotBeWritten) {
    ticket(3, 1);
    QDir().mkpath(ordevo->logFile()); // the log cannot be opened as a file
    startAndWaitForMainWindow();
    TestServer::instance().stop();
    waitForReload();
    EXPECT_TRUE(ordevo->running());
    EXPECT_GT(countColour(desktop->screenshot(), qRgb(255, 0, 0), 900), 0) << "no error bar";
    TestServer::instance().start();
    waitForReload();
    EXPECT_EQ(cards(), 1);
}

} // namespace
