// labels: gui db
// The main window against the test server: views, sorts and keys, reloads, the one-second timer, the error
// bar and the error log.
#include "Application.h"
#include "Clock.h"
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "EditBon.h"
#include "FormatSettings.h"
#include "Ink.h"
#include "ModalScript.h"
#include "Mouse.h"
#include "OrdevoProgram.h"
#include "PosBuilder.h"
#include "PrintQString.h"
#include "SavedRegionalSettings.h"
#include "Settings.h"
#include "SmallDisk.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "ifcobj.h"
#include "main.h"
#include "monitorDM.h"
#include "renderFrame.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// 5 March 2024, 14:05:09 (a function: the date conversion is not ready during static initialisation).
TDateTime fixedNow() {
    return EncodeDate(2024, 3, 5) + EncodeTime(14, 5, 9, 0);
}

QByteArray utf16le(const QString& text) {
    QByteArray bytes;
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The error log's text: UTF-16LE without byte-order mark.
QString readLog(const QString& fileName) {
    const QByteArray bytes = readAll(fileName);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

// The warnings Qt gives while it lives (painting from inside a paint, for one).
class QtWarnings {
public:
    QtWarnings() { FPrevious = qInstallMessageHandler(&QtWarnings::record); }
    ~QtWarnings() { qInstallMessageHandler(FPrevious); }
    static QStringList& seen() {
        static QStringList list;
        return list;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtWarningMsg || type == QtCriticalMsg)
            seen() << message;
    }
    QtMessageHandler FPrevious;
};

void fire(QTimer* timer) {
    QMetaObject::invokeMethod(timer, "timeout");
}

// A key as the display delivers it, delayMs from now: to the window that then has the keyboard, once the
// event loop runs, however long the window's thread is busy meanwhile.
class LateKey {
public:
    LateKey(Qt::Key key, int delayMs)
        : FThread([this, key, delayMs] {
              QThread::msleep(static_cast<unsigned long>(delayMs));
              for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                  qt_handleKeyEvent(nullptr, type, key, Qt::NoModifier); // returns once delivered
              FDelivered = true;
          }) {}
    ~LateKey() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return FDelivered.load(); }, 20000))
            << "a key never reached the program";
        FThread.join();
    }

private:
    std::atomic<bool> FDelivered = false;
    std::thread FThread;
};

// Fixed regional settings and clock for the texts of the bar and the log.
class FixedFormats {
public:
    FixedFormats() {
        TFormatSettings& fs = FormatSettings();
        fs.DateSeparator = u'/';
        fs.TimeSeparator = u':';
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
        setNowOverride(fixedNow());
    }

private:
    SavedRegionalSettings FSaved;
};

// The error log alone: no window, no database.
class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FLog = FDir.filePath(QStringLiteral("Ordevo.log"));
        TmainF::setLogFileName(FLog);
    }
    void TearDown() override { TmainF::setLogFileName(QString()); }

    static QString entry(const QString& message) {
        return QStringLiteral("05/03/2024 14:05:09[error]: ") + message + QStringLiteral("\r\n");
    }
    void makeLog(qint64 size) {
        QFile f(FLog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        ASSERT_TRUE(f.resize(size)); // sparse
    }

    FixedFormats FFormats;
    QTemporaryDir FDir;
    QString FLog;
};

TEST_F(ErrorLogTest, EntriesAreUtf16LittleEndianWithoutByteOrderMark) {
    const QString first = QStringLiteral("Fehler \u00FC\u20AC\r\nzweite Zeile");
    TmainF::writeLog(first);
    const QByteArray bytes = readAll(FLog);
    EXPECT_EQ(bytes, utf16le(entry(first)));
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("0\0", 2)); // the first code unit of the date, no mark before it

    TmainF::writeLog(QStringLiteral("second"));
    EXPECT_EQ(readAll(FLog), utf16le(entry(first) + entry(QStringLiteral("second"))));
}

