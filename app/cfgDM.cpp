#include "cfgDM.h"

#include "EditConfigDatabase.h"
#include "Host.h"
#include "cfgSettings.h"
#include "vdkFileUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringConverter>

namespace {

TcfgDMF* g_instance = nullptr;

const char* const kConfigSql =
    "select CFG_KEY, CFG_VALUE from SYSTEM_CFG\n"
    "where CFG_TREE = 'Quenlark_3'\n"
    "  and (CFG_CLASS = 'global' or (CFG_CLASS = 'station' and CFG_CLASS_CRITERIA = :MACHINE))";

const char* const kTerminalSessionSwitch = "terminal-session";

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The text of a settings file: a byte-order mark of UTF-8 or UTF-16 is honoured and dropped, anything
// else is in the locale's encoding.
QString decodeSettings(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    QStringDecoder decoder(QStringConverter::System);
    return decoder(bytes);
}

QString upperCaseAsciiLetters(QString text) {
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

} // namespace

TcfgDMF::TcfgDMF(const QString& propertiesFile, const QStringList& arguments)
    : FPropertiesFile(propertiesFile), FArguments(arguments), getCFGQ(&dbConn, &loadTransaction) {
    dbConn.AutoReconnect = true;
    dbConn.DefaultTransaction = &loadTransaction;
    loadTransaction.DefaultDatabase = &dbConn;
    getCFGQ.setSQL(QString::fromLatin1(kConfigSql));
    tempConn.AutoReconnect = true;
    g_instance = this;
}

TcfgDMF::~TcfgDMF() {
    getCFGQ.Close();
    loadTransaction.Rollback();
    dbConn.Close();
    tempConn.Close();
    if (g_instance == this)
        g_instance = nullptr;
}

TcfgDMF* TcfgDMF::instance() {
    return g_instance;
}

TcfgDMF& TcfgDMF::self() {
    if (!g_instance)
        throw Exception(QStringLiteral("The configuration store has not been created"));
    return *g_instance;
}

QString TcfgDMF::getPropertiesFileName() {
    if (g_instance && !g_instance->FPropertiesFile.isEmpty())
        return g_instance->FPropertiesFile;
    return TvdkFileUtils::getAppFileNameInAppDir(QString(), QStringLiteral(".properties"));
}

void TcfgDMF::loadLocalValues() {
    if (FValues.Count() > 0)
        return;
    const QString fileName = getPropertiesFileName();
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    FValues.SetText(decodeSettings(bytes));
}

void TcfgDMF::saveLocalValues() {
    const QString fileName = getPropertiesFileName();
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder(FValues.Text());
    // It holds passwords: a new file is made empty and for its owner only before anything is written, and
    // the copy that replaces it takes its permissions. An existing one keeps what its owner set.
    bool created = false;
    {
        QFile placeholder(fileName);
        created = placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly);
        if (created)
            placeholder.setPermissions(kOwnerOnly); // whatever the umask took away
    }
    const auto fail = [&](const char* what, const QString& reason) {
        if (created)
            QFile::remove(fileName);
        throw EFileError(
            QStringLiteral("Cannot %1 file \"%2\". %3").arg(QLatin1String(what), fileName, reason));
    };
    // Written aside and moved over the old file, so a failed write leaves the previous file whole. Every
    // byte is known to be on the disk before the old file is replaced: a buffered write that fails at its
    // flush does not stop the commit from putting a short file in its place.
    QSaveFile file(fileName);
    QString reason;
    if (file.open(QIODevice::WriteOnly)) {
        if (!TvdkFileUtils::writeFully(file, bytes, reason))
            fail("write", reason); // what was written aside goes with the file object
        if (!file.commit())
            fail("write", file.errorString());
        return;
    }
    // When the file aside cannot be made, for whatever reason (a folder where nothing can be created, a file
    // system without a free inode), a writable file is written in place: its room is taken before any old
    // byte is overwritten and a failed write puts the old bytes back. When there is none, why the file aside
    // could not be made is the reason to tell.
    QFile inPlace(fileName);
    if (!inPlace.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        fail("create", file.errorString());
    if (!TvdkFileUtils::overwriteFully(inPlace, bytes, reason))
        fail("write", reason);
}

QString TcfgDMF::getCfgValue(const QString& key) {
    TcfgDMF& store = self();
    store.loadLocalValues();
    return store.FValues.Values(key);
}

void TcfgDMF::setCfgValue(const QString& key, const Variant& value) {
    TcfgDMF& store = self();
    const QString text = varIsNull(value) ? QString() : varToStr(value);
    store.loadLocalValues();
    store.FValues.SetValue(key, text);
    store.saveLocalValues();
}

bool TcfgDMF::namesHost(const QString& server) {
    // Read as the client reads server + ":config". After a protocol prefix it wants "host/path", so it takes
    // "inet://srv:config" for the path "srv:config" on its own server.
    static const QRegularExpression protocol(QStringLiteral("^[A-Za-z][A-Za-z0-9]*://"));
    const QString text = server.trimmed();
    if (protocol.match(text).hasMatch())
        return false;
    QStringView host = text;
    if (text.startsWith(u'[')) {
        const qsizetype end = text.indexOf(u']');
        if (end < 0)
            return false;
        host = host.sliced(1, end - 1);
    } else {
        qsizetype end = 0;
        while (end < text.size() && text[end] != u':' && text[end] != u'/')
            ++end;
        host = host.first(end);
    }
    return !host.trimmed().isEmpty();
}

void TcfgDMF::setUpConnection(TpFIBDatabase& db, const QString& server) {
    db.Close();
    // The client takes a name without a host for its own default server, and "/3051" for this machine's:
    // the account's password would go to a server nobody named.
    if (!namesHost(server))
        throw Exception(QStringLiteral("No configuration server is set"));
    db.SQLDialect = 3;
    db.DatabaseName = server + QStringLiteral(":config");
    db.RoleName.clear();
    db.UserName = cfg::configUser.value();
    db.Password = cfg::configPassword.value();
}

void TcfgDMF::loadRemoteValues() {
    if (dbConn.Connected())
        return;
    FRemoteValues.Clear();
    const QString server = TEditConfigDatabaseF::getConfigServer();
    setUpConnection(dbConn, server);
    dbConn.Open();

    TFIBTransactionScope read(loadTransaction);
    const auto close = qScopeGuard([this] { getCFGQ.Close(); });
    getCFGQ.ParamByName(QStringLiteral("MACHINE")).setAsString(getMachineName());
    getCFGQ.ExecQuery();
    while (!getCFGQ.Eof()) {
        FRemoteValues.SetValue(getCFGQ.FieldByName(QStringLiteral("CFG_KEY")).AsString(),
                               getCFGQ.FieldByName(QStringLiteral("CFG_VALUE")).AsString());
        getCFGQ.Next();
    }
}

QString TcfgDMF::getRemoteCfgValue(const QString& key) {
    TcfgDMF& store = self();
    store.loadRemoteValues();
    return store.FRemoteValues.Values(key);
}

void TcfgDMF::enumerateNodes(const QString& parentNode, TStrings& nodes) {
    TcfgDMF& store = self();
    const QString prefix = parentNode.isEmpty() ? QString() : parentNode + QLatin1Char('.');
    store.loadRemoteValues();
    if (prefix.isEmpty())
        return;
    for (int i = 0; i < store.FRemoteValues.Count(); ++i) {
        const QString name = store.FRemoteValues.Names(i);
        if (!name.startsWith(prefix, Qt::CaseSensitive))
            continue;
        QString child = name.mid(prefix.size());
        const qsizetype dot = child.indexOf(u'.');
        if (dot >= 0)
            child.truncate(dot);
        if (!child.isEmpty() && nodes.IndexOf(child) < 0)
            nodes.Add(child);
    }
}

void TcfgDMF::checkConnection(const QString& server) {
    TcfgDMF& store = self();
    store.setUpConnection(store.tempConn, server);
    store.tempConn.Open();
    store.tempConn.Close();
}

void TcfgDMF::invalidate() {
    TcfgDMF& store = self();
    store.dbConn.Close(); // closes the query's cursor too, without waiting on the server
    store.FValues.Clear();
    store.FRemoteValues.Clear();
}

void TcfgDMF::invalidateRemote() {
    TcfgDMF& store = self();
    store.dbConn.Close();
    checkConnection(cfg::configServer.text());
}

QString TcfgDMF::getLocalHostName() const {
    return localHostName();
}

bool TcfgDMF::hasTerminalSessionSwitch() const {
    // Read at the call: the store is made before the application object.
    QStringList arguments = FArguments;
    if (arguments.isEmpty() && QCoreApplication::instance())
        arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments) {
        if (argument.size() < 2 || (argument[0] != u'-' && argument[0] != u'/'))
            continue;
        if (QStringView(argument).mid(1).compare(QLatin1String(kTerminalSessionSwitch),
                                                 Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TcfgDMF::getMachineName() const {
    QString host = getLocalHostName();
    if (hasTerminalSessionSwitch()) {
        QString user;
        if (loggedOnUserName(user))
            host += QLatin1Char('_') + user;
    }
    return upperCaseAsciiLetters(host);
}
