// labels: db
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "ErrorOf.h"
#include "FIB.h"
#include "Host.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SettingsStoreTest.h"
#include "SilentListener.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringConverter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Upper-cases only the ASCII letters a to z, by subtracting 32 from each code unit, so "host-1a"
// becomes "HOST-1A" while a letter such as "ü" keeps its case.
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// The station criterion that the station rows for this machine are written under in the tests
// below: the local host name with its ASCII letters upper-cased.
QString thisMachine() {
    return upperAscii(localHostName());
}

// A failed lookup is recorded as a test failure, and an empty name is returned so that the
// expectations depending on it still run.
QString stationUser() {
    QString user;
    EXPECT_TRUE(loggedOnUserName(user));
    return user;
}

using CfgTest = SettingsStoreTest;

// The first read finds no file, answers empty and creates nothing. The file written afterwards is
// read by the next call without invalidate, so a missing file is not kept as an empty set of
// values.
TEST_F(CfgTest, WithoutAFileEveryKeyIsEmptyAndTheFileIsLookedForOnEachCall) {
    EXPECT_EQ(TcfgDMF::getPropertiesFileName(), path);
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("config")), QString());
    EXPECT_FALSE(QFile::exists(path));
    writeFile("config=late\r\n");
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("config")), QStringLiteral("late"));
}

TEST_F(CfgTest, TheFirstWriteCreatesTheFileWithOneLine) {
    TcfgDMF::setCfgValue(QStringLiteral("alias"), QStringLiteral("main"));
    EXPECT_EQ(readFile(), QByteArray("alias=main\r\n"));
    // It holds passwords: only its owner may read it.
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// "Config" answers "config" and "X" answers "x". Of the two x lines the first is used. A line
// splits at its first '=', so "a=b=c" gives "b=c". A line with no '=' gives no key. Lines may end
// in CR LF, LF or a lone CR.
TEST_F(CfgTest, KeysIgnoreCaseTheFirstLineWinsAndValuesMayHoldEquals) {
    writeFile("Config=srv\r\nx=1\nx=2\ra=b=c\nno equals here\r\n");
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("config")), QStringLiteral("srv"));
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("a")), QStringLiteral("b=c"));
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("no equals here")), QString());

    // Only the first x line takes the new value, in its place. The second x line and the line
    // without '=' are kept, and every line is written back ending in CR LF.
    TcfgDMF::setCfgValue(QStringLiteral("x"), QStringLiteral("9"));
    EXPECT_EQ(readFile(), QByteArray("Config=srv\r\nx=9\r\nx=2\r\na=b=c\r\nno equals here\r\n"));
}

// An empty text drops the whole line, not just its value.
TEST_F(CfgTest, AnEmptyOrNullValueRemovesTheLineAndOtherValuesAreStoredAsText) {
    writeFile("column.width=200\r\nalias=main\r\n");
    TcfgDMF::setCfgValue(QStringLiteral("column.width"), QString());
    EXPECT_EQ(readFile(), QByteArray("alias=main\r\n"));
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("column.width")), QString());

    // A null value drops the alias line too. The two new keys are appended in call order, and the
    // bool is written as "True".
    TcfgDMF::setCfgValue(QStringLiteral("alias"), varNull());
    TcfgDMF::setCfgValue(QStringLiteral("n"), 42);
    TcfgDMF::setCfgValue(QStringLiteral("b"), true);
    EXPECT_EQ(readFile(), QByteArray("n=42\r\nb=True\r\n"));
}

// The same content is stored after a UTF-8, UTF-16LE or UTF-16BE byte order mark, and once without
// any mark as plain UTF-8 bytes.
TEST_F(CfgTest, ByteOrderMarksAreHonouredAndTheRewriteHasNone) {
    const QString value = QStringLiteral("Küche №2");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"utf-8", QByteArray("\xEF\xBB\xBF") + QStringLiteral("sound.new_bon=%1\r\n").arg(value).toUtf8()},
        {"utf-16le",
         [&] {
             QStringEncoder e(QStringConverter::Utf16LE);
             return QByteArray("\xFF\xFE") + QByteArray(e(QStringLiteral("sound.new_bon=%1\r\n").arg(value)));
         }()},
        {"utf-16be",
         [&] {
             QStringEncoder e(QStringConverter::Utf16BE);
             return QByteArray("\xFE\xFF") + QByteArray(e(QStringLiteral("sound.new_bon=%1\r\n").arg(value)));
         }()},
        {"locale", QStringLiteral("sound.new_bon=%1\r\n").arg(value).toUtf8()},
    };
    for (const Case& c : cases) {
        writeFile(c.bytes);
        // The cases reuse one store, so the loaded values must be dropped for each file to be read
        // anew.
        TcfgDMF::invalidate();
        EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("sound.new_bon")), value) << c.name;
        TcfgDMF::setCfgValue(QStringLiteral("alias"), QStringLiteral("main"));
        // Expected: the existing line kept first, the new key appended, all encoded with the
        // system codec and with no mark, whatever the source had.
        QStringEncoder locale(QStringConverter::System);
        EXPECT_EQ(readFile(),
                  QByteArray(locale(QStringLiteral("sound.new_bon=%1\r\nalias=main\r\n").arg(value))))
            << c.name;
    }
}