TEST_F(ErrorLogTest, MovedAsideOnlyWhenLargerThanTheLimit) {
    struct Case {
        qint64 size;
        int archivesBefore; // archive names already taken
        bool moved;
        const char* archive;
    };
    for (const Case c : {Case{4000000, 0, false, ""}, Case{4000001, 0, true, "_arch_00000"},
                         Case{4000001, 2, true, "_arch_00002"}}) {
        SCOPED_TRACE(c.size);
        SCOPED_TRACE(c.archivesBefore);
        QDir(FDir.path()).removeRecursively();
        QDir().mkpath(FDir.path());
        for (int i = 0; i < c.archivesBefore; ++i) {
            QFile taken(FLog + QStringLiteral("_arch_%1").arg(i, 5, 10, QLatin1Char('0')));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        makeLog(c.size);
        TmainF::writeLog(QStringLiteral("new"));
        const QByteArray newEntry = utf16le(entry(QStringLiteral("new")));
        if (c.moved) {
            EXPECT_EQ(readAll(FLog), newEntry);
            const QString archive = FLog + QString::fromLatin1(c.archive);
            EXPECT_EQ(QFileInfo(archive).size(), c.size);
        } else {
            EXPECT_EQ(QFileInfo(FLog).size(), c.size + newEntry.size());
            EXPECT_EQ(readAll(FLog).right(newEntry.size()), newEntry);
            EXPECT_FALSE(QFileInfo::exists(FLog + QStringLiteral("_arch_00000")));
        }
    }
}

TEST_F(ErrorLogTest, KeepsItsEntriesWhenItCannotBeMovedAside) {
    // A folder where the archive would go: the move fails.
    ASSERT_TRUE(QDir().mkpath(FLog + QStringLiteral("_arch_00000/inside")));
    makeLog(4000001);
    QFile f(FLog);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write("head");
    f.close();

    TmainF::writeLog(QStringLiteral("new"));
    const QByteArray newEntry = utf16le(entry(QStringLiteral("new")));
    EXPECT_EQ(QFileInfo(FLog).size(), 4000001 + newEntry.size());
    const QByteArray bytes = readAll(FLog);
    EXPECT_EQ(bytes.left(4), QByteArray("head"));
    EXPECT_EQ(bytes.right(newEntry.size()), newEntry);
}

// The disk fills during the write, made each way: a tmpfs where mounting is allowed, a limit on file sizes
// always. The entry is taken back whole, so no cut entry garbles the log.
class ErrorLogFullDiskTest : public ErrorLogTest, public ::testing::WithParamInterface<SmallDisk::Way> {};

TEST_P(ErrorLogFullDiskTest, RaisesAndLeavesTheLogAsItWas) {
    const SmallDisk::Outcome outcome = SmallDisk::run(GetParam(), FDir.path(), [&] {
        TOrdevoProgram::ignoreFileSizeSignal(); // as the program does first
        QByteArray result;
        QDataStream out(&result, QIODevice::WriteOnly);
        TmainF::writeLog(QStringLiteral("first"));
        if (!SmallDisk::fill(GetParam(), FDir.path()))
            return result;
        try {
            TmainF::writeLog(QString(3000, u'x')); // more than the log's last page holds
            out << QStringLiteral("nothing raised");
        } catch (const Exception& e) {
            out << e.message();
        }
        out << readAll(FLog);
        return result;
    });
    if (!outcome.skipped.isEmpty())
        GTEST_SKIP() << outcome.skipped.toStdString();
    ASSERT_TRUE(outcome.answered);
    QDataStream in(outcome.result);
    QString error;
    QByteArray log;
    in >> error >> log;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the disk could not be filled";
    EXPECT_EQ(error, QStringLiteral("Cannot write the error log %1: %2").arg(FLog, GetParam().fullReason()));
    EXPECT_EQ(log, utf16le(entry(QStringLiteral("first"))));
}

INSTANTIATE_TEST_SUITE_P(Ways, ErrorLogFullDiskTest, ::testing::ValuesIn(SmallDisk::ways), SmallDisk::nameOf);

TEST_F(ErrorLogTest, AMissingLogIsCreatedAndAnUnwritableOneRaises) {
    EXPECT_FALSE(QFileInfo::exists(FLog));
    TmainF::writeLog(QStringLiteral("first"));
    EXPECT_EQ(readAll(FLog), utf16le(entry(QStringLiteral("first"))));

    TmainF::setLogFileName(FDir.filePath(QStringLiteral("missing/Ordevo.log")));
    EXPECT_THROW(TmainF::writeLog(QStringLiteral("lost")), EFileError);
}

// The window over a point-of-sale database of the test server.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        TestServer& server = TestServer::instance();
        FPos = server.createPosDatabase();
        FConfig = std::make_unique<ConfigBuilder>();
        FConfig->clear();
        FConfig->database(QStringLiteral("main"), FPos);
        FConfig->posAccount();
        FLog = FDir.filePath(QStringLiteral("Ordevo.log"));
        TmainF::setLogFileName(FLog);
        FSettings = {QStringLiteral("config=") + server.host(), QStringLiteral("alias=main"),
                     QStringLiteral("warning_duration=60")};
    }
    void TearDown() override {
        FWin.reset();
        FMonitor.reset();
        FCfg.reset();
        FConfig.reset();
        TmainF::setLogFileName(QString());
        setNowOverride(std::nullopt);
    }

    // Writes the settings file and makes the two stores.
    void startStores() {
        const QString path = FDir.filePath(QStringLiteral("Ordevo.properties"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(FSettings.join(QStringLiteral("\r\n")).toUtf8());
        f.close();
        FCfg = std::make_unique<TcfgDMF>(path);
        FMonitor = std::make_unique<TmonitorDMF>();
    }
    TmainF* openWindow() {
        if (!FCfg)
            startStores();
        FWin = std::make_unique<TmainF>();
        FWin->show();
        FWin->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(FWin.get()));
        return FWin.get();
    }

    // Pauses the test server until the guard returned goes.
    [[nodiscard]] static auto pauseServer() {
        TestServer::instance().pause();
        return qScopeGuard([] { TestServer::instance().resume(); });
    }
    // A started ticket source and the window made to show one open ticket, its timers stopped.
    int openWithOneTicket(PosBuilder& pos) {
        const int ticket = pos.ticket();
        pos.line(ticket, pos.stock(QStringLiteral("Soup")));
        FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
        startStores();
        TmonitorDMF::start();
        TmainF* w = openWindow();
        w->refreshTimer->stop();
        w->renderFr->refreshTimer->stop();
        return ticket;
    }

    // The tickets on the board, by id, in board order.
    std::vector<int> shown() const {
        std::vector<int> ids;
        for (const IInterfacePtr& item : *FWin->renderFr->touchElements()) {
            IBonPtr bon;
            castInterface(item, IBon::IID, bon);
            ids.push_back(bon->getId());
        }
        return ids;
    }
    int rowsOf(int id) const {
        for (const IInterfacePtr& item : *FWin->renderFr->touchElements()) {
            ITouchElementPtr card;
            castInterface(item, ITouchElement::IID, card);
            if (card->getId() == id)
                return card->getRowCount();
        }
        return -1;
    }
    bool shownButton(TActionButton* b) const { return b->isVisibleTo(FWin.get()); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(FWin.get(), Qt::Key(k), modifiers);
    }

    QTemporaryDir FDir;
    QString FPos;
    QString FLog;
    QStringList FSettings;
    std::unique_ptr<ConfigBuilder> FConfig;
    std::unique_ptr<TcfgDMF> FCfg;
    std::unique_ptr<TmonitorDMF> FMonitor;
    std::unique_ptr<TmainF> FWin;
};

