// labels: db gui
#include "DefaultPort.h"
#include "EditConfigDatabase.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SettingsStoreTest.h"
#include "SilentListener.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Tests the database host dialog TEditConfigDatabaseF against a settings store, with ModalScript
// queuing what to do in each dialog or message box that opens. getConfigServer returns a stored
// host that works without showing anything; otherwise it shows the dialog. On OK the dialog tests
// the entered host and stays open if the test fails, while Cancel makes getConfigServer throw
// EAbort. After each run the stored value is read back through cfg::configServer.
class EditConfigDatabaseTest : public SettingsStoreTest {
protected:
    ModalScript script;

    // This is the shared test server's address, the one host here that passes the connection test.
    static QString host() { return TestServer::instance().host(); }
    static QString config() { return cfg::configServer.text(); }

    // Controls are found by object name, so the steps work on the dialog as a plain QWidget.
    static QLineEdit* hostE(QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("hostE")); }
    static void press(QWidget* w, const char* button) {
        w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
};

TEST_F(EditConfigDatabaseTest, TheFormAsTheUserSeesIt) {
    TEditConfigDatabaseF form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Config Database"));
    EXPECT_EQ(form.size(), QSize(693, 159));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Host or IP"));
    EXPECT_EQ(form.Label1->pos(), QPoint(24, 16));
    EXPECT_EQ(form.hostE->geometry().topLeft(), QPoint(112, 13));
    // The field's right edge, 112 + 561 = 673, lines up with Cancel's right edge, 523 + 150 = 673.
    EXPECT_EQ(form.hostE->width(), 561);
    EXPECT_EQ(form.okBtn->geometry(), QRect(349, 72, 150, 65));
    EXPECT_EQ(form.cancelBtn->geometry(), QRect(523, 72, 150, 65));
    // Tab moves from the field to OK and then on to Cancel.
    EXPECT_EQ(form.hostE->nextInFocusChain(), form.okBtn);
    EXPECT_EQ(form.okBtn->nextInFocusChain(), form.cancelBtn);
}

TEST_F(EditConfigDatabaseTest, AWorkingStoredServerIsReturnedWithoutADialog) {
    cfg::configServer.setText(host());
    // With a working host stored, the host comes straight back and script.seen stays empty.
    EXPECT_EQ(TEditConfigDatabaseF::getConfigServer(), host());
    EXPECT_TRUE(script.seen.isEmpty());
}

TEST_F(EditConfigDatabaseTest, WithoutAServerTheDialogOffersTheHintAndOkStoresAndTestsIt) {
    QString shown;
    QWidget* focused = nullptr;
    script.thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        shown = hostE(w)->text();
        focused = w->focusWidget();
        press(w, "okBtn"); // the hint itself is taken as the host and fails its test
        EXPECT_TRUE(w->isVisible());
        hostE(w)->setText(host());
        // Return in the field acts as OK. The valid host passes its test and closes the dialog.
        QTest::keyClick(hostE(w), Qt::Key_Return);
    });
    // The only message box comes from the hint failing its test as a host.
    script.thenMessageBox();
    EXPECT_EQ(TEditConfigDatabaseF::getConfigServer(), host());
    EXPECT_EQ(shown, QStringLiteral("Server name or IP"));
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("hostE"));
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(config(), host());
}

// Text that names no host is refused as an empty field is: nothing is stored and nothing is tried, where the
// client would take it for its own default server, or "/<port>" for this machine's on that port.
TEST_F(EditConfigDatabaseTest, TextThatNamesNoHostIsRefusedAsAnEmptyFieldIs) {
    // The listener waits on a port of this machine. reached() staying false shows that no refused
    // text led to a connection.
    SilentListener thisMachine;
    const QStringList refused = {QString(),
                                 QStringLiteral("   "),
                                 QStringLiteral(":"),
                                 QStringLiteral("  :  "),
                                 QStringLiteral("/%1").arg(thisMachine.port()),
                                 QStringLiteral("inet://"),
                                 QStringLiteral("inet6://"),
                                 QStringLiteral("xnet://"),
                                 QStringLiteral("INET://127.0.0.1")};
    script.thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        for (const QString& text : refused) {
            hostE(w)->setText(text);
            press(w, "okBtn");
            EXPECT_EQ(config(), QString()) << text.toStdString();
            EXPECT_TRUE(w->isVisible()) << text.toStdString();
        }
        hostE(w)->setText(host());
        QTest::keyClick(hostE(w), Qt::Key_Return);
    });
    // One message box is queued for each refused text, and each one is expected to show the same
    // message.
    for (qsizetype i = 0; i < refused.size(); ++i)
        script.thenMessageBox();
    EXPECT_TRUE(TEditConfigDatabaseF::execute());
    EXPECT_EQ(script.messages, QStringList(refused.size(), QStringLiteral("No host name entered!")));
    EXPECT_EQ(config(), host());
    // An empty list from takeAttempts shows that no connection on the default port was tried.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
    EXPECT_FALSE(thisMachine.reached());
}

TEST_F(EditConfigDatabaseTest, CancelledBeforeStartIsTheSilentAbortAndStoresNothing) {
    script.thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        hostE(w)->setText(host());
        press(w, "cancelBtn");
    });
    // Cancel before any host has worked ends in EAbort, and nothing is stored even though a valid
    // host was typed.
    EXPECT_THROW(TEditConfigDatabaseF::getConfigServer(), EAbort);
    EXPECT_EQ(config(), QString());
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(EditConfigDatabaseTest, AStoredServerThatFailsShowsItsErrorThenTheDialogWithTheStoredHost) {
    // localhost/1 fails its test, so the error message comes first and the dialog then opens
    // holding the stored text.
    cfg::configServer.setText(QStringLiteral("localhost/1"));
    QString shown;
    script.thenMessageBox().thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        shown = hostE(w)->text();
        EXPECT_EQ(w->focusWidget(), hostE(w));
        press(w, "cancelBtn");
    });
    EXPECT_THROW(TEditConfigDatabaseF::getConfigServer(), EAbort);
    EXPECT_EQ(shown, QStringLiteral("localhost/1"));
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_FALSE(script.messages[0].isEmpty());
    EXPECT_EQ(config(), QStringLiteral("localhost/1")); // cancelling keeps what was stored
}

} // namespace