// The second file is not seen until invalidate drops the values loaded from the first.
TEST_F(CfgTest, LoadedValuesAreKeptUntilInvalidate) {
    writeFile("alias=main\r\n");
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("alias")), QStringLiteral("main"));
    writeFile("alias=other\r\n");
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("alias")), QStringLiteral("main"));
    TcfgDMF::invalidate();
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("alias")), QStringLiteral("other"));
}

TEST_F(CfgTest, AFailedWriteRaisesAndKeepsTheValueForTheRun) {
    // The folder does not exist, so the save cannot create its file. makeStore rebuilds the store
    // for the changed path.
    path = dir.filePath(QStringLiteral("missing-folder/Ordevo.properties"));
    makeStore();
    EXPECT_THROW(TcfgDMF::setCfgValue(QStringLiteral("alias"), QStringLiteral("main")), EFileError);
    // Although the save raised EFileError, the value stays in memory for the rest of the run.
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("alias")), QStringLiteral("main"));
}

// With no file, the three install settings give built-in defaults. After invalidate, the lines
// under the install.* keys replace them.
TEST_F(CfgTest, TheInstallationAccountComesFromTheFileOrTheDefaults) {
    EXPECT_EQ(cfg::configUser.value(), QStringLiteral("VUFYWW"));
    EXPECT_EQ(cfg::configPassword.value(), QStringLiteral("KWELB"));
    EXPECT_EQ(cfg::serviceCode.value(), QStringLiteral("86047"));
    writeFile("install.config.user=U2\r\ninstall.config.password=P2\r\ninstall.service_code=123\r\n");
    TcfgDMF::invalidate();
    EXPECT_EQ(cfg::configUser.value(), QStringLiteral("U2"));
    EXPECT_EQ(cfg::configPassword.value(), QStringLiteral("P2"));
    EXPECT_EQ(cfg::serviceCode.value(), QStringLiteral("123"));
}

TEST_F(CfgTest, EachSettingIsTheLineOfItsKey) {
    writeFile("config=srv\r\nalias=main\r\nselected_invents=1,2\r\ngroup_modifiers=3\r\n"
              "warning_duration=10\r\nwarning_duration_critical=20\r\nsound.new_bon=a.wav\r\n"
              "sound.new_warning=b.wav\r\nsound.new_warning_critical=c.wav\r\nshow_object=1\r\n"
              "default.font.size=12\r\ncolumn.width=180\r\nsettings.password=pw\r\n");
    // Each setting paired with the text its key's line holds: text() gives that raw text, and
    // value() gives the typed value below.
    const std::pair<cfg::TSetting, const char*> expected[] = {
        {cfg::configServer, "srv"},
        {cfg::alias, "main"},
        {cfg::selectedInvents, "1,2"},
        {cfg::groupModifiers, "3"},
        {cfg::warningDuration, "10"},
        {cfg::warningDurationCritical, "20"},
        {cfg::soundNewBon, "a.wav"},
        {cfg::soundNewWarning, "b.wav"},
        {cfg::soundNewWarningCritical, "c.wav"},
        {cfg::showObject, "1"},
        {cfg::defaultFontSize, "12"},
        {cfg::columnWidth, "180"},
        {cfg::settingsPassword, "pw"},
    };
    for (const auto& [setting, text] : expected)
        EXPECT_EQ(setting.text(), QString::fromLatin1(text)) << setting.key().toStdString();
    EXPECT_EQ(cfg::defaultFontSize.value(), 12);
    EXPECT_EQ(cfg::columnWidth.value(), 180);
    EXPECT_EQ(cfg::settingsPassword.value(), QStringLiteral("pw"));

    // setText writes through to the file. An empty text removes the line, as setCfgValue does.
    cfg::alias.setText(QStringLiteral("other"));
    cfg::showObject.setText(QString());
    // The alias line is rewritten where it was, between its neighbours, not moved to the end.
    EXPECT_TRUE(readFile().contains("\r\nalias=other\r\n"));
    EXPECT_FALSE(readFile().contains("show_object"));
}

