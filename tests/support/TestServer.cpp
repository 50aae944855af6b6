/*
 * Builds and runs this process's private database server: a fresh folder under /tmp with its own
 * configuration, a copied security database and accounts, a forked server process tracked by pid,
 * and databases made through the command-line tools. The constructor's order matters.
 * prepareFolder takes the port and writes the configuration, setUsers sets passwords while no
 * server runs, start forks and waits for the port, and then the configuration database is made.
 * Point-of-sale databases are copies of a template built once. exec sends statements either
 * through isql or through a single library attachment.
 */
#include "TestServer.h"

#include "DefaultPort.h"
#include "Exceptions.h"
#include "FIB.h"
#include "PrivatePort.h"
#include "SqlRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kServerBinary = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";
const char* const kGfix = "/usr/bin/gfix";
const char* const kSecurityDb = "/var/lib/firebird/3.0/system/security3.fdb";
const char* const kFirebirdLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

[[noreturn]] void fail(const QString& what) {
    throw Exception(QStringLiteral("Test server: ") + what);
}

// Four random 32-bit numbers in base 36, each up to seven characters, joined and cut to at most 16
// characters; new for each process.
QString randomSecret() {
    QString s;
    for (int i = 0; i < 4; ++i)
        s += QString::number(QRandomGenerator::system()->generate(), 36);
    return s.left(16);
}

