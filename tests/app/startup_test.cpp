// labels: db gui
#include "Application.h"
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "EditConfigDatabase.h"
#include "ErrorOf.h"
#include "FindInvents.h"
#include "ModalScript.h"
#include "OrdevoProgram.h"
#include "PosBuilder.h"
#include "PrintQString.h"
#include "SettingsStoreTest.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "idCheckList.h"
#include "monitorDM.h"
#include "selectDBAlias.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The program's singletons on a settings file of their own, with a point-of-sale database "main"
// listed in the configuration database.
class StartupTest : public SettingsStoreTest {
protected:
    // Configuration rows, emptied and refilled in every SetUp, so each test sees the alias "main"
    // and the point-of-sale account and nothing a former test added.
    ConfigBuilder rows;
    // Made after the base setup and dropped before the base teardown, so the monitor lives only
    // while the test's own settings store does.
    std::unique_ptr<TmonitorDMF> monitor;
    // Answers the dialogs and message boxes a run opens, in the order given. Its seen, messages
    // and unexpected record what did open, and the tests compare them afterwards.
    ModalScript script;

    void SetUp() override {
        // Static, so the point-of-sale database is made once per test process and shared by all
        // tests. Its single invent "Bar" is the row the first-start test ticks.
        static const QString pos = [] {
            const QString connection = TestServer::instance().createPosDatabase();
            PosBuilder(connection).invent(QStringLiteral("Bar"));
            return connection;
        }();
        rows.clear();
        rows.database(QStringLiteral("main"), pos);
        rows.posAccount();
        SettingsStoreTest::SetUp();
        monitor = std::make_unique<TmonitorDMF>();
    }
    void TearDown() override {
        // The last test installs a handler that captures a local list by reference. It is cleared
        // here so no later test calls into a finished frame.
        TApplication::setExceptionHandler(nullptr);
        monitor.reset();
        SettingsStoreTest::TearDown();
    }

    // Overwrites the settings file with text in which %1 becomes the test server's host. For
    // example "config=%1\r\n" with host H gives "config=H\r\n".
    void settings(const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.arg(TestServer::instance().host()).toUtf8());
    }
    static QString host() { return TestServer::instance().host(); }
    static QString value(const cfg::TSetting& setting) { return setting.text(); }
};

// With no settings file every value must come from the dialogs. The script answers them in turn:
// it types and confirms the host, takes the first alias with Return, ticks the first invent, then
// closes the settings dialog.
TEST_F(StartupTest, AFirstStartAsksForServerDatabaseInventsAndSettingsInThatOrder) {
    script
        .thenDialog("TEditConfigDatabaseF",
                    [](QWidget* w) {
                        auto* hostE = w->findChild<QLineEdit*>(QStringLiteral("hostE"));
                        hostE->setText(host());
                        QTest::keyClick(hostE, Qt::Key_Return);
                    })
        .thenDialog(
            "TselectDBAliasF",
            [](QWidget* w) { QTest::keyClick(qobject_cast<TselectDBAliasF*>(w)->dataG, Qt::Key_Return); })
        .thenDialog("TFindInventsF",
                    [](QWidget* w) {
                        auto* f = qobject_cast<TFindInventsF*>(w);
                        f->dataG->setFocusedRow(0);
                        // Ticks the included cell of the only row, the invent made in SetUp, so
                        // the selected invents cannot come back empty.
                        f->dataG->setCellChecked(f->dataG->row(0), f->dataGINCLUDED, true);
                        f->okBtn->click();
                    })
        .thenDialog("TFunctionalSettingsF", [](QWidget* w) { ModalScript::closeModal(w); });

    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitOk);
    EXPECT_EQ(script.seen, (QStringList{"TEditConfigDatabaseF", "TselectDBAliasF", "TFindInventsF",
                                        "TFunctionalSettingsF"}));
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(TmonitorDMF::isStarted());
    EXPECT_EQ(TApplication::title(), QStringLiteral("Ordevo"));
    // What the dialogs returned is what the run stored as settings.
    EXPECT_EQ(value(cfg::configServer), host());
    EXPECT_EQ(value(cfg::alias), QStringLiteral("main"));
    EXPECT_FALSE(value(cfg::selectedInvents).isEmpty());
}