TEST_F(CfgTest, EmptyOrUnreadableSettingsGiveTheirDefaults) {
    // Empty, non-numeric, fractional and blank text all make the integer settings fall back to 10
    // and 150.
    for (const char* stored : {"", "abc", "1.5", " "}) {
        writeFile(QByteArray("default.font.size=") + stored + "\r\ncolumn.width=" + stored +
                  "\r\nsettings.password=" + stored + "\r\n");
        TcfgDMF::invalidate();
        EXPECT_EQ(cfg::defaultFontSize.value(), 10) << stored;
        EXPECT_EQ(cfg::columnWidth.value(), 150) << stored;
    }
    // The loop left settings.password as a single space, which is kept: unlike the integer
    // settings, a blank is not replaced by the default.
    EXPECT_EQ(cfg::settingsPassword.value(),
              QStringLiteral(" ")); // only an empty text stands for the default
    // Only with no password line at all does the default text come back.
    writeFile("");
    TcfgDMF::invalidate();
    EXPECT_EQ(cfg::settingsPassword.value(), QStringLiteral("ZUQ"));
}

// The colours are constants, so this needs no settings file and runs without the fixture.
TEST(CfgColoursTest, FixedColours) {
    EXPECT_EQ(TcfgDMF::getFontColorHeaderSeqNo(), RGBColor(210, 255, 210));
    EXPECT_EQ(TcfgDMF::getFontColorWarning(), RGBColor(204, 204, 0));
    EXPECT_EQ(TcfgDMF::getFontColorGroupModifier(), RGBColor(128, 0, 0));
    EXPECT_EQ(TcfgDMF::getBackgroundFocused(), RGBColor(0, 255, 0));
}

// The remote values, from the test server's configuration database.
class CfgRemoteTest : public CfgTest {
protected:
    // The configuration rows put on the test server for one test; cleared in SetUp so each test
    // sees only its own rows.
    ConfigBuilder rows;

    // The file names the test server as the configuration server, and makeStore makes the store
    // read that file.
    void SetUp() override {
        rows.clear();
        writeFile(QStringLiteral("config=%1\r\n").arg(TestServer::instance().host()).toUtf8());
        makeStore();
    }

    // The rows the program's query gets for the machine, in the server's order.
    static QList<std::pair<QString, QString>> serverRows(const QString& machine) {
        // A separate connection under the sysdba account, so the expected values come straight
        // from the server rather than from the store under test.
        TpFIBDatabase db;
        db.DatabaseName = TestServer::instance().configConnectionString();
        db.UserName = TestServer::instance().sysdbaUser();
        db.Password = TestServer::instance().sysdbaPassword();
        db.Open();
        TpFIBTransaction tr(&db);
        TpFIBQuery q(&db, &tr);
        q.setSQL(
            QStringLiteral("select CFG_KEY, CFG_VALUE from SYSTEM_CFG where CFG_TREE = 'Quenlark_3' and "
                           "(CFG_CLASS = 'global' or (CFG_CLASS = 'station' and CFG_CLASS_CRITERIA = :M))"));
        q.ParamByName(QStringLiteral("M")).setAsString(machine);
        tr.StartTransaction();
        q.ExecQuery();
        QList<std::pair<QString, QString>> result;
        for (; !q.Eof(); q.Next())
            result.append({q.FieldByName(QStringLiteral("CFG_KEY")).AsString(),
                           q.FieldByName(QStringLiteral("CFG_VALUE")).AsString()});
        q.Close();
        // The transaction only reads, so rolling it back leaves the server unchanged.
        tr.Rollback();
        return result;
    }
    // Keeps the value of the last row whose key matches without regard to case, which is the row
    // that wins when the program reads them; empty when no row matches.
    static QString lastValue(const QString& machine, const QString& key) {
        QString value;
        for (const auto& [k, v] : serverRows(machine))
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                value = v;
        return value;
    }
};