// kill with signal 0 fails with ESRCH only when no such process exists, so EPERM still counts as
// alive. A pid of zero or less counts as dead, which also covers a pid file that does not parse.
bool processAlive(int pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Folders of earlier runs whose test program died without cleaning up.
void removeStaleFolders() {
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QString& entry :
         tmp.entryList({QStringLiteral("ordevo-fb-*-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Names are prefix-PID-suffix, so the third field split at '-' is the owner's pid: a
        // folder with 4242 there belongs to pid 4242. Folders of this process or of a live owner
        // are kept.
        const int owner = entry.section(QLatin1Char('-'), 2, 2).toInt(&ok);
        if (!ok || owner == getpid() || processAlive(owner))
            continue;
        // A live pid in the folder's server.pid keeps the folder too, even when its owner is gone.
        QFile pidFile(tmp.filePath(entry) + QStringLiteral("/server.pid"));
        if (pidFile.open(QIODevice::ReadOnly) && processAlive(pidFile.readAll().trimmed().toInt()))
            continue;
        QDir(tmp.filePath(entry)).removeRecursively();
    }
}

QString readFileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFileText(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + path);
}

// Makes an SQL literal by doubling inner quotes: it's becomes 'it''s'.
QString sqlQuote(const QString& s) {
    QString r = s;
    r.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}

} // namespace

// A function-local static, made on the first call and destroyed at normal process exit, where the
// destructor kills the server and removes the folder.
TestServer& TestServer::instance() {
    static TestServer server;
    return server;
}

TestServer::TestServer() {
    DefaultPort::instance();
    removeStaleFolders();
    // The pid in the name lets a later run's removeStaleFolders find the owner. mkdtemp replaces
    // XXXXXX in place, so it needs this writable, NUL-terminated copy.
    const QByteArray tmpl = QStringLiteral("/tmp/ordevo-fb-%1-XXXXXX").arg(getpid()).toLocal8Bit();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        fail(QStringLiteral("cannot make a folder under /tmp"));
    FFolder = QString::fromLocal8Bit(buf.data());
    FSysdbaPassword = randomSecret();
    FPosPassword = randomSecret();
    // If any step fails, a server that was already started is killed and the folder is removed
    // unless ORDEVO_KEEP_TEST_SERVER is set; then the exception is rethrown.
    try {
        prepareFolder();
        setUsers();
        start();
        createDatabase(FFolder + QStringLiteral("/config.fdb"), QStringLiteral("config.sql"));
    } catch (...) {
        stop();
        if (qEnvironmentVariableIsEmpty("ORDEVO_KEEP_TEST_SERVER"))
            QDir(FFolder).removeRecursively();
        throw;
    }
}

// Same cleanup as a failed constructor; with ORDEVO_KEEP_TEST_SERVER set, the folder stays with
// its logs and databases.
TestServer::~TestServer() {
    stop();
    if (qEnvironmentVariableIsEmpty("ORDEVO_KEEP_TEST_SERVER"))
        QDir(FFolder).removeRecursively();
}

void TestServer::prepareFolder() {
    // A port of the run's own, so several test programs can run side by side.
    FPortLock = std::make_unique<PrivatePort>();
    // FPortLock lives as long as the server; FPort is the number written into firebird.conf and
    // returned by host().
    FPort = FPortLock->number();

    QDir dir(FFolder);
    // lock and tmp are where FIREBIRD_LOCK, FIREBIRD_TMP and TempDirectories point.
    dir.mkpath(QStringLiteral("intl"));
    dir.mkpath(QStringLiteral("lock"));
    dir.mkpath(QStringLiteral("tmp"));
    const QString lib = QString::fromLatin1(kFirebirdLib);
    // The engine loads the character sets only from a real folder, not through a link.
    for (const QString& f : {QStringLiteral("libfbintl.so"), QStringLiteral("fbintl.conf")})
        if (!QFile::copy(lib + QStringLiteral("/intl/") + f, FFolder + QStringLiteral("/intl/") + f))
            fail(QStringLiteral("cannot copy the intl module"));
    QFile::copy(lib + QStringLiteral("/intl/fbintl.conf"), FFolder + QStringLiteral("/fbintl.conf"));
    QFile::link(lib + QStringLiteral("/firebird.msg"), FFolder + QStringLiteral("/firebird.msg"));
    if (!QFile::copy(QString::fromLatin1(kSecurityDb), FFolder + QStringLiteral("/security3.fdb")))
        fail(QStringLiteral("cannot copy the security database"));
    // The copy becomes readable and writable by its owner alone, whatever the stock file's mode
    // was.
    QFile::setPermissions(FFolder + QStringLiteral("/security3.fdb"), QFile::ReadOwner | QFile::WriteOwner);

    // IPC and pipe names carry the pid and the port: pid 1234 with port 40123 gives
    // ordevo_1234_40123.
    const QString ipc = QStringLiteral("ordevo_%1_%2").arg(getpid()).arg(FPort);
    writeFileText(FFolder + QStringLiteral("/firebird.conf"),
                  QStringLiteral("RemoteServicePort = %1\n"
                                 "RemoteBindAddress = 127.0.0.1\n"
                                 "IpcName = %2\n"
                                 "RemotePipeName = %2\n"
                                 "SecurityDatabase = %3/security3.fdb\n"
                                 "UdfAccess = None\n"
                                 "TempDirectories = %3/tmp\n")
                      .arg(FPort)
                      .arg(ipc, FFolder));
    // Maps the alias "config" to this folder's file, which is what configConnectionString opens.
    writeFileText(FFolder + QStringLiteral("/databases.conf"),
                  QStringLiteral("config = %1/config.fdb\n").arg(FFolder));
}

void TestServer::setUsers() {
    // Gives SYSDBA this run's random password and creates or resets the two accounts; every
    // password goes through sqlQuote.
    const QString script = QStringLiteral("create or alter user SYSDBA password %1;\n"
                                          "create or alter user %2 password %3;\n"
                                          "create or alter user %4 password %5;\n"
                                          "commit;\n")
                               .arg(sqlQuote(FSysdbaPassword), configUser(), sqlQuote(configPassword()),
                                    posUser(), sqlQuote(FPosPassword));
    const QString file = FFolder + QStringLiteral("/users.sql");
    writeFileText(file, script);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), FFolder);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), FFolder + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), FFolder + QStringLiteral("/tmp"));
    // ISC_USER and ISC_PASSWORD from the caller's environment are dropped, so only the -user given
    // here applies.
    env.remove(QStringLiteral("ISC_USER"));
    env.remove(QStringLiteral("ISC_PASSWORD"));
    p.setProcessEnvironment(env);
    // No server runs yet, so isql opens the security database by its file path, with FIREBIRD
    // pointing at this folder.
    p.start(QString::fromLatin1(kIsql),
            {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
             QStringLiteral("-i"), file, FFolder + QStringLiteral("/security3.fdb")});
    // Taking longer than a minute, a crash or a non-zero exit all fail setup, with isql's output
    // in the message.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("setting the users failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) +
             QString::fromLocal8Bit(p.readAllStandardOutput()));
    QFile::remove(file);
}

