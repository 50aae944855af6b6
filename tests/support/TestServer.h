#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <memory>

class PrivatePort;

// The private Firebird server of one test program: started on first use, stopped at exit.
// Its folder, port and IPC names are the run's own, so several test programs can run side by side.
class TestServer {
public:
    static TestServer& instance(); // starts once per process
    QString host() const;          // "localhost/PORT": host + ":config" opens the configuration database
    QString sysdbaUser() const;
    QString sysdbaPassword() const;
    // Accounts made on the server: the configuration account "VUFYWW"/"KWELB" and a point-of-sale account
    QString posUser() const;
    QString posPassword() const;
    QString configUser() const;
    QString configPassword() const;
    // A fresh point-of-sale database from tests/support/sql/pos.sql (patch level 49); its connection string.
    QString createPosDatabase(const QString& name = QString());
    // The configuration database (alias "config"): emptied of rows.
    void resetConfig();
    QString configConnectionString() const; // host() + ":config"
    // Runs one or more statements as SYSDBA and commits; raises Exception with the server's text on failure.
    void exec(const QString& connectionString, const QString& sql);
    // For fault tests: stop the server process, start it again on the same port.
    void stop();
    void start();
    bool running() const;
    // The server process stopped (SIGSTOP) as a paused machine would be, and let go on (SIGCONT): its
    // connections stay open and nothing answers meanwhile.
    void pause();
    void resume();
    QString folder() const; // the server's root folder (per run, under /tmp)
    int port() const;

    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

private:
    TestServer();
    void prepareFolder();
    void setUsers();
    bool launch();
    // The environment of isql and gfix: logged in as SYSDBA, with the test's own client settings.
    QProcessEnvironment sysdbaToolEnvironment() const;
    void runIsql(const QString& connectionString, const QString& script, bool createsDatabase);
    void createDatabase(const QString& path, const QString& fixture);

    QString FFolder;
    int FPort = 0;
    std::unique_ptr<PrivatePort> FPortLock;
    int FPid = 0;
    bool FPaused = false;
    QString FSysdbaPassword;
    QString FPosPassword;
    QString FPosTemplate;
    int FDatabaseCount = 0;
};