// A global row and this station's row share a key. The expected value is whichever the server
// returns last, so the test does not rely on global rows coming first.
TEST_F(CfgRemoteTest, GlobalAndThisStationsRowsAreReadTheLastRowReadWins) {
    rows.global(QStringLiteral("db.system.user"), QStringLiteral("global-user"));
    rows.station(thisMachine(), QStringLiteral("db.system.user"), QStringLiteral("station-user"));
    // Rows for another station and another tree must not be read at all.
    rows.station(QStringLiteral("OTHER"), QStringLiteral("only.other"), QStringLiteral("x"));
    rows.add(QStringLiteral("OtherTree"), QStringLiteral("global"), QString(), QStringLiteral("other.tree"),
             QStringLiteral("y"));
    rows.global(QStringLiteral("emptied"), QStringLiteral("set globally"));
    // An empty station value can still be the row that wins over the global one.
    rows.station(thisMachine(), QStringLiteral("emptied"), QString());

    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("db.system.user")),
              lastValue(thisMachine(), QStringLiteral("db.system.user")));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("DB.SYSTEM.USER")),
              lastValue(thisMachine(), QStringLiteral("db.system.user")));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("emptied")),
              lastValue(thisMachine(), QStringLiteral("emptied")));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("only.other")), QString());
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("other.tree")), QString());
}

// The program's settings read these remote keys. databaseConnection(alias) reads
// common.databases.<alias>.fibdbpDatabase, and an alias with no row gives an empty text.
TEST_F(CfgRemoteTest, TheProgramsRemoteKeys) {
    rows.global(QStringLiteral("db.system.user"), QStringLiteral("anna"));
    rows.global(QStringLiteral("db.system.password"), QStringLiteral("secret"));
    rows.global(QStringLiteral("common.databases.main.fibdbpDatabase"), QStringLiteral("srv:/data/main.fdb"));
    EXPECT_EQ(cfg::systemUser.text(), QStringLiteral("anna"));
    EXPECT_EQ(cfg::systemPassword.text(), QStringLiteral("secret"));
    EXPECT_EQ(cfg::databaseConnection(QStringLiteral("main")), QStringLiteral("srv:/data/main.fdb"));
    EXPECT_EQ(cfg::databaseConnection(QStringLiteral("other")), QString());
    TStringList aliases;
    TcfgDMF::enumerateNodes(cfg::databasesNode.toString(), aliases);
    EXPECT_EQ(aliases.lines(), QStringList{QStringLiteral("main")});
}

// The station name with the user joined by '_' is used only when the switch is given.
TEST_F(CfgRemoteTest, TheTerminalSessionSwitchAddsTheUserToTheStationName) {
    const QString withUser = upperAscii(localHostName() + QLatin1Char('_') + stationUser());
    rows.station(withUser, QStringLiteral("who"), QStringLiteral("user station"));
    rows.station(thisMachine(), QStringLiteral("who"), QStringLiteral("host station"));

    // The switch is matched without regard to case, at any argument position, after a single '/'
    // or '-'. A double dash, no prefix or a longer word leaves the plain host name.
    struct Case {
        QStringList arguments;
        const char* expected;
    } cases[] = {
        {{QStringLiteral("/TERMINAL-SESSION")}, "user station"},
        {{QStringLiteral("x"), QStringLiteral("-Terminal-Session")}, "user station"},
        {{QStringLiteral("--terminal-session")}, "host station"},
        {{QStringLiteral("terminal-session")}, "host station"},
        {{QStringLiteral("-terminal-sessions")}, "host station"},
    };
    for (const Case& c : cases) {
        // Rebuilds the store as if the program had started with these arguments.
        makeStore(c.arguments);
        EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("who")), QString::fromUtf8(c.expected))
            << c.arguments.join(u' ').toStdString();
    }
}

