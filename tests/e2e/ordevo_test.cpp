// labels: e2e
// The built program as a cook meets it: its own process on a virtual display, real key presses, the
// private database server, and the faults a kitchen meets.
#include "ChildProcess.h"
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "Desktop.h"
#include "PosBuilder.h"
#include "PrintQString.h"
#include "SilentListener.h"
#include "TestServer.h"

#include "Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

const QRgb kNewTicket = qRgb(255, 213, 213);
const QRgb kFocused = qRgb(0, 255, 0);
const QRgb kDialogFrame = qRgb(95, 88, 73);
const QRgb kOpenQuantity = qRgb(0, 0, 255);
const QRgb kBand = qRgb(128, 128, 128); // a card's sequence-number band

// Seconds until done() holds, polled; -1 when it does not within timeoutS.
double secondsUntil(const std::function<bool()>& done, double timeoutS) {
    QElapsedTimer t;
    t.start();
    return waitUntil(done, static_cast<int>(timeoutS * 1000)) ? t.elapsed() / 1000.0 : -1;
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

    // A ticket complete 20 minutes ago: only the history view shows it.
    void completeTicket() {
        const auto [id, lines] = ticket(20, 1);
        db->complete(lines.first());
    }
    // A new display of that size, with a window manager where asked, and the program for it.
    void useDesktop(QSize screen, bool windowManager = false) {
        ordevo.reset();
        desktop = std::make_unique<Desktop>(screen, windowManager);
        ordevo = std::make_unique<OrdevoProcess>(*desktop);
    }

    void startAndWaitForMainWindow() {
        ordevo->writeSettings(settings());
        ordevo->start();
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no main window";
    }

    int cards() { return countCards(desktop->screenshot()); }
    // The number of cards once the board shows `expected` of them, or when the time is up.
    int cardsWhen(int expected) {
        return countCards(desktop->waitForScreenshot(
            [expected](const QImage& shot) { return countCards(shot) == expected; }));
    }
    int logErrors() const { return int(ordevo->readLog().count(QStringLiteral("[error]: "))); }
    bool completed(const QList<int>& lines) const {
        return std::all_of(lines.begin(), lines.end(),
                           [this](int line) { return db->completeRowCount(line) == 1; });
    }
    // Opens the editor of the card with the given number, completes every line, closes it.
    void completeAllOnCard(const QString& number, const QList<int>& lines) {
        desktop->type(number);
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Edit Bon$")), 0u) << "no editor";
        desktop->key(QStringLiteral("F2")); // Complete All (F2)
        EXPECT_TRUE(waitUntil([&] { return completed(lines); }));
        desktop->key(QStringLiteral("Escape"));
        EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";
    }
    // Opens a dialog of the settings menu by its key, through the password prompt.
    void openSettingDialog(const QString& key, const QString& title) {
        desktop->key(QStringLiteral("F8"));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Settings$")), 0u) << "no settings menu";
        desktop->key(key);
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Enter Password$")), 0u) << "no password prompt";
        desktop->type(QStringLiteral("ZUQ"));
        desktop->key(QStringLiteral("Return"));
        ASSERT_NE(desktop->waitForFocus(title), 0u) << qPrintable(title);
    }
    bool errorBarShown() { return countColour(desktop->screenshot(), qRgb(255, 0, 0), 900) > 0; }
    // Seconds until the error log gains an entry, -1 when none comes within the bound (and a little).
    double secondsUntilAnError() {
        const int before = logErrors();
        return secondsUntil([&] { return logErrors() > before; }, kBoundS + 5);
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
    EXPECT_EQ(cardsWhen(3), 3);
    // The first load acknowledged what it read: nothing is new.
    EXPECT_EQ(countColour(desktop->screenshot(), kNewTicket), 0);

    const auto [fresh, lines] = ticket(0, 2);
    QImage shot = desktop->waitForScreenshot(
        [](const QImage& s) { return countCards(s) == 4 && countColour(s, kNewTicket) > 0; });
    EXPECT_EQ(countCards(shot), 4);
    EXPECT_GT(countColour(shot, kNewTicket), 0) << "the new ticket is not shown as new";

    desktop->type(QStringLiteral("4")); // first touch: acknowledged and focused
    shot = desktop->waitForScreenshot(
        [](const QImage& s) { return countColour(s, kNewTicket) == 0 && countColour(s, kFocused) > 0; });
    EXPECT_EQ(countColour(shot, kNewTicket), 0);
    EXPECT_GT(countColour(shot, kFocused), 0);

    completeAllOnCard(QStringLiteral("4"), lines); // second touch: the editor
    for (int line : lines)
        EXPECT_EQ(db->completeRowCount(line), 1) << "line " << line;

    EXPECT_EQ(cardsWhen(3), 3) << "a complete ticket stays in the monitor view";
    desktop->key(QStringLiteral("F3"));
    shot = desktop->waitForScreenshot([](const QImage& s) { return countCards(s) == 4; });
    shot.save(QStringLiteral("/tmp/e2e-history.png"));
    EXPECT_EQ(countCards(shot), 4) << "the history view shows complete tickets too";
    EXPECT_TRUE(ordevo->running());
    EXPECT_TRUE(ordevo->readLog().isEmpty()) << qPrintable(ordevo->readLog());
}

// Another display holds the second line in its own write: Complete All commits the first line and fails.
TEST_F(OrdevoE2E, ACompleteAllThatFailsAtTheSecondLineShowsTheFirstComplete) {
    const auto [id, lines] = ticket(5, 2);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    desktop->type(QStringLiteral("1"));
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Edit Bon$")), 0u) << "no editor";
    // Only the editor's line cards draw quantities in blue, and only for lines shown open; its cards are
    // stacked in one column, the first line on top.
    const auto openQuantities = [](const QImage& shot) {
        return colourBounds(shot.copy(colourBounds(shot, kDialogFrame)), kOpenQuantity, 0);
    };
    const QRect before = openQuantities(
        desktop->waitForScreenshot([&](const QImage& s) { return !openQuantities(s).isEmpty(); }));
    ASSERT_FALSE(before.isEmpty()) << "no open line in the editor";
    QRect after;
    {
        const UncommittedCompletion other(dsn, lines[1]);
        desktop->key(QStringLiteral("F2"));
        ASSERT_TRUE(waitUntil([&] { return logErrors() > 0; })) << "the failure is not reported";
        after = openQuantities(desktop->waitForScreenshot(
            [&](const QImage& s) { return openQuantities(s).top() > before.top(); }, 5000));
    }
    EXPECT_FALSE(after.isEmpty()) << "the line that failed is shown complete";
    EXPECT_GT(after.top(), before.top()) << "the first line, written, is still shown open";
    EXPECT_EQ(db->completeRowCount(lines[0]), 1);
    EXPECT_EQ(db->completeRowCount(lines[1]), 0);
    EXPECT_TRUE(ordevo->readLog().contains(QStringLiteral("UNIQUE KEY"))) << qPrintable(ordevo->readLog());
    desktop->key(QStringLiteral("Escape"));
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, ADoubleTapOnANewTicketAcknowledgesItWithoutOpeningIt) {
    ticket(10, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    ticket(0, 1);
    QImage shot = desktop->waitForScreenshot(
        [](const QImage& s) { return countCards(s) == 2 && countColour(s, kNewTicket) > 0; });
    const QRect fresh = colourBounds(shot, kNewTicket);
    ASSERT_FALSE(fresh.isEmpty()) << "the new ticket is not shown as new";
    const auto focusedIn = [](const QImage& s, const QRect& area) {
        return countColour(s.copy(area), kFocused, 0);
    };

    desktop->doubleClick(fresh.center());
    shot = desktop->waitForScreenshot(
        [&](const QImage& s) { return countColour(s, kNewTicket) == 0 && focusedIn(s, fresh) > 0; });
    EXPECT_EQ(countColour(shot, kNewTicket), 0) << "not acknowledged";
    EXPECT_GT(focusedIn(shot, fresh), 0) << "not focused";

    // An editor opened by the second press would take this key; the board takes it and moves the focus to
    // the older ticket.
    desktop->key(QStringLiteral("Up"));
    shot = desktop->waitForScreenshot(
        [&](const QImage& s) { return focusedIn(s, fresh) == 0 && countColour(s, kFocused) > 0; });
    EXPECT_EQ(focusedIn(shot, fresh), 0) << "the key did not reach the board";
    EXPECT_GT(countColour(shot, kFocused), 0);
    EXPECT_FALSE(desktop->windowExists(QStringLiteral("^Edit Bon$")));
    EXPECT_TRUE(ordevo->readLog().isEmpty()) << qPrintable(ordevo->readLog());
}

// A digit typed just before a dialog opens is dropped with it: it touches no card behind or after the dialog.
TEST_F(OrdevoE2E, ADigitTypedJustBeforeADialogOpensTouchesNothing) {
    ticket(10, 1);
    ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(2), 2);
    desktop->key(QStringLiteral("Down"));
    desktop->key(QStringLiteral("Down")); // the second card

    const struct {
        const char* key;
        QString dialog;
    } cases[] = {{"Return", QStringLiteral("^Edit Bon$")}, {"F8", QStringLiteral("^Settings$")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        desktop->type(QStringLiteral("1"));
        desktop->key(QLatin1String(c.key));
        ASSERT_NE(desktop->waitForFocus(c.dialog), 0u);
        QThread::msleep(1500); // well past the digit's pause
        EXPECT_EQ(desktop->windows(c.dialog).size(), 1);
        EXPECT_FALSE(c.dialog.contains(QLatin1String("Settings")) &&
                     desktop->windowExists(QStringLiteral("^Edit Bon$")))
            << "the digit opened an editor over the menu";
        desktop->key(QStringLiteral("Escape"));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "a window is left open";
        QThread::msleep(800);
        EXPECT_FALSE(desktop->windowExists(QStringLiteral("^Edit Bon$")));
    }
    EXPECT_TRUE(ordevo->readLog().isEmpty()) << qPrintable(ordevo->readLog());
}

TEST_F(OrdevoE2E, SurvivesTheServerGoingAwayAndACutConnection) {
    const auto [first, lines] = ticket(12, 2);
    ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(2), 2);

    // A completion written before the faults stays written.
    completeAllOnCard(QStringLiteral("1"), lines);

    TestServer::instance().stop();
    EXPECT_TRUE(waitUntil([&] { return logErrors() > 0; })) << "the failure is not logged";
    EXPECT_TRUE(ordevo->running());
    EXPECT_EQ(cardsWhen(0), 0) << "a failed load leaves an empty board";

    TestServer::instance().start();
    EXPECT_EQ(cardsWhen(1), 1) << "the cards do not come back after the server returns";
    // A builder of its own makes its default rows anew: a later ticket takes those of this one.
    const PosTicket late{.invent = grill, .object = db->defaultObject(), .waiter = db->defaultWaiter()};
    db = std::make_unique<PosBuilder>(dsn); // the builder's own connection went with the server
    for (int line : lines)
        EXPECT_EQ(db->completeRowCount(line), 1);

    const int entries = logErrors();
    TestServer::instance().exec(dsn, QStringLiteral("delete from mon$attachments where mon$user = '%1'")
                                         .arg(TestServer::instance().posUser().toUpper()));
    db->line(db->ticket(late), burger); // its card shows that a reload went through after the cut
    EXPECT_EQ(cardsWhen(2), 2);
    EXPECT_EQ(logErrors(), entries) << "a cut connection is reported instead of silently reopened";
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, AServerThatStopsAnsweringNeverFreezesTheDisplay) {
    const auto [done, doneLines] = ticket(12, 2);
    const auto [open, openLines] = ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(2), 2);
    completeAllOnCard(QStringLiteral("1"), doneLines); // a completion written before the server stops
    ASSERT_EQ(cardsWhen(1), 1);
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

// While the server is silent the errors come about as far apart as the bar lasts; the kitchen must see the
// error all the time the board is empty.
TEST_F(OrdevoE2E, TheErrorBarStaysUpWhileTheServerIsAway) {
    ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    TestServer& server = TestServer::instance();
    QElapsedTimer outage;
    outage.start();
    server.pause();
    ASSERT_GE(secondsUntilAnError(), 0) << "no error while the server is away";
    QStringList hidden;
    while (outage.elapsed() < 45000) {
        if (!errorBarShown())
            hidden << QString::number(outage.elapsed() / 1000.0, 'f', 1);
        QThread::msleep(1000);
    }
    const int errors = logErrors();
    server.resume();
    EXPECT_TRUE(hidden.isEmpty()) << "the bar was hidden at " << qPrintable(hidden.join(u' ')) << " s";
    EXPECT_GE(errors, 3);
    // Once the server answers, the ticket comes back and the bar goes.
    EXPECT_GE(secondsUntil([&] { return cards() == 1 && !errorBarShown(); }, kBoundS + 10), 0);
}

// The settings menu opened while an outage's error is told: the reloads go on behind it, the ticket is back
// once the server answers, and the error is logged and its bar gone while the menu is still open.
TEST_F(OrdevoE2E, TheMenuOpenedWhileAnErrorIsToldLetsTheTicketBackBehindIt) {
    ticket(5, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    TestServer& server = TestServer::instance();
    server.pause();
    QThread::msleep(6000); // the board's next reload now waits on the server
    desktop->key(QStringLiteral("F8"));
    ASSERT_GE(secondsUntil([&] { return desktop->windowExists(QStringLiteral("^Settings$")); }, kBoundS + 5),
              0);
    EXPECT_GE(logErrors(), 1) << "the error is not logged while the menu is open";
    server.resume();
    EXPECT_GE(secondsUntil([&] { return cards() == 1; }, kBoundS + 10), 0)
        << "the ticket is not back behind the menu";
    EXPECT_GE(secondsUntil([&] { return !errorBarShown(); }, 12), 0) << "the bar outlasts the latest error";
    EXPECT_TRUE(desktop->windowExists(QStringLiteral("^Settings$")));
    desktop->key(QStringLiteral("Escape"));
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u);
    EXPECT_EQ(cardsWhen(1), 1);
    EXPECT_TRUE(ordevo->running());
}

TEST_F(OrdevoE2E, AConfigurationServerThatNeverAnswersIsReportedAndTheDialogStillAnswers) {
    ticket(8, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    SilentListener silent;
    // Configuration Server (F2)
    openSettingDialog(QStringLiteral("F2"), QStringLiteral("^Config Database$"));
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

// A configuration server that stops answering counts as none once its test fails: the program then reports
// it and connects nowhere else, however long the outage lasts.
TEST_F(OrdevoE2E, AConfigurationServerPausedWhileItsDialogIsConfirmedSendsNothingElsewhere) {
    ticket(8, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    ASSERT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
    openSettingDialog(QStringLiteral("F2"), QStringLiteral("^Config Database$"));
    TestServer& server = TestServer::instance();
    QElapsedTimer outage;
    outage.start();
    server.pause();
    desktop->key(QStringLiteral("Return")); // OK: the stored host, tested again
    const double s = secondsUntilAnError();
    EXPECT_TRUE(s >= 0 && s <= kBoundS) << "the error came after " << s << " s";
    desktop->key(QStringLiteral("Escape"));
    EXPECT_GE(
        secondsUntil([&] { return !desktop->windowExists(QStringLiteral("^Config Database$")); }, kBoundS),
        0);
    desktop->key(QStringLiteral("Escape")); // the menu closes: both connections are let go
    EXPECT_GE(secondsUntil([&] { return !desktop->windowExists(QStringLiteral("^Settings$")); }, kBoundS), 0);
    while (outage.elapsed() < 40000)
        QThread::msleep(500);
    server.resume();
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
    EXPECT_TRUE(ordevo->readLog().contains(QStringLiteral("No configuration server is set")))
        << qPrintable(ordevo->readLog());
    EXPECT_GE(secondsUntil([&] { return cards() == 1 && !errorBarShown(); }, kBoundS + 10), 0);
    EXPECT_TRUE(ordevo->running());
}

// A configuration server in the settings file that names no host fails its test at start with the very
// message box a blank one gets, then the server dialog asks; nothing reaches the client's default server, nor
// this machine's on the port given.
TEST_F(OrdevoE2E, AConfigurationServerThatNamesNoHostAsksForTheServerAndConnectsNowhere) {
    SilentListener thisMachine;
    // The screen once the box on it has been drawn: two shots alike.
    const auto boxShown = [&] {
        EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no message box";
        QImage last;
        return desktop->waitForScreenshot(
            [&](const QImage& shot) { return std::exchange(last, shot) == shot; });
    };
    QImage blankBox;
    for (const QString& server : {QStringLiteral("   "), QStringLiteral(":"), QStringLiteral("inet://"),
                                  QStringLiteral("/%1").arg(thisMachine.port())}) {
        SCOPED_TRACE(server.toStdString());
        const QString text = QStringLiteral("config=%1\r\nalias=kitchen\r\n").arg(server);
        ordevo->writeSettings(text);
        ordevo->start();
        const QImage box = boxShown();
        if (blankBox.isNull())
            blankBox = box;
        else
            EXPECT_TRUE(box == blankBox) << "another message than for a blank server";
        desktop->key(QStringLiteral("Return"));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Config Database$")), 0u);
        desktop->key(QStringLiteral("Escape")); // cancel the configuration server dialog
        EXPECT_EQ(ordevo->waitForExit(), 1);
        EXPECT_EQ(ordevo->readSettings(), text);
    }
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
    EXPECT_FALSE(thisMachine.reached());
}

TEST_F(OrdevoE2E, SettingsChangedThroughTheMenuKeepTheFileWhole) {
    ticket(8, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    // Functional Settings (F5)
    openSettingDialog(QStringLiteral("F5"), QStringLiteral("^Functional Settings$"));
    // OK in the functional settings: every value is written, the menu closes, everything is read again.
    desktop->key(QStringLiteral("Return"));
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u);

    const QString text = ordevo->readSettings();
    for (const QString& line : settings().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(line + QStringLiteral("\r\n"))) << qPrintable(line);
    EXPECT_TRUE(text.contains(QStringLiteral("column.width=150\r\n"))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(QDir(ordevo->folder()).entryList(QDir::Files).size(), 2) << "a stray file beside the settings";
    EXPECT_TRUE(ordevo->running());
    EXPECT_EQ(cardsWhen(1), 1);
}

TEST_F(OrdevoE2E, ClosesOnTheTerminationSignal) {
    ticket(2, 1);
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    ordevo->terminate();
    EXPECT_EQ(ordevo->waitForExit(10000), 0);
}

TEST_F(OrdevoE2E, RefusesADatabaseBelowPatch49) {
    db->setPatchVersion(QStringLiteral("48"));
    ordevo->writeSettings(settings());
    ordevo->start();
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no message box";
    desktop->key(QStringLiteral("Return"));
    EXPECT_EQ(ordevo->waitForExit(), 1);
}

TEST_F(OrdevoE2E, GarbageInTheSettingsFileAsksForTheServerAndKeepsTheFile) {
    const QString garbage = QStringLiteral("\u00ff\u00fe garbage\r\n\u0001\u0002 no equals here\r\n====\r\n");
    ordevo->writeSettings(garbage);
    const QString before = ordevo->readSettings();
    ordevo->start();
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Config Database$")), 0u);
    EXPECT_TRUE(ordevo->running());
    desktop->key(QStringLiteral("Escape")); // cancel the configuration server dialog
    EXPECT_EQ(ordevo->waitForExit(), 1);
    EXPECT_EQ(ordevo->readSettings(), before);
}

TEST_F(OrdevoE2E, AnUnreadableSettingsFileEndsWithAMessage) {
    QDir().mkpath(ordevo->settingsFile()); // a folder where the file should be
    ordevo->start();
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no message box";
    desktop->key(QStringLiteral("Return"));
    EXPECT_EQ(ordevo->waitForExit(), 1);
}

TEST_F(OrdevoE2E, KeepsRunningWhenTheLogCannotBeWritten) {
    ticket(3, 1);
    QDir().mkpath(ordevo->logFile()); // the log cannot be opened as a file
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    TestServer::instance().stop();
    const QImage shot =
        desktop->waitForScreenshot([](const QImage& s) { return countColour(s, qRgb(255, 0, 0), 900) > 0; });
    EXPECT_TRUE(ordevo->running());
    EXPECT_GT(countColour(shot, qRgb(255, 0, 0), 900), 0) << "no error bar";
    TestServer::instance().start();
    EXPECT_EQ(cardsWhen(1), 1);
}

// As a user to whom the program's folder is read-only, the settings file is written in place. Under a
// file-size limit that leaves the file no room to grow, a save fails without touching it and the kitchen
// keeps its display.
TEST_F(OrdevoE2E, ASaveInPlaceUnderAFileSizeLimitKeepsTheFileAndTheDisplay) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "the program can be run as another user only by root";
    ticket(8, 1);
    const QString before = settings();
    ordevo->writeSettings(before);
    ASSERT_EQ(::chown(QFile::encodeName(ordevo->settingsFile()).constData(), ChildProcess::kNobody,
                      ChildProcess::kNobody),
              0);
    // The Firebird client of that user reads its folder too.
    const QString client = DefaultPort::instance().clientFolder();
    const QFileDevice::Permissions clientMode = QFileInfo(client).permissions();
    const auto restore = qScopeGuard([&] { QFile::setPermissions(client, clientMode); });
    ASSERT_TRUE(QFile::setPermissions(client, clientMode | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const rlimit limit = {rlim_t(before.size()), rlim_t(before.size())};
    ordevo->start([limit] {
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || !ChildProcess::becomeNobody())
            ::_exit(126);
    });
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no main window";
    ASSERT_EQ(cardsWhen(1), 1);
    openSettingDialog(QStringLiteral("F5"), QStringLiteral("^Functional Settings$"));
    desktop->key(QStringLiteral("Return")); // OK writes every value: the file has to grow
    EXPECT_TRUE(waitUntil([&] { return errorBarShown() || !ordevo->running(); }));
    EXPECT_TRUE(ordevo->running()) << "the program ended with " << ordevo->waitForExit(0);
    EXPECT_TRUE(errorBarShown()) << "no error on the bar";
    EXPECT_EQ(ordevo->readSettings(), before);
}

TEST_F(OrdevoE2E, TheWindowKeepsTheScreensWidthThroughEveryView) {
    ticket(10, 1);
    completeTicket();
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        SCOPED_TRACE(screen.width());
        useDesktop(screen);
        startAndWaitForMainWindow();
        const qulonglong window = desktop->waitForWindow(QStringLiteral("^Ordevo$"));
        ASSERT_EQ(cardsWhen(1), 1);
        EXPECT_EQ(desktop->windowSize(window).width(), screen.width());
        for (const bool history : {true, false, true, false}) {
            desktop->key(history ? QStringLiteral("F3") : QStringLiteral("F2"));
            ASSERT_EQ(cardsWhen(history ? 2 : 1), history ? 2 : 1) << "the view did not change";
            EXPECT_EQ(desktop->windowSize(window).width(), screen.width()) << (history ? "F3" : "F2");
        }
    }
}

// At 1280 by 1024, eight columns a page: a focused card that fills two, paged to its second, stays so through
// two reloads (F4 reloads at once). With one column a page (column.width=2000) the same card is wider than
// the page, and a touch on its head opens it and leaves the head in view.
TEST_F(OrdevoE2E, AFocusedTallCardKeepsThePageTurnedAndATouchOnItsHeadKeepsItInView) {
    ticket(40, 90);
    for (int i = 0; i < 50; ++i)
        ticket(20, 3);
    useDesktop(QSize(1280, 1024));
    const int column = 1280 / 8;
    const auto focusedWidth = [](const QImage& s) { return colourBounds(s, kFocused).width(); };
    const auto secondColumnLeads = [&](const QImage& s) {
        return focusedWidth(s) > 0 && focusedWidth(s) < column;
    };

    startAndWaitForMainWindow();
    desktop->key(QStringLiteral("Down"));
    QImage shot = desktop->waitForScreenshot([&](const QImage& s) { return focusedWidth(s) > column; });
    ASSERT_GT(focusedWidth(shot), column) << "the oldest card does not fill two columns";
    desktop->key(QStringLiteral("Next")); // Page Down: the card's second column leads the page
    ASSERT_TRUE(secondColumnLeads(desktop->waitForScreenshot(secondColumnLeads)));
    desktop->key(QStringLiteral("F4"));
    desktop->key(QStringLiteral("F4"));
    // Were the page back at the card's first column, this would show its second column again.
    desktop->key(QStringLiteral("Next"));
    shot = desktop->waitForScreenshot([](const QImage& s) { return countColour(s, kFocused) == 0; });
    EXPECT_EQ(countColour(shot, kFocused), 0) << "the reloads turned the page back";
    desktop->key(QStringLiteral("Prior")); // Page Up: the card, still focused, leads again
    EXPECT_TRUE(secondColumnLeads(desktop->waitForScreenshot(secondColumnLeads))) << "the focus is lost";

    ordevo.reset();
    ordevo = std::make_unique<OrdevoProcess>(*desktop);
    ordevo->writeSettings(settings() + QStringLiteral("column.width=2000\r\n"));
    ordevo->start();
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "no main window";
    ASSERT_EQ(cardsWhen(1), 1);
    const QRect band = colourBounds(desktop->screenshot(), kBand);
    desktop->click(band.center());
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Edit Bon$")), 0u) << "no editor";
    desktop->key(QStringLiteral("Escape"));
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";
    // The focused card shows its number band.
    const auto headFocused = [](const QImage& s) {
        const QRect focused = colourBounds(s, kFocused);
        return !focused.isEmpty() && countColour(s.copy(focused), kBand, 0) > 0;
    };
    EXPECT_TRUE(headFocused(desktop->waitForScreenshot(headFocused))) << "the card's head is off the page";
    EXPECT_TRUE(ordevo->readLog().isEmpty()) << qPrintable(ordevo->readLog());
}

// Without a window manager, at 1280 by 1024: the settings menu closed in an outage, by its own Esc or a
// setting dialog's, a key pressed while the reload that follows waits on the server is taken once the wait
// ends.
TEST_F(OrdevoE2E, AKeyPressedWhileTheReloadAfterTheMenuWaitsIsTaken) {
    ticket(10, 1);
    completeTicket();
    useDesktop(QSize(1280, 1024));
    startAndWaitForMainWindow();
    ASSERT_EQ(cardsWhen(1), 1);
    TestServer& server = TestServer::instance();
    // Esc in the open window while the server is paused, then the key two seconds into the wait that follows.
    const auto escapeInAnOutageThen = [&](const QString& key) {
        server.pause();
        desktop->key(QStringLiteral("Escape"));
        QThread::msleep(2000);
        desktop->key(key);
    };
    const auto menu = [&] {
        desktop->key(QStringLiteral("F8"));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Settings$")), 0u) << "no settings menu";
    };

    int before = logErrors();
    menu();
    escapeInAnOutageThen(QStringLiteral("F3"));
    ASSERT_GE(secondsUntil([&] { return logErrors() > before; }, kBoundS), 0) << "no error in the outage";
    server.resume();
    EXPECT_EQ(cardsWhen(2), 2) << "F3 pressed in the wait was lost";
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";

    // A setting dialog's Esc closes the menu too.
    before = logErrors();
    openSettingDialog(QStringLiteral("F4"), QStringLiteral("^Selected Inventories$"));
    escapeInAnOutageThen(QStringLiteral("F2"));
    ASSERT_GE(secondsUntil([&] { return logErrors() > before; }, kBoundS), 0) << "no error in the outage";
    server.resume();
    EXPECT_EQ(cardsWhen(1), 1) << "F2 pressed in the wait was lost";
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";

    menu();
    escapeInAnOutageThen(QStringLiteral("F8"));
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Settings$"), int(kBoundS * 1000)), 0u)
        << "F8 pressed in the wait opened no menu";
    server.resume();
    desktop->key(QStringLiteral("Escape"));
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";
    EXPECT_TRUE(ordevo->running());
}

// With a window manager: another program takes the keyboard while the menu is open, a click gives it back to
// the menu, and Esc there hands it to the main window, at once and behind a wait in an outage alike.
TEST_F(OrdevoE2E, UnderAWindowManagerTheMenuHandsTheKeyboardBackToTheMainWindow) {
    ticket(10, 1);
    completeTicket();
    useDesktop(QSize(1280, 1024), true);
    startAndWaitForMainWindow();
    const qulonglong main = desktop->waitForWindow(QStringLiteral("^Ordevo$"));
    const auto other = desktop->startOtherProgram(QStringLiteral("Other"));
    const auto stopOther = qScopeGuard([&other] {
        other->kill();
        other->waitForFinished(5000);
    });
    const qulonglong otherWindow = desktop->waitForWindow(QStringLiteral("^Other$"));
    desktop->activate(main);
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u);
    ASSERT_EQ(cardsWhen(1), 1);
    TestServer& server = TestServer::instance();
    const auto menuAfterTheOtherProgram = [&] {
        desktop->key(QStringLiteral("F8"));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Settings$")), 0u) << "no settings menu";
        desktop->activate(otherWindow);
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Other$")), 0u)
            << "the other program has no keyboard";
        // The menu's middle, between its buttons.
        desktop->click(QPoint(1280 / 2, 1024 / 2 - 90));
        ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Settings$")), 0u) << "the menu has no keyboard";
    };

    // Each dialog belongs to the window it was opened from.
    openSettingDialog(QStringLiteral("F4"), QStringLiteral("^Selected Inventories$"));
    const qulonglong menu = desktop->waitForWindow(QStringLiteral("^Settings$"));
    EXPECT_EQ(desktop->transientFor(menu), main);
    EXPECT_EQ(desktop->transientFor(desktop->waitForWindow(QStringLiteral("^Selected Inventories$"))), menu);
    desktop->key(QStringLiteral("Escape"));
    ASSERT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$")), 0u) << "the keyboard is not back";

    menuAfterTheOtherProgram();
    desktop->key(QStringLiteral("Escape"));
    ASSERT_TRUE(desktop->waitForNoWindow(QStringLiteral("^Settings$")));
    desktop->key(QStringLiteral("F3"));
    EXPECT_EQ(cardsWhen(2), 2) << "F3 pressed just after the menu closed was lost";
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$"), 2000), 0u);

    menuAfterTheOtherProgram();
    const int before = logErrors();
    server.pause();
    desktop->key(QStringLiteral("Escape"));
    QThread::msleep(2000);
    desktop->key(QStringLiteral("F2"));
    ASSERT_GE(secondsUntil([&] { return logErrors() > before; }, kBoundS), 0) << "no error in the outage";
    server.resume();
    EXPECT_EQ(cardsWhen(1), 1) << "F2 pressed in the wait was lost";
    EXPECT_NE(desktop->waitForFocus(QStringLiteral("^Ordevo$"), 2000), 0u);
    EXPECT_TRUE(ordevo->running());
}

} // namespace