TEST_F(MainWindowTest, ViewsContentAndSortByKeysAndButtons) {
    PosBuilder pos(FPos);
    const int bar = pos.invent(QStringLiteral("Bar"));
    const int alpha = pos.invent(QStringLiteral("Alpha"));
    const int cold = pos.invent(QStringLiteral("Cold"));
    const int soup = pos.stock(QStringLiteral("Soup"));
    const TDateTime now = Now();
    const auto ticket = [&](int invent, const QString& waiter, const QString& table, int minutesAgo) {
        PosTicket t;
        t.invent = invent;
        t.waiter = pos.waiter(waiter);
        t.table = table;
        t.start = now - minutesAgo / MinsPerDay;
        return pos.ticket(t);
    };
    // Each order gives another sequence: time 1 2 3 4, waiter 3 2 1 4, table 3 1 2 4, invent 2 1 3 4.
    const int t1 = ticket(bar, QStringLiteral("Cyd"), QStringLiteral("2"), 40);
    const int t2 = ticket(alpha, QStringLiteral("Bea"), QStringLiteral("3"), 30);
    const int t3 = ticket(cold, QStringLiteral("Abe"), QStringLiteral("1"), 20);
    const int t4 = ticket(cold, QStringLiteral("Dee"), QStringLiteral("4"), 10);
    pos.complete(pos.line(t1, soup));
    pos.line(t1, soup);
    pos.line(t2, soup);
    pos.line(t3, soup);
    pos.complete(pos.line(t4, soup)); // complete: only the history view shows it
    FSettings << QStringLiteral("selected_invents=%1,%2,%3").arg(bar).arg(alpha).arg(cold);
    TmainF* w = openWindow();

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ordevo"));
    EXPECT_EQ(w->inventsL->text(), TmonitorDMF::getSelectedInventNames());
    EXPECT_EQ(w->ActionMonitorBtn->text(), QStringLiteral("Monitor (F2)"));
    EXPECT_EQ(w->ActionHistoryBtn->text(), QStringLiteral("History (F3)"));
    EXPECT_EQ(w->ActionSortByInventBtn->text(), QStringLiteral("Sort By Inventory"));
    EXPECT_EQ(w->ActionSettingsBtn->text(), QStringLiteral("Settings (F8)"));
    EXPECT_TRUE(w->ActionMonitorBtn->isChecked());
    EXPECT_TRUE(w->ActionNotCompletedOnlyBtn->isChecked());
    EXPECT_TRUE(w->ActionSortByTime->isChecked());
    EXPECT_TRUE(shownButton(w->ActionNotCompletedOnlyBtn) && shownButton(w->ActionFullContentBtn));
    EXPECT_FALSE(shownButton(w->ActionSortByTimeBtn) || shownButton(w->ActionSortByInventBtn));
    EXPECT_EQ(shown(), (std::vector<int>{t1, t2, t3}));
    const int openRows = rowsOf(t1);

    struct Step {
        const char* what;
        std::function<void()> act;
        QAction* view;
        QAction* sort;
        std::vector<int> ids;
    };
    auto click = [](TActionButton* b) { return [b] { QTest::mouseClick(b, Qt::LeftButton); }; };
    const std::vector<Step> steps = {
        {"F6 in the monitor view",
         [&] { key(Qt::Key_F6); },
         w->ActionMonitor,
         w->ActionSortByTime,
         {t1, t2, t3}},
        {"F7 in the monitor view",
         [&] { key(Qt::Key_F7); },
         w->ActionMonitor,
         w->ActionSortByTime,
         {t1, t2, t3}},
        {"F3", [&] { key(Qt::Key_F3); }, w->ActionHistory, w->ActionSortByTime, {t1, t2, t3, t4}},
        {"F5: waiter", [&] { key(Qt::Key_F5); }, w->ActionHistory, w->ActionSortByWaiter, {t3, t2, t1, t4}},
        {"F6: table", [&] { key(Qt::Key_F6); }, w->ActionHistory, w->ActionSortByTable, {t3, t1, t2, t4}},
        {"F7: invent", [&] { key(Qt::Key_F7); }, w->ActionHistory, w->ActionSortByInvent, {t2, t1, t3, t4}},
        {"F4: time", [&] { key(Qt::Key_F4); }, w->ActionHistory, w->ActionSortByTime, {t1, t2, t3, t4}},
        {"Ctrl+7: invent",
         [&] { key(Qt::Key_7, Qt::ControlModifier); },
         w->ActionHistory,
         w->ActionSortByInvent,
         {t2, t1, t3, t4}},
        {"waiter button",
         click(w->ActionSortByWaiterBtn),
         w->ActionHistory,
         w->ActionSortByWaiter,
         {t3, t2, t1, t4}},
        {"waiter button again",
         click(w->ActionSortByWaiterBtn),
         w->ActionHistory,
         w->ActionSortByWaiter,
         {t3, t2, t1, t4}},
        {"F2: the sort stays",
         [&] { key(Qt::Key_F2); },
         w->ActionMonitor,
         w->ActionSortByWaiter,
         {t3, t2, t1}},
        {"history button",
         click(w->ActionHistoryBtn),
         w->ActionHistory,
         w->ActionSortByWaiter,
         {t3, t2, t1, t4}},
        {"monitor button", click(w->ActionMonitorBtn), w->ActionMonitor, w->ActionSortByWaiter, {t3, t2, t1}},
        {"Ctrl+3",
         [&] { key(Qt::Key_3, Qt::ControlModifier); },
         w->ActionHistory,
         w->ActionSortByWaiter,
         {t3, t2, t1, t4}},
        {"Ctrl+2",
         [&] { key(Qt::Key_2, Qt::ControlModifier); },
         w->ActionMonitor,
         w->ActionSortByWaiter,
         {t3, t2, t1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_TRUE(s.view->isChecked());
        const bool monitor = s.view == w->ActionMonitor;
        EXPECT_EQ(w->ActionMonitorBtn->isChecked(), monitor);
        EXPECT_EQ(w->ActionHistoryBtn->isChecked(), !monitor);
        EXPECT_EQ(shownButton(w->ActionFullContentBtn), monitor);
        EXPECT_EQ(shownButton(w->ActionSortByTableBtn), !monitor);
        EXPECT_TRUE(s.sort->isChecked());
        EXPECT_EQ(w->ActionSortByWaiterBtn->isChecked(), w->ActionSortByWaiter->isChecked());
        EXPECT_TRUE(w->ActionNotCompletedOnly->isChecked());
        EXPECT_EQ(shown(), s.ids);
    }

    // Content: F5 and F4 in the monitor view; the history view always loads full content.
    key(Qt::Key_F5);
    EXPECT_TRUE(w->ActionFullContentBtn->isChecked());
    const int fullRows = rowsOf(t1);
    EXPECT_GT(fullRows, openRows);
    key(Qt::Key_F4);
    EXPECT_TRUE(w->ActionNotCompletedOnly->isChecked());
    EXPECT_EQ(rowsOf(t1), openRows);
    key(Qt::Key_F3);
    EXPECT_EQ(rowsOf(t1), fullRows);

    // F2 in the monitor view keeps it and loads afresh.
    key(Qt::Key_F2);
    const int t5 = ticket(bar, QStringLiteral("Eve"), QStringLiteral("5"), 5);
    pos.line(t5, soup);
    key(Qt::Key_F2);
    EXPECT_TRUE(w->ActionMonitor->isChecked());
    EXPECT_EQ(shown().size(), 4u);
}

TEST_F(MainWindowTest, DigitsReachTheBoardWhateverHasTheFocus) {
    TmainF* w = openWindow();
    EXPECT_EQ(QApplication::focusWidget(), w->renderFr->contentP);
    w->ActionHistoryBtn->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w->ActionHistoryBtn);
    QTest::keyClick(w->ActionHistoryBtn, Qt::Key_7);
    QTest::keyClick(w->ActionHistoryBtn, Qt::Key_A);
    w->renderFr->contentP->setFocus();
    QTest::keyClick(w->renderFr->contentP, Qt::Key_3);
    EXPECT_EQ(w->renderFr->kbNumberSelected(), QStringLiteral("73"));
    EXPECT_TRUE(w->ActionMonitor->isChecked()); // the digit did not press the button
}

// Digits are typed for the board: a dialog that opens before their pause is over drops them, whichever it is.
TEST_F(MainWindowTest, DigitsTypedJustBeforeADialogOpensTouchNothing) {
    PosBuilder pos(FPos);
    const int soup = pos.stock(QStringLiteral("Soup"));
    for (int i = 0; i < 2; ++i)
        pos.line(pos.ticket(), soup);
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    TmainF* w = openWindow();
    w->refreshTimer->stop();
    w->renderFr->refreshTimer->stop();
    TrenderFr* board = w->renderFr;
    ASSERT_EQ(board->cards().size(), 2u);
    const QString first = QString::number(board->cards().at(0)->touchElement()->getSeqNo());
    const QString second = QString::number(board->cards().at(1)->touchElement()->getSeqNo());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    ASSERT_TRUE(board->cards().at(1)->touchElement()->isFocused());

    const struct {
        const char* name;
        int key;
        const char* dialog;
    } cases[] = {{"Enter opens the focused card", Qt::Key_Return, "TEditBonF"},
                 {"F8 opens the settings menu", Qt::Key_F8, "TSettingsF"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString number;
        ModalScript script;
        script.thenDialog(c.dialog, [&number](QWidget* d) {
            if (auto* editor = qobject_cast<TEditBonF*>(d))
                number = editor->seqNoL->text();
            QTest::qWait(800); // past the digits' pause
            ModalScript::closeModal(d);
        });
        for (const QChar digit : first)
            QTest::keyClick(w, digit.toLatin1());
        key(c.key);
        QTest::qWait(800);
        EXPECT_EQ(script.seen, QStringList{QLatin1String(c.dialog)});
        EXPECT_EQ(script.unexpected, 0);
        if (c.key == Qt::Key_Return) {
            EXPECT_EQ(number, second);
        }
        EXPECT_TRUE(board->kbNumberSelected().isEmpty());
    }
}

TEST_F(MainWindowTest, ADoubleTapOnANewTicketAcknowledgesItWithoutOpeningIt) {
    PosBuilder pos(FPos);
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    TmainF* w = openWindow();
    // Tickets of the first load count as acknowledged; this one comes after it.
    const int id = pos.ticket();
    pos.line(id, pos.stock(QStringLiteral("Soup")));
    const auto reload = [w] {
        QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
        QCoreApplication::sendPostedEvents(w, WM_RENDER_REFRESH);
    };
    reload();
    ASSERT_EQ(shown(), std::vector<int>{id});
    ASSERT_FALSE(TmonitorDMF::isBonReaded(id));
    const auto ticketCenter = [w] { return w->renderFr->cards().at(0)->pieces().at(0)->bounds().center(); };

    ModalScript script;
    script.thenDialog("TEditBonF", [](QWidget* editor) { ModalScript::closeModal(editor); });
    mouse::doubleClick(w->renderFr->contentP, ticketCenter());
    EXPECT_TRUE(TmonitorDMF::isBonReaded(id));
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen.join(u',').toStdString();

    // The next touch opens it.
    reload();
    mouse::click(w->renderFr->contentP, ticketCenter());
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("TEditBonF")});
    EXPECT_EQ(script.unexpected, 0);
}