// Children are the segment right after "common.databases.", each listed once, in row order, after
// what the list already held.
TEST_F(CfgRemoteTest, EnumerateNodesAppendsEachChildOnceInRowOrder) {
    rows.global(QStringLiteral("common.databases.main.fibdbpDatabase"), QStringLiteral("a"));
    rows.global(QStringLiteral("common.databases.main.other"), QStringLiteral("b"));
    rows.global(QStringLiteral("common.databases.test.fibdbpDatabase"), QStringLiteral("c"));
    // A key that merely starts with the node's letters ("databasesX") is not under it. The
    // capitalised "Common" key is not under it either, as the case-sensitive prefix below shows.
    rows.global(QStringLiteral("common.databasesX.y"), QStringLiteral("d"));
    rows.global(QStringLiteral("Common.databases.upper.fibdbpDatabase"), QStringLiteral("e"));
    // A key directly under the node also counts as a child.
    rows.global(QStringLiteral("common.databases.leaf"), QStringLiteral("f"));

    QStringList expected{QStringLiteral("kept")};
    for (const auto& [key, value] : serverRows(thisMachine())) {
        if (!key.startsWith(QLatin1String("common.databases.")))
            continue;
        // mid(17) skips the 17 characters of "common.databases.". So "common.databases.main.other"
        // gives "main", which is already listed and is not added again.
        const QString child = key.mid(17).section(u'.', 0, 0);
        if (!expected.contains(child))
            expected << child;
    }
    ASSERT_EQ(expected.size(), 4); // kept, main, test, leaf

    TStringList nodes;
    nodes.Add(QStringLiteral("kept"));
    TcfgDMF::enumerateNodes(QStringLiteral("common.databases"), nodes);
    EXPECT_EQ(nodes.lines(), expected);

    // An empty node name adds nothing.
    TStringList none;
    TcfgDMF::enumerateNodes(QString(), none);
    EXPECT_EQ(none.Count(), 0);
}

// Values are loaded once per connection: the row added after the first read stays unseen until
// invalidateRemote reloads.
TEST_F(CfgRemoteTest, RemoteValuesAreCachedWhileTheConnectionStaysOpen) {
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), QStringLiteral("1"));
    rows.global(QStringLiteral("late"), QStringLiteral("2"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("late")), QString());

    TcfgDMF::invalidateRemote(); // the stored server works: no error
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("late")), QStringLiteral("2"));

    rows.global(QStringLiteral("later"), QStringLiteral("3"));
    // invalidate drops the remote values as well as the file's.
    TcfgDMF::invalidate();
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("later")), QStringLiteral("3"));
}

// A paused machine: dropping the configuration connection never waits on it, so invalidate returns at once
// and invalidateRemote waits only for the server test's connect bound.
TEST_F(CfgRemoteTest, InvalidatingWhileTheServerIsSilentWaitsForNoMoreThanTheServerTest) {
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    TestServer& server = TestServer::instance();
    // Resumes the server even when an assertion ends the test early, so the following tests find
    // it running.
    const auto resume = qScopeGuard([&server] { server.resume(); });
    QString error;

    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), QStringLiteral("1"));
    server.pause();
    // Reconnecting to the paused server is bounded by the connect timeout; the 1.5 seconds are a
    // margin over it.
    EXPECT_LT(secondsOf([] { TcfgDMF::invalidateRemote(); }, error), kFIBConnectTimeoutSeconds + 1.5);
    EXPECT_TRUE(error.contains(QLatin1String("has not answered within"))) << error.toStdString();

    server.resume();
    rows.global(QStringLiteral("k2"), QStringLiteral("2"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k2")), QStringLiteral("2"));
    server.pause();
    EXPECT_LT(secondsOf([] { TcfgDMF::invalidate(); }, error), 0.5);
    EXPECT_EQ(error, "<none>");

    server.resume();
    rows.global(QStringLiteral("k3"), QStringLiteral("3"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k3")), QStringLiteral("3"));
}

// checkConnection succeeds on the test server and raises EFIBError for port 1. Neither call
// reloads the cached values.
TEST_F(CfgRemoteTest, CheckConnectionRaisesTheClientsErrorAndTouchesNothingElse) {
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_NO_THROW(TcfgDMF::checkConnection(TestServer::instance().host()));
    EXPECT_THROW(TcfgDMF::checkConnection(QStringLiteral("localhost/1")), EFIBError);
    rows.global(QStringLiteral("late"), QStringLiteral("2"));
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("late")), QString()); // still the cached values
}

// A server that names no host fails at once, stored or tested: the client would take it for its own default
// server, or "/<port>" for this machine's on that port, and send the configuration account there. Whatever
// follows a protocol prefix, the client reads the ":config" added to it as a path on its own server.
TEST_F(CfgRemoteTest, AServerThatNamesNoHostFailsAtOnceAndConnectsNowhere) {
    // Named like the helper it shadows here. It records whether anything connected, so the check
    // below proves that no server form reached this machine's port.
    SilentListener thisMachine;
    const QString onPortOnly = QStringLiteral("/%1").arg(thisMachine.port());
    const QString none = QStringLiteral("No configuration server is set");
    for (const QString& server :
         {QStringLiteral("   "), QStringLiteral(":"), QStringLiteral("  :  "), QStringLiteral(":x"),
          QStringLiteral("::1"), QStringLiteral("/"), onPortOnly, onPortOnly + QStringLiteral(" "),
          QStringLiteral("[]"), QStringLiteral("[::1"), QStringLiteral("inet://"), QStringLiteral("inet://:"),
          QStringLiteral("inet4://"), QStringLiteral("inet://127.0.0.1"), QStringLiteral("inet6://"),
          QStringLiteral("inet6://[::1]"), QStringLiteral("xnet://"), QStringLiteral("INET://127.0.0.1")}) {
        // Each form fails with the same message before any connection attempt, both when tested
        // directly and when stored and loaded by invalidateRemote.
        EXPECT_EQ(errorOf([&] { TcfgDMF::checkConnection(server); }), none) << server.toStdString();
        TcfgDMF::setCfgValue(QStringLiteral("config"), server);
        EXPECT_EQ(errorOf([] { TcfgDMF::invalidateRemote(); }), none) << server.toStdString();
    }
    // No attempt was made on the client's default port either.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
    EXPECT_FALSE(thisMachine.reached());

    // A host name, an address with its port, an address in brackets: handed to the client as before.
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    // A plain host name and an address with its port connect and load the rows.
    for (const QString& server :
         {TestServer::instance().host(), QStringLiteral("127.0.0.1/%1").arg(TestServer::instance().port())}) {
        TcfgDMF::setCfgValue(QStringLiteral("config"), server);
        EXPECT_NO_THROW(TcfgDMF::invalidateRemote()) << server.toStdString();
        EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), QStringLiteral("1"))
            << server.toStdString();
    }
    // A bracketed address is passed on: the client's own error names the host "::1" without
    // brackets.
    const QString bracketed = errorOf([] { TcfgDMF::checkConnection(QStringLiteral("[::1]/1")); });
    EXPECT_TRUE(bracketed.contains(QLatin1String("request to host \"::1\""))) << bracketed.toStdString();
}

