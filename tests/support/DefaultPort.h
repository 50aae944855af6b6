#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <ostream>

// The Firebird client's default port for this process and every program it starts: a private port where
// a listener of the test program's own records each connection and closes it. A connection string without
// host or port ("alias", "localhost:alias") lands here, never on the machine's own server. The client
// reads the port from the firebird.conf of the folder that FIREBIRD names, once, when it loads: so the
// first call comes before anything opens a connection (the common test main and the test server make it).
class DefaultPort {
public:
    struct Attempt {
        QString database; // as the client sent it
        QString user;     // the login, empty when the client sent none
        QString text() const;
        bool operator==(const Attempt&) const = default;
    };
    static DefaultPort& instance();
    int port() const;
    QString clientFolder() const;
    // The connections that arrived since the last call, oldest first. Each is recorded before the client
    // sees its error, so a test can take the attempts of an open that has just failed.
    QList<Attempt> takeAttempts();
    // Connections not taken yet; those left at exit are written to standard error.
    qsizetype pendingAttempts();

    ~DefaultPort();
    DefaultPort(const DefaultPort&) = delete;
    DefaultPort& operator=(const DefaultPort&) = delete;

private:
    DefaultPort();
    struct Impl;
    std::unique_ptr<Impl> d;
};

inline void PrintTo(const DefaultPort::Attempt& a, std::ostream* os) {
    *os << a.text().toStdString();
}