// The error of a configuration server's test is handled inside the reload and lets waiting events run: a
// reload asked for meanwhile must not run inside it, or each tick of an outage would nest one level deeper.
// The reloads run from the board's loop, or from the settings menu's while it is open; either way, in an
// outage each tick's reload would otherwise start inside the last one's report, one level deeper a tick.
class ReloadGuardTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReloadGuardTest, AReloadAskedForWhileAReloadReportsAnErrorDoesNotRunInsideIt) {
    const bool inMenu = GetParam();
    PosBuilder pos(FPos);
    openWithOneTicket(pos);
    TmainF* w = FWin.get();
    TestServer& server = TestServer::instance();

    // The board asks for a reload at its first tick, and again at the second, which falls due while the first
    // reload waits on the server; then it stops asking.
    int count = 0;
    const auto twoTicksInAnOutage = [&] {
        const auto resume = pauseServer();
        TcfgDMF::invalidate();
        TmonitorDMF::invalidate();
        QTimer* ticks = w->renderFr->refreshTimer;
        QObject::connect(ticks, &QTimer::timeout, [&count, ticks] {
            if (++count == 2)
                ticks->stop();
        });
        ticks->start(1000);
        QTest::qWait(1500);
        server.resume();
    };
    ModalScript script;
    if (inMenu) {
        script.thenDialog("TSettingsF", [&](QWidget* menu) {
            twoTicksInAnOutage();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        key(Qt::Key_F8);
        EXPECT_EQ(script.stepsLeft(), 0);
    } else {
        twoTicksInAnOutage();
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(script.unexpected, 0);
    QStringList entries = readLog(FLog).split(QStringLiteral("[error]: "));
    entries.removeFirst();
    // One reload, which tells the server test's error, then its own; the second request fell inside it.
    ASSERT_EQ(entries.size(), 2) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries[0].contains(QLatin1String("has not answered within"))) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith(QLatin1String("No configuration server is set")))
        << entries[1].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Loops, ReloadGuardTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& loop) {
                             return loop.param ? std::string("FromTheMenusLoop")
                                               : std::string("FromTheBoardsLoop");
                         });