// The wrong password in the file is used for the connection test too, so the server refuses it.
TEST_F(CfgRemoteTest, TheConfigurationAccountOfTheFileIsUsed) {
    writeFile(QStringLiteral("config=%1\r\ninstall.config.password=wrong\r\n")
                  .arg(TestServer::instance().host())
                  .toUtf8());
    makeStore();
    EXPECT_THROW(TcfgDMF::checkConnection(TestServer::instance().host()), EFIBError);
}

TEST_F(CfgRemoteTest, AnUnreachableStoredServerFailsInvalidateRemoteAndTheNextReadAsksAgain) {
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    TcfgDMF::setCfgValue(QStringLiteral("config"), QStringLiteral("localhost/1"));
    // The stored server on port 1 cannot be reached, so invalidateRemote raises.
    EXPECT_THROW(TcfgDMF::invalidateRemote(), EFIBError);

    // Before start: the error in a message box, then the server dialog with the stored host.
    QString shownHost;
    ModalScript script;
    // The scripted dialog reads the stored host, enters the test server and confirms.
    script.thenMessageBox().thenDialog("TEditConfigDatabaseF", [&](QWidget* w) {
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("hostE"));
        shownHost = edit->text();
        edit->setText(TestServer::instance().host());
        w->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
    });
    EXPECT_EQ(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), QStringLiteral("1"));
    EXPECT_EQ(shownHost, QStringLiteral("localhost/1"));
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.unexpected, 0);
    // The host accepted in the dialog is saved as the file's config value.
    EXPECT_EQ(TcfgDMF::getCfgValue(QStringLiteral("config")), TestServer::instance().host());
}

TEST_F(CfgRemoteTest, AnAccountTheServerRefusesFailsTheServerTestAndCancellingTheDialogAborts) {
    writeFile(QStringLiteral("config=%1\r\ninstall.config.password=wrong\r\n")
                  .arg(TestServer::instance().host())
                  .toUtf8());
    makeStore();
    rows.global(QStringLiteral("k"), QStringLiteral("1"));
    // The server test inside getConfigServer fails too: its message box, then the dialog, cancelled.
    ModalScript script;
    // The refused account fails the server test: a message box, then the server dialog, which is
    // closed without confirming.
    script.thenMessageBox().thenDialog("TEditConfigDatabaseF",
                                       [](QWidget* w) { ModalScript::closeModal(w); });
    // Cancelling the dialog ends the read with EAbort. No modal window appeared beyond the two
    // scripted ones.
    EXPECT_THROW(TcfgDMF::getRemoteCfgValue(QStringLiteral("k")), EAbort);
    EXPECT_EQ(script.unexpected, 0);
}

} // namespace