bool TestServer::launch() {
    // Everything the child needs is made before fork: only async-signal-safe calls follow it.
    std::vector<QByteArray> envStrings;
    // The child's environment is the parent's without any FIREBIRD* or ISC_* entry, plus three
    // pointing at this folder. envStrings owns the bytes that envp points into, so it must outlive
    // execve.
    for (char** e = environ; *e; ++e) {
        const QByteArray v(*e);
        if (v.startsWith("FIREBIRD") || v.startsWith("ISC_"))
            continue;
        envStrings.push_back(v);
    }
    envStrings.push_back("FIREBIRD=" + FFolder.toLocal8Bit());
    envStrings.push_back("FIREBIRD_LOCK=" + FFolder.toLocal8Bit() + "/lock");
    envStrings.push_back("FIREBIRD_TMP=" + FFolder.toLocal8Bit() + "/tmp");
    std::vector<char*> envp;
    for (QByteArray& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    const QByteArray outPath = FFolder.toLocal8Bit() + "/server.out";
    char arg0[] = "firebird";
    char* argv[] = {arg0, nullptr};
    // Read before fork. If the parent dies before prctl takes effect, the child's getppid no
    // longer returns this value, and the child quits.
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        fail(QStringLiteral("fork failed"));
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // the server never outlives its test program
        if (getppid() != parent)
            _exit(1);
        // stdin comes from /dev/null; stdout and stderr are appended to server.out, which start()
        // quotes when the server never answers.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in >= 0)
            dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        // Every descriptor from 3 up to 4095 is closed, so the server keeps none of the test
        // program's open files or sockets.
        for (int fd = 3; fd < 4096; ++fd)
            close(fd);
        // A process group of its own, so signals sent to the test program's group do not reach the
        // server.
        setpgid(0, 0);
        execve(kServerBinary, argv, envp.data());
        // Exit code 127 when execve fails; the parent sees the early exit through waitpid and
        // reports that the launch failed.
        _exit(127);
    }
    FPid = pid;
    // Written so that a later run's removeStaleFolders keeps this folder while the server lives.
    writeFileText(FFolder + QStringLiteral("/server.pid"), QString::number(pid));

    // Waits up to 20 s, checking every 10 ms. If the child has exited, the launch failed, and FPid
    // is cleared so stop() skips it. If the port answers, the server is ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = 0;
            return false;
        }
        if (loopbackPortAnswers(FPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On timeout the hung server is killed and reaped, so start() can try again on the same port.
    stop();
    return false;
}

void TestServer::start() {
    if (FPid != 0)
        return;
    // The port may still be held for a moment by the server just stopped.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Up to 50 launches, 100 ms apart, each with its own 20 s wait; it returns at the first
        // success.
        if (launch())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The message carries all of server.out and the last 2000 characters of firebird.log.
    fail(QStringLiteral("the server did not start on port %1: %2%3")
             .arg(FPort)
             .arg(readFileText(FFolder + QStringLiteral("/server.out")),
                  readFileText(FFolder + QStringLiteral("/firebird.log")).right(2000)));
}

void TestServer::stop() {
    if (FPid == 0)
        return;
    // Killed at once: a graceful stop waits for attachments, and nothing here needs to survive.
    kill(FPid, SIGKILL);
    // Reaps the killed child, retrying when a signal interrupts waitpid.
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
    FPid = 0;
    // SIGKILL ends a stopped process as well, so the paused flag goes with it.
    FPaused = false;
}

void TestServer::pause() {
    // The flag flips only when the signal was sent; a second pause, or a pause with no server,
    // does nothing.
    if (FPid != 0 && !FPaused && kill(FPid, SIGSTOP) == 0)
        FPaused = true;
}

void TestServer::resume() {
    // Mirrors pause: it does nothing unless a server exists and is marked paused.
    if (FPid != 0 && FPaused && kill(FPid, SIGCONT) == 0)
        FPaused = false;
}

bool TestServer::running() const {
    return FPid != 0;
}

QString TestServer::host() const {
    return QStringLiteral("localhost/%1").arg(FPort);
}
QString TestServer::sysdbaUser() const {
    return QStringLiteral("SYSDBA");
}
QString TestServer::sysdbaPassword() const {
    return FSysdbaPassword;
}
QString TestServer::posUser() const {
    return QStringLiteral("ORDEVO_POS");
}
QString TestServer::posPassword() const {
    return FPosPassword;
}
QString TestServer::configUser() const {
    return QStringLiteral("VUFYWW");
}
QString TestServer::configPassword() const {
    return QStringLiteral("KWELB");
}
QString TestServer::folder() const {
    return FFolder;
}
int TestServer::port() const {
    return FPort;
}
QString TestServer::configConnectionString() const {
    return host() + QStringLiteral(":config");
}

QProcessEnvironment TestServer::sysdbaToolEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // ISC_USER and ISC_PASSWORD log isql and gfix in as SYSDBA without the password on their
    // command line; FIREBIRD points at DefaultPort's client folder, not the server's.
    env.insert(QStringLiteral("FIREBIRD"), DefaultPort::instance().clientFolder());
    env.insert(QStringLiteral("ISC_USER"), sysdbaUser());
    env.insert(QStringLiteral("ISC_PASSWORD"), FSysdbaPassword);
    return env;
}