// A dialog opened while a reload's error is reported runs a loop of its own: the board's reloads run there,
// and the bar and the log go on as anywhere else.
TEST_F(MainWindowTest, ADialogOpenedWhileAnErrorIsReportedReloadsFromItsLoopAndTheBarStillTimesOut) {
    PosBuilder pos(FPos);
    const int ticket = openWithOneTicket(pos);
    ASSERT_EQ(shown(), (std::vector<int>{ticket}));
    TmainF* w = FWin.get();
    w->msgTimer->setInterval(3000);
    // Only a reload that reads the server shows it.
    const int later = pos.ticket();
    pos.line(later, pos.stock(QStringLiteral("Tea")));
    const std::vector<int> both{ticket, later};
    TestServer& server = TestServer::instance();
    const auto resume = pauseServer();
    w->renderFr->refreshTimer->start(1000);
    TcfgDMF::invalidate();
    TmonitorDMF::invalidate();

    bool backInMenu = false;
    bool barHiddenInMenu = false;
    QString logInMenu;
    ModalScript script;
    script.thenDialog("TSettingsF", [&](QWidget* menu) {
        server.resume();
        backInMenu = QTest::qWaitFor([&] { return shown() == both; }, 10000);
        barHiddenInMenu = QTest::qWaitFor([w] { return !w->msgP->isVisibleTo(w); }, 5000);
        logInMenu = readLog(FLog);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    // The key waits while the reload holds the display, and comes among the events the error's report lets
    // run.
    QMetaObject::invokeMethod(
        w, [this] { key(Qt::Key_F8); }, Qt::QueuedConnection);
    QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
    QCoreApplication::sendPostedEvents(w, WM_RENDER_REFRESH);

    EXPECT_EQ(script.seen, QStringList{QStringLiteral("TSettingsF")});
    EXPECT_TRUE(backInMenu) << "the tickets did not come back behind the menu";
    EXPECT_TRUE(barHiddenInMenu) << "the bar outlasted its time behind the menu";
    EXPECT_TRUE(logInMenu.contains(QLatin1String("has not answered within"))) << logInMenu.toStdString();
    // The reload the menu was opened in fails on; the reload its close asked for comes after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == both; }, 10000));
    EXPECT_EQ(script.unexpected, 0);
}

// Every reload keeps out of a running one: a tick that comes while a key's reload reports an error is
// dropped, and a key pressed then gets its reload after it.
TEST_F(MainWindowTest, AReloadOfAKeyNestsNothingAndAKeyPressedMeanwhileIsReloadedAfter) {
    PosBuilder pos(FPos);
    const int ticket = openWithOneTicket(pos);
    ASSERT_EQ(shown(), (std::vector<int>{ticket}));
    TmainF* w = FWin.get();
    TestServer& server = TestServer::instance();
    const auto resume = pauseServer();
    TcfgDMF::invalidate();
    TmonitorDMF::invalidate();

    // Both wait while the reload holds the display: the server answers again, a tick asks for a reload and
    // the cook presses a view key.
    QMetaObject::invokeMethod(
        w,
        [&] {
            server.resume();
            QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
            key(Qt::Key_F5);
        },
        Qt::QueuedConnection);
    key(Qt::Key_F3);
    EXPECT_TRUE(w->ActionHistory->isChecked());
    QStringList entries = readLog(FLog).split(QStringLiteral("[error]: "));
    entries.removeFirst();
    ASSERT_EQ(entries.size(), 2) << entries.join(u'|').toStdString();
    EXPECT_TRUE(entries[0].contains(QLatin1String("has not answered within"))) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].startsWith(QLatin1String("No configuration server is set")))
        << entries[1].toStdString();
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == std::vector<int>{ticket}; }, 10000));
}

// A kitchen screen full of tickets: the cook focuses a card and pages on, or touches a card wider than the
// page on its head; the reloads leave the page as it then stands.
struct PageTurn {
    const char* name;
    int oldestLines;         // the lines of the oldest ticket
    size_t oldestPieces;     // the columns its card fills
    int tickets;             // newer tickets, of three lines each
    const char* columnWidth; // the setting; null: unset
    bool touchHead;          // a click on the oldest card's head; else Down, then Page Down
    const char* counter;     // then, and after each reload
};

void PrintTo(const PageTurn& turn, std::ostream* out) {
    *out << turn.name;
}

class PageTurnTest : public MainWindowTest, public ::testing::WithParamInterface<PageTurn> {};

TEST_P(PageTurnTest, APageTurnedWithAFocusedCardStaysThroughTheReloads) {
    const PageTurn& c = GetParam();
    PosBuilder pos(FPos);
    const int soup = pos.stock(QStringLiteral("Soup"));
    const int oldest = pos.ticket();
    for (int line = 0; line < c.oldestLines; ++line)
        pos.line(oldest, soup);
    for (int i = 0; i < c.tickets; ++i) {
        const int ticket = pos.ticket();
        for (int line = 0; line < 3; ++line)
            pos.line(ticket, soup);
    }
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    if (c.columnWidth)
        FSettings << QStringLiteral("column.width=") + QString::fromLatin1(c.columnWidth);
    TmainF* w = openWindow();
    w->refreshTimer->stop();
    w->renderFr->refreshTimer->stop();
    w->resize(1280, 1024);
    QCoreApplication::processEvents();
    ASSERT_EQ(w->size(), QSize(1280, 1024));
    TrenderFr* board = w->renderFr;
    ASSERT_GT(board->columnCount(), board->visibleColumnCount());
    ASSERT_EQ(shown().front(), oldest);
    ASSERT_EQ(board->cards().at(0)->pieces().size(), c.oldestPieces);
    const auto reload = [w] {
        QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
        QCoreApplication::sendPostedEvents(w, WM_RENDER_REFRESH);
        QCoreApplication::sendPostedEvents(); // the board's own re-layout
    };
    // The column of a card's head lies on the page.
    const auto headInView = [board](size_t card) {
        const int head = board->cards().at(card)->pieces().front()->column();
        return head >= board->firstVisibleColumn() &&
               head < board->firstVisibleColumn() + std::max(1, board->visibleColumnCount());
    };

    if (c.touchHead) {
        ModalScript script;
        script.thenDialog("TEditBonF", [](QWidget* editor) { ModalScript::closeModal(editor); });
        const QRect first = board->cards().at(0)->pieces().front()->bounds();
        mouse::click(board->contentP, QPoint(first.center().x(), first.top() + 10)); // the number band
        EXPECT_EQ(script.seen, QStringList{QStringLiteral("TEditBonF")});
    } else {
        key(Qt::Key_Down); // the oldest card
        key(Qt::Key_PageDown);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(board->colInfoL->text(), QString::fromLatin1(c.counter));
    EXPECT_EQ(headInView(0), c.touchHead);
    for (int i = 0; i < 2; ++i) {
        reload();
        EXPECT_EQ(board->colInfoL->text(), QString::fromLatin1(c.counter)) << "reload " << i;
        EXPECT_TRUE(board->cards().at(0)->touchElement()->isFocused()) << "reload " << i;
    }
    // An arrow key goes on from the focused card and shows the head of the card it reaches.
    key(Qt::Key_Down);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(board->cards().at(1)->touchElement()->isFocused());
    EXPECT_TRUE(headInView(1)) << board->colInfoL->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, PageTurnTest,
    ::testing::Values(PageTurn{"SmallCardsPagedPast", 3, 1, 69, nullptr, false, "2 : 9 / 11"},
                      PageTurn{"ATallCardPagedToItsSecondColumn", 90, 2, 50, nullptr, false, "2 : 9 / 10"},
                      PageTurn{"ACardWiderThanThePageTouchedOnItsHead", 220, 4, 3, "2000", true,
                               "1 : 1 / 5"}),
    [](const ::testing::TestParamInfo<PageTurn>& param) { return std::string(param.param.name); });

TEST_F(MainWindowTest, ColumnWidthFromTheSettings) {
    struct Case {
        const char* value;
        int width;
    };
    for (const Case c : {Case{nullptr, 150}, Case{"abc", 150}, Case{"1.5", 150}, Case{"0", 150},
                         Case{"-5", 150}, Case{"220", 220}}) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        FWin.reset();
        FMonitor.reset();
        FCfg.reset();
        FSettings.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("column.width=")); });
        if (c.value)
            FSettings << QStringLiteral("column.width=") + QString::fromLatin1(c.value);
        startStores();
        openWindow();
        EXPECT_EQ(FWin->renderFr->columnWidth(), c.width);
    }
}