TEST_F(StartupTest, CancellingTheServerDialogEndsWithExitCodeOneAndNoMessage) {
    script.thenDialog("TEditConfigDatabaseF", [](QWidget* w) {
        // Escape in the host field cancels the server dialog.
        QTest::keyClick(w->findChild<QLineEdit*>(QStringLiteral("hostE")), Qt::Key_Escape);
    });
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitStartFailed);
    EXPECT_EQ(script.seen, QStringList{"TEditConfigDatabaseF"}); // the database dialog never opens
    EXPECT_TRUE(script.messages.isEmpty());
    // The start stops before the monitor is started.
    EXPECT_FALSE(TmonitorDMF::isStarted());
}

TEST_F(StartupTest, CancellingTheDatabaseDialogEndsWithExitCodeOneAndNoMessage) {
    // A server but no alias: the server dialog is skipped, and the database dialog is the first to
    // open.
    settings(QStringLiteral("config=%1\r\n"));
    script.thenDialog("TselectDBAliasF", [](QWidget* w) { ModalScript::closeModal(w); });
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitStartFailed);
    EXPECT_EQ(script.seen, QStringList{"TselectDBAliasF"});
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(StartupTest, AStoredServerThatCannotBeReachedShowsItsErrorThenTheDialogWithTheStoredHost) {
    // No client can reach the stored server, so its connection error comes first. The server
    // dialog then opens with that same value filled in.
    settings(QStringLiteral("config=localhost/1\r\n"));
    QString shown;
    script.thenMessageBox().thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        shown = w->findChild<QLineEdit*>(QStringLiteral("hostE"))->text();
        ModalScript::closeModal(w);
    });
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitStartFailed);
    EXPECT_EQ(shown, QStringLiteral("localhost/1"));
    EXPECT_EQ(script.messages.size(), 1); // the connection error only; the cancel is silent
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(StartupTest, AStartFailureIsAMessageBoxAndExitCodeOne) {
    // An alias the configuration database does not list: no connection string, the open fails.
    settings(QStringLiteral("config=%1\r\nalias=gone\r\nselected_invents=1\r\nwarning_duration=5\r\n"));
    script.thenMessageBox();
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitStartFailed);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_FALSE(script.messages[0].isEmpty());
    EXPECT_EQ(script.unexpected, 0);
    // Without a connection string nothing is opened: the client would take its default server.
    EXPECT_EQ(script.messages[0], QStringLiteral("No connection string is set for database \"gone\""));
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
}

TEST_F(StartupTest, OnceStartedTheDialogsNoLongerOpenByThemselves) {
    // Every setting is present, so the run starts without any dialog. The calls below check that
    // later lookups also stay silent.
    settings(QStringLiteral("config=%1\r\nalias=main\r\nselected_invents=1\r\nwarning_duration=5\r\n"));
    EXPECT_EQ(TOrdevoProgram::run(), TOrdevoProgram::ExitOk);
    EXPECT_TRUE(script.seen.isEmpty());
    ASSERT_TRUE(TmonitorDMF::isStarted());

    QStringList handled;
    // From here on, errors that would have been shown are collected instead, so they can be
    // counted.
    TApplication::setExceptionHandler([&](const Exception& e) { handled << e.message(); });

    // A missing alias: the silent abort, no dialog.
    cfg::alias.setText(QString());
    EXPECT_EQ(TselectDBAliasF::getConnectionAlias(), QString());
    EXPECT_THROW(TselectDBAliasF::getConnectionString(), EAbort);

    // A stored server that fails: its error goes to the handler and the server counts as empty.
    cfg::configServer.setText(QStringLiteral("localhost/1"));
    EXPECT_EQ(TEditConfigDatabaseF::getConfigServer(), QString());
    EXPECT_EQ(handled.size(), 1);
    // Drops the held configuration connection, so the next setting read has to connect again.
    TcfgDMF::invalidate();
    // The reconnect tests it again (a second error), then fails on the empty server without connecting: the
    // client would take a name without a host for its default server.
    EXPECT_EQ(errorOf([] { cfg::systemUser.text(); }), QStringLiteral("No configuration server is set"));
    EXPECT_EQ(handled.size(), 2);
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());

    // A missing server: no dialog, no error, empty.
    cfg::configServer.setText(QString());
    EXPECT_EQ(TEditConfigDatabaseF::getConfigServer(), QString());
    EXPECT_EQ(handled.size(), 2);
    EXPECT_TRUE(script.seen.isEmpty());
}

} // namespace