void TestServer::runIsql(const QString& connectionString, const QString& script, bool createsDatabase) {
    // The numbered name gives every script in this process a file of its own.
    const QString file = FFolder + QStringLiteral("/tmp/script_%1.sql").arg(++FDatabaseCount);
    writeFileText(file, script);
    QProcess p;
    p.setProcessEnvironment(sysdbaToolEnvironment());
    QStringList args{QStringLiteral("-q"),   QStringLiteral("-b"), QStringLiteral("-ch"),
                     QStringLiteral("UTF8"), QStringLiteral("-i"), file};
    // A script that creates its database names the database only inside the script, so no
    // connection string is passed.
    if (!createsDatabase)
        args << connectionString;
    p.start(QString::fromLatin1(kIsql), args);
    // Output on stderr counts as failure even with exit code 0, and that text becomes the
    // exception's message. The script file is removed before this check, whether the run succeeded
    // or failed.
    const bool finished = p.waitForFinished(120000);
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QFile::remove(file);
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !err.isEmpty())
        throw Exception(err.isEmpty() ? QStringLiteral("isql failed on ") + connectionString : err);
}

void TestServer::createDatabase(const QString& path, const QString& fixture) {
    // Fixture scripts are looked up under the compile-time ORDEVO_FIXTURE_DIR.
    const QString fixturePath = QStringLiteral(ORDEVO_FIXTURE_DIR "/") + fixture;
    if (!QFileInfo::exists(fixturePath))
        fail(QStringLiteral("missing fixture ") + fixturePath);
    // The target is host/port:path, for example localhost/40123:/tmp/…/config.fdb, so the database
    // is made through the running server.
    const QString target = host() + QLatin1Char(':') + path;
    runIsql(target,
            QStringLiteral(
                "create database %1 user %2 password %3 page_size 8192 default character set WIN1251;\n")
                .arg(sqlQuote(target), sqlQuote(sysdbaUser()), sqlQuote(FSysdbaPassword)),
            true);
    // Test databases need no synchronous writes; switched off before the script, whose every DDL commits.
    QProcess p;
    p.setProcessEnvironment(sysdbaToolEnvironment());
    p.start(QString::fromLatin1(kGfix), {QStringLiteral("-write"), QStringLiteral("async"), target});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        fail(QStringLiteral("gfix failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
    // The fixture is pulled in with isql's input command and committed once at the end.
    runIsql(target, QStringLiteral("input %1;\ncommit;\n").arg(sqlQuote(fixturePath)), false);
}

QString TestServer::createPosDatabase(const QString& name) {
    // The template is built from pos.sql on the first call and cached in FPosTemplate; later calls
    // only copy it.
    if (FPosTemplate.isEmpty()) {
        const QString tmpl = FFolder + QStringLiteral("/pos_template.fdb");
        createDatabase(tmpl, QStringLiteral("pos.sql"));
        FPosTemplate = tmpl;
    }
    // A copy of a detached template is far quicker than running the script again.
    static int count = 0;
    const QString base = name.isEmpty() ? QStringLiteral("pos") : name;
    // count is static, so every file is new in this process. With an empty name, two calls give
    // pos_1.fdb and then pos_2.fdb; a following call with "shop" gives shop_3.fdb.
    const QString path = FFolder + QStringLiteral("/%1_%2.fdb").arg(base).arg(++count);
    // Removed first, because QFile::copy does not overwrite a file that already exists.
    QFile::remove(path);
    if (!QFile::copy(FPosTemplate, path))
        fail(QStringLiteral("cannot copy the point-of-sale template to ") + path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return host() + QLatin1Char(':') + path;
}

void TestServer::resetConfig() {
    // Deletes only the rows of system_cfg; the table itself stays.
    exec(configConnectionString(), QStringLiteral("delete from system_cfg;"));
}

namespace {

// Statements of a script, split at ";" outside literals, quoted names and comments.
QStringList splitStatements(const QString& sql) {
    QStringList out;
    QString cur;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A literal or a quoted name runs to its closing quote, and a doubled quote inside counts
        // as an escaped quote, so 'it''s;' stays whole, ';' included. An unclosed one takes the
        // rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && !(sql[j] == c && !(j + 1 < n && sql[j + 1] == c)))
                j += sql[j] == c ? 2 : 1;
            cur += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 1;
        } else if (c == QLatin1Char(';')) {
            // Empty pieces, such as those from ';;' or a trailing ';', are not returned, and each
            // statement is trimmed.
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last statement needs no closing ';'.
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}

} // namespace

void TestServer::exec(const QString& connectionString, const QString& sql) {
    // Scripts with procedure bodies go through isql; plain statements through one attachment, each committed.
    if (sql.contains(QLatin1String("set term"), Qt::CaseInsensitive)) {
        QString script = sql.trimmed();
        // ';' is added only when the script ends with neither ';' nor '^', so the appended commit
        // stands as a statement of its own.
        if (!script.endsWith(QLatin1Char(';')) && !script.endsWith(QLatin1Char('^')))
            script += QLatin1Char(';');
        runIsql(connectionString, script + QStringLiteral("\ncommit;\n"), false);
        return;
    }
    // One attachment as SYSDBA serves every statement, and each statement runs in its own
    // committed transaction. When one fails, the ones before it stay committed, and the exception
    // from runCommitted ends the loop.
    TpFIBDatabase db;
    db.DatabaseName = connectionString;
    db.UserName = sysdbaUser();
    db.Password = FSysdbaPassword;
    db.Open();
    TpFIBTransaction tr(&db);
    TpFIBQuery q(&db, &tr);
    for (const QString& statement : splitStatements(sql)) {
        q.setSQL(statement);
        runCommitted(tr, q);
    }
}