TEST_F(MainWindowTest, AFailingFirstLoadShowsInTheBarAndTheWindowOpens) {
    FConfig->clear();
    FConfig->database(QStringLiteral("main"),
                      TestServer::instance().host() + QStringLiteral(":/no/such.fdb"));
    FConfig->posAccount();
    ModalScript boxes; // a message box would be answered and counted here
    TmainF* w = openWindow();
    EXPECT_EQ(boxes.unexpected, 0) << boxes.messages.join(u';').toStdString();
    EXPECT_TRUE(w->msgP->isVisibleTo(w));
    EXPECT_TRUE(w->msgTimer->isActive());
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(w->inventsL->text(), QStringLiteral("База"));
    const QString message = w->msgL->text().section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_FALSE(message.isEmpty());
    const QString log = readLog(FLog);
    EXPECT_TRUE(log.contains(QStringLiteral("[error]: ") + message)) << log.toStdString();

    // Later errors go to the bar as well.
    TApplication::handleException(Exception(QStringLiteral("later")));
    EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("later\r\n")));
    EXPECT_EQ(boxes.unexpected, 0);

    FWin.reset();
    EXPECT_FALSE(TApplication::hasExceptionHandler());
}

TEST_F(MainWindowTest, AFailingReloadEmptiesTheBoardAndTheNextOneRefills) {
    PosBuilder pos(FPos);
    pos.line(pos.ticket(), pos.stock(QStringLiteral("Soup")));
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    TmainF* w = openWindow();
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(w->inventsL->text(), TmonitorDMF::getSelectedInventNames());
    EXPECT_FALSE(w->msgP->isVisibleTo(w));

    FConfig->clear();
    FConfig->database(QStringLiteral("main"),
                      TestServer::instance().host() + QStringLiteral(":/no/such.fdb"));
    FConfig->posAccount();
    TcfgDMF::invalidate();
    TmonitorDMF::invalidate();
    QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
    QCoreApplication::sendPostedEvents(w, WM_RENDER_REFRESH);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(w->msgP->isVisibleTo(w));

    FConfig->clear();
    FConfig->database(QStringLiteral("main"), FPos);
    FConfig->posAccount();
    TcfgDMF::invalidate();
    QCoreApplication::postEvent(w, new QEvent(WM_RENDER_REFRESH));
    QCoreApplication::sendPostedEvents(w, WM_RENDER_REFRESH);
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(MainWindowTest, OneSecondTickShowsTheTimeAndRestartsAfterAFailingCheck) {
    PosBuilder pos(FPos);
    pos.line(pos.ticket(), pos.stock(QStringLiteral("Soup")));
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    TmainF* w = openWindow();
    EXPECT_FALSE(w->timeL->isVisibleTo(w));
    EXPECT_EQ(w->refreshTimer->interval(), 1000);
    EXPECT_TRUE(w->refreshTimer->isActive());

    const TFormatSettings saved = FormatSettings();
    FormatSettings().TimeSeparator = u'.';
    setNowOverride(fixedNow());
    fire(w->refreshTimer);
    EXPECT_EQ(w->timeL->text(), QStringLiteral("14.05.09"));
    EXPECT_TRUE(w->timeL->isVisibleTo(w));
    EXPECT_TRUE(drawsBolder(w->timeL->font(), w->timeL->text()));
    EXPECT_TRUE(w->refreshTimer->isActive());
    EXPECT_FALSE(w->msgP->isVisibleTo(w));
    FormatSettings() = saved;

    // The warning test of the check fails on a setting that is not a number.
    cfg::warningDuration.setText(QStringLiteral("abc"));
    setNowOverride(fixedNow() + EncodeTime(0, 0, 1, 0));
    fire(w->refreshTimer);
    EXPECT_TRUE(w->msgP->isVisibleTo(w));
    EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("'abc' is not a valid integer value")))
        << w->msgL->text().toStdString();
    EXPECT_TRUE(w->refreshTimer->isActive());
    EXPECT_EQ(w->timeL->text(), QStringLiteral("14:05:10"));
}

TEST_F(MainWindowTest, ACardThatFailsToDrawIsReportedWithoutEndAndTheWindowStaysUsable) {
    PosBuilder pos(FPos);
    pos.line(pos.ticket(), pos.stock(QStringLiteral("Soup")));
    FSettings << QStringLiteral("selected_invents=%1").arg(pos.defaultInvent());
    TmainF* w = openWindow();
    ASSERT_EQ(shown().size(), 1u);
    w->refreshTimer->stop();
    w->renderFr->refreshTimer->stop();

    // Laid out before the setting went bad: only drawing the card's elapsed time fails.
    cfg::warningDuration.setText(QStringLiteral("abc"));
    const auto entries = [&] { return readAll(FLog).count(utf16le(QStringLiteral("[error]: "))); };
    QtWarnings warnings;
    QtWarnings::seen().clear();
    w->repaint();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(w->msgP->isVisibleTo(w));
    EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("'abc' is not a valid integer value")))
        << w->msgL->text().toStdString();
    const qsizetype reported = entries();
    EXPECT_GE(reported, 1);
    EXPECT_LE(reported, 2);
    // The bar's own painting brings no further error.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(entries(), reported);
    EXPECT_FALSE(QtWarnings::seen().join(u'\n').contains(QStringLiteral("paint"), Qt::CaseInsensitive))
        << QtWarnings::seen().join(u'\n').toStdString();

    // The keys still work, and a good setting brings the card back.
    cfg::warningDuration.setText(QStringLiteral("60"));
    key(Qt::Key_F3);
    EXPECT_TRUE(w->ActionHistory->isChecked());
    EXPECT_EQ(shown().size(), 1u);
    ASSERT_EQ(w->renderFr->cards().size(), 1u);
    EXPECT_FALSE(w->renderFr->cards()[0]->pieces().empty());
}

