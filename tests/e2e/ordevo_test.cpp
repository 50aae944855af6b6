// labels: e2e
// The built program as a cook meets it: its own process on a virtual display, real key presses, the
// private database server, and the faults a kitchen meets.
#include "ConfigBuilder.h"
#include "Desktop.h"
#include "PosBuilder.h"
#include "TestServer.h"

#include "Clock.h"

#include <QDir>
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