TEST_F(MainWindowTest, ErrorBarTimesOutAndHidesOnClick) {
    TmainF* w = openWindow();
    FixedFormats formats;
    EXPECT_FALSE(w->msgP->isVisibleTo(w));
    EXPECT_FALSE(w->msgTimer->isActive());
    EXPECT_EQ(w->msgTimer->interval(), 10000);

    const int boardHeight = w->renderFr->height();
    w->handleException(w, Exception(QStringLiteral("first\r\nsecond line")));
    EXPECT_EQ(w->msgL->text(), QStringLiteral("first\r\nsecond line\r\n05/03/2024 14:05:09"));
    EXPECT_TRUE(w->msgP->isVisibleTo(w));
    EXPECT_LT(w->renderFr->height(), boardHeight);
    EXPECT_TRUE(w->msgTimer->isActive());

    // A later error replaces the text and starts the ten seconds anew.
    w->msgTimer->stop();
    TApplication::handleException(Exception(QStringLiteral("second")));
    EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("second\r\n")));
    EXPECT_TRUE(w->msgTimer->isActive());
    EXPECT_EQ(w->msgTimer->interval(), 10000);
    EXPECT_GT(w->msgTimer->remainingTime(), 9000);
    fire(w->msgTimer);
    EXPECT_FALSE(w->msgP->isVisibleTo(w));
    EXPECT_FALSE(w->msgTimer->isActive());

    // A click hides it at once; the timer goes on.
    for (QWidget* target : {static_cast<QWidget*>(w->msgL), w->msgP}) {
        w->handleException(w, Exception(QStringLiteral("clicked")));
        ASSERT_TRUE(w->msgP->isVisible());
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        EXPECT_FALSE(w->msgP->isVisibleTo(w));
        EXPECT_TRUE(w->msgTimer->isActive());
    }

    // The silent abort leaves the bar and the log alone.
    fire(w->msgTimer);
    const QByteArray logBefore = readAll(FLog);
    TApplication::handleException(EAbort());
    w->handleException(w, EAbort());
    EXPECT_FALSE(w->msgP->isVisibleTo(w));
    EXPECT_EQ(readAll(FLog), logBefore);

    // Each shown error is in the log, line breaks as they were.
    EXPECT_EQ(readLog(FLog), QStringLiteral("05/03/2024 14:05:09[error]: first\r\nsecond line\r\n"
                                            "05/03/2024 14:05:09[error]: second\r\n"
                                            "05/03/2024 14:05:09[error]: clicked\r\n"
                                            "05/03/2024 14:05:09[error]: clicked\r\n"));

    // A log that cannot be opened, or that cannot take the entry (a full device), is told in the bar.
    const struct {
        QString log;
        const char* says;
    } unwritable[] = {{FDir.filePath(QStringLiteral("missing/Ordevo.log")), "Cannot open the error log "},
                      {QStringLiteral("/dev/full"), "Cannot write the error log "}};
    for (const auto& c : unwritable) {
        SCOPED_TRACE(c.log.toStdString());
        TmainF::setLogFileName(c.log);
        w->handleException(w, Exception(QStringLiteral("unlogged")));
        EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("unlogged\r\n05/03/2024 14:05:09\r\n")))
            << w->msgL->text().toStdString();
        EXPECT_TRUE(w->msgL->text().contains(QLatin1String(c.says) + c.log)) << w->msgL->text().toStdString();
    }
}

// While the server is away the errors come as far apart as the bar lasts (a reload's wait plus the connect
// bound, with nothing dispatched meanwhile), so the earlier error's tick is already due when the next one
// is handled: it must not hide the new error.
TEST_F(MainWindowTest, AnEarlierErrorsDueTickNeverHidesANewError) {
    TmainF* w = openWindow();
    w->refreshTimer->stop();
    w->renderFr->refreshTimer->stop();
    w->msgTimer->setInterval(30);
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "the bar was clicked away" : "the bar was up");
        w->handleException(w, Exception(QStringLiteral("first")));
        if (clicked)
            QTest::mouseClick(w->msgL, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QThread::msleep(100);
        w->handleException(w, Exception(QStringLiteral("second")));
        EXPECT_TRUE(w->msgP->isVisibleTo(w));
        EXPECT_TRUE(w->msgL->text().startsWith(QStringLiteral("second\r\n")));
        EXPECT_TRUE(w->msgTimer->isActive());
        // Its own tick still hides it.
        EXPECT_TRUE(QTest::qWaitFor([w] { return !w->msgP->isVisibleTo(w); }, 5000));
        EXPECT_FALSE(w->msgTimer->isActive());
    }
}

TEST_F(MainWindowTest, LongTextsNeverWidenTheWindowAndTheHiddenBarTakesNoRoom) {
    TmainF* w = openWindow();
    FixedFormats formats;
    const auto settle = [w] {
        w->layout()->activate();
        QCoreApplication::processEvents();
    };
    const auto onWindow = [w](QWidget* control) {
        return QRect(control->mapTo(w, QPoint(0, 0)), control->size());
    };
    fire(w->refreshTimer); // the clock shows
    settle();
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    const int width = w->width();
    EXPECT_LE(width, screenWidth);
    // Nothing below the board while the bar is hidden.
    EXPECT_EQ(onWindow(w->renderFr).bottom(), w->rect().bottom());

    QString longText;
    while (longText.size() < 2000)
        longText += QStringLiteral("Cannot convert the modifier text of a line, ");
    longText.truncate(2000);
    w->handleException(w, Exception(longText));
    settle();
    EXPECT_EQ(w->msgL->text(),
              longText + QStringLiteral("\r\n05/03/2024 14:05:09")); // neither cut nor wrapped
    EXPECT_EQ(w->width(), width);
    EXPECT_LE(onWindow(w->msgL).right(), w->rect().right());
    EXPECT_LT(onWindow(w->renderFr).bottom(), w->rect().bottom() - w->msgL->fontMetrics().height());

    w->inventsL->setText(QStringList(200, QStringLiteral("Kitchen 1")).join(QStringLiteral(", ")).left(2000));
    settle();
    EXPECT_EQ(w->width(), width);
    // The strip's right end stays on the window: the clock and the settings button in full.
    for (QWidget* control : std::initializer_list<QWidget*>{w->timeL, w->inventsL, w->ActionSettingsBtn})
        EXPECT_LE(onWindow(control).right(), w->rect().right()) << control->objectName().toStdString();
    EXPECT_GE(w->timeL->width(), w->timeL->sizeHint().width());
    EXPECT_LE(w->renderFr->contentP->width(), screenWidth);

    fire(w->msgTimer);
    settle();
    EXPECT_FALSE(w->msgP->isVisibleTo(w));
    EXPECT_EQ(w->width(), width);
    EXPECT_EQ(onWindow(w->renderFr).bottom(), w->rect().bottom());
}

TEST_F(MainWindowTest, SwitchingViewsKeepsTheWindowAsWideAsItStands) {
    TmainF* w = openWindow();
    fire(w->refreshTimer); // the clock shows
    const auto settle = [w] {
        w->layout()->activate();
        QCoreApplication::processEvents();
    };
    const auto onWindow = [w](QWidget* control) {
        return QRect(control->mapTo(w, QPoint(0, 0)), control->size());
    };
    const std::vector<TActionButton*> monitorButtons = {
        w->ActionMonitorBtn, w->ActionHistoryBtn, w->ActionNotCompletedOnlyBtn, w->ActionFullContentBtn};
    const std::vector<TActionButton*> historyButtons = {w->ActionMonitorBtn,     w->ActionHistoryBtn,
                                                        w->ActionSortByTimeBtn,  w->ActionSortByWaiterBtn,
                                                        w->ActionSortByTableBtn, w->ActionSortByInventBtn};
    for (const int width : {1024, 1280}) {
        SCOPED_TRACE(width);
        w->resize(width, 768);
        settle();
        ASSERT_EQ(w->width(), width);
        for (int step = 0; step < 6; ++step) {
            const bool history = step % 2 == 0;
            SCOPED_TRACE(history ? "F3" : "F2");
            key(history ? Qt::Key_F3 : Qt::Key_F2);
            settle();
            ASSERT_EQ(w->ActionHistory->isChecked(), history);
            EXPECT_EQ(w->width(), width);
            EXPECT_LE(w->minimumWidth(), width);
            // The view's buttons stand in full, in their order, left of the settings button.
            int right = -1;
            for (TActionButton* b : history ? historyButtons : monitorButtons) {
                EXPECT_TRUE(shownButton(b)) << b->objectName().toStdString();
                EXPECT_GT(onWindow(b).left(), right) << b->objectName().toStdString();
                right = onWindow(b).right();
            }
            EXPECT_LT(right, onWindow(w->ActionSettingsBtn).left());
            for (QWidget* control : std::initializer_list<QWidget*>{w->timeL, w->ActionSettingsBtn})
                EXPECT_LE(onWindow(control).right(), w->rect().right())
                    << control->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowTest, SettingsMenuReloadsEverythingOrClosesTheWindow) {
    PosBuilder pos(FPos);
    const int soup = pos.stock(QStringLiteral("Soup"));
    const int hot = pos.invent(QStringLiteral("Hot"));
    const int cold = pos.invent(QStringLiteral("Cold"));
    PosTicket t;
    t.invent = hot;
    pos.line(pos.ticket(t), soup);
    t.invent = cold;
    const int coldTicket = pos.ticket(t);
    pos.line(coldTicket, soup);
    FSettings << QStringLiteral("selected_invents=%1").arg(hot);
    TmainF* w = openWindow();
    EXPECT_EQ(w->inventsL->text(), QStringLiteral("Hot"));
    ASSERT_EQ(shown().size(), 1u);

    // Someone changes the settings file behind the program's back; Cancel in the menu makes it count.
    QFile f(TcfgDMF::getPropertiesFileName());
    FSettings.removeIf([](const QString& l) { return l.startsWith(QStringLiteral("selected_invents=")); });
    FSettings << QStringLiteral("selected_invents=%1").arg(cold);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(FSettings.join(QStringLiteral("\r\n")).toUtf8());
    f.close();

    ModalScript script;
    script.thenDialog("TSettingsF", [](QWidget* d) { static_cast<TSettingsF*>(d)->ActionCancel->trigger(); });
    key(Qt::Key_F8);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->inventsL->text(), QStringLiteral("Cold"));
    EXPECT_EQ(shown(), (std::vector<int>{coldTicket}));

    script.thenDialog("TSettingsF", [](QWidget* d) { static_cast<TSettingsF*>(d)->ActionExit->trigger(); });
    QTest::mouseClick(w->ActionSettingsBtn, Qt::LeftButton);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(script.unexpected, 0);
}

// A paused machine: leaving the menu drops both connections without waiting on the server; only the reload
// that follows waits, for its connect bound. Once the server goes on, the board is back.
TEST_F(MainWindowTest, LeavingTheSettingsMenuWhileTheServerIsSilentHoldsTheWindowNoLongerThanOneBound) {
    PosBuilder pos(FPos);
    const int ticket = openWithOneTicket(pos);
    ASSERT_EQ(shown(), (std::vector<int>{ticket}));
    TmainF* w = FWin.get();

    TestServer& server = TestServer::instance();
    const auto resume = pauseServer();
    QElapsedTimer held;
    ModalScript script;
    script.thenDialog("TSettingsF", [&held](QWidget* d) {
        held.start();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    key(Qt::Key_F8);
    const double seconds = held.elapsed() / 1000.0;
    EXPECT_LT(seconds, kFIBAnswerTimeoutSeconds + 0.5);
    EXPECT_TRUE(w->msgP->isVisibleTo(w));
    // Once started, a configuration server that fails its test counts as none: its error is told, and no
    // connection goes to the client's default server instead.
    EXPECT_TRUE(w->msgL->text().startsWith(QLatin1String("No configuration server is set\r\n")))
        << w->msgL->text().toStdString();
    const QString log = readLog(FLog);
    EXPECT_TRUE(log.contains(QLatin1String("has not answered within"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("No configuration server is set"))) << log.toStdString();
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());

    server.resume();
    script.thenDialog("TSettingsF", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    key(Qt::Key_F8);
    EXPECT_EQ(shown(), (std::vector<int>{ticket}));
    EXPECT_EQ(script.unexpected, 0);
}

// The settings menu closed in an outage: a key pressed while the reload that follows waits on the server is
// taken by the main window once the wait ends, as it would be without the wait.
TEST_F(MainWindowTest, AKeyPressedWhileTheReloadAfterTheMenuWaitsIsTakenAfter) {
    PosBuilder pos(FPos);
    const int ticket = openWithOneTicket(pos);
    TmainF* w = FWin.get();
    TestServer& server = TestServer::instance();
    std::optional<LateKey> typist;
    ModalScript script;
    const auto escapeInAnOutage = [&](Qt::Key then) {
        return [&, then](QWidget* menu) {
            server.pause();
            typist.emplace(then, 2000);
            QTest::keyClick(menu, Qt::Key_Escape);
        };
    };
    script.thenDialog("TSettingsF", escapeInAnOutage(Qt::Key_F3));
    key(Qt::Key_F8);
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->ActionHistory->isChecked(); }, 3000)) << "F3 was lost";
    server.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == std::vector<int>{ticket}; }, 10000));

    bool menuAgain = false;
    script.thenDialog("TSettingsF", escapeInAnOutage(Qt::Key_F8))
        .thenDialog("TSettingsF", [&](QWidget* menu) {
            menuAgain = true;
            server.resume();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
    key(Qt::Key_F8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuAgain; }, 3000)) << "F8 opened no menu";
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == std::vector<int>{ticket}; }, 10000));
    EXPECT_EQ(QApplication::activeWindow(), w);
    EXPECT_EQ(script.unexpected, 0);
}

} // namespace
