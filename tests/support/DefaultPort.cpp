/*
 * Serves as the Firebird client's default port so that unaddressed connections never reach a real
 * server. Construction listens on loopback at a private port, writes a firebird.conf naming that
 * port into a temporary folder, and points FIREBIRD at it; it throws if the client library is
 * already loaded. A background thread accepts each connection, parses its first packet into an
 * Attempt, queues it under the mutex and closes it. takeAttempts drains the queue. The destructor
 * wakes the thread through a pipe, joins it, reports the attempts left over and removes the
 * folder.
 */
#include "DefaultPort.h"

#include "Exceptions.h"
#include "PrivatePort.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const kFirebirdLib = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

[[noreturn]] void fail(const QString& what) {
    throw Exception(QStringLiteral("Default port: ") + what);
}

// Listens on loopback only and returns -1 on any failure; SO_REUSEADDR allows rebinding a port
// still in TIME_WAIT, and IPV6_V6ONLY stops the IPv6 socket from clashing with the IPv4 one on the
// same port.
int listenOn(int family, int port) {
    const int s = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    bool bound = false;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        a.sin6_addr = in6addr_loopback;
        bound = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    if (!bound || listen(s, 16) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Reads a big-endian word; an offset outside the buffer gives 0, which the parser then treats as a
// mismatch or as an empty length.
quint32 readU32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The first packet of the wire protocol: operation, attach operation, version, architecture, the database
// as a counted string, the protocol count, then the user identification as tagged items (9 is the login).
DefaultPort::Attempt parseConnect(const QByteArray& packet) {
    DefaultPort::Attempt a;
    // Worked example for the database "emp": the length 3 is at offset 16 and the name starts at
    // 20; padding rounds it to 4, the protocol count takes 4 more bytes, so the user block's
    // length is at 28 and its items start at 32.
    const quint32 fileLength = readU32(packet, 16);
    // Anything that is not a connect operation, or whose name overruns the packet, gives an
    // Attempt with both fields empty.
    if (readU32(packet, 0) != 1 || 20 + qsizetype(fileLength) > packet.size())
        return a;
    a.database = QString::fromUtf8(packet.mid(20, fileLength));
    const qsizetype userAt = 20 + ((qsizetype(fileLength) + 3) & ~qsizetype(3)) + 4;
    const qsizetype userEnd = userAt + 4 + qsizetype(readU32(packet, userAt));
    // Each item is a tag byte, a length byte and the data; the loop stops at the end of the block
    // or of the bytes received, whichever comes first.
    for (qsizetype i = userAt + 4; i + 2 <= userEnd && i + 2 <= packet.size();) {
        const int tag = static_cast<unsigned char>(packet[i]);
        const int length = static_cast<unsigned char>(packet[i + 1]);
        if (tag == 9)
            a.user = QString::fromUtf8(packet.mid(i + 2, length));
        i += 2 + length;
    }
    return a;
}

// Waits up to 2 s for the first data, keeps reading while more arrives within 50 ms, and stops
// once 1024 bytes or more have arrived.
QByteArray firstPacket(int connection) {
    QByteArray packet;
    pollfd p{connection, POLLIN, 0};
    char buf[4096];
    // The client writes its first packet as soon as it has connected.
    while (poll(&p, 1, 2000) > 0) {
        const ssize_t n = read(connection, buf, sizeof buf);
        if (n <= 0)
            break;
        packet.append(buf, n);
        if (packet.size() >= 1024)
            break;
        // revents is cleared so that a stale result cannot carry into the next poll.
        p.revents = 0;
        if (poll(&p, 1, 50) <= 0)
            break;
    }
    return packet;
}

} // namespace

// Shared by the serving thread and callers: attempts is read and written only under mutex, and the
// wake pipe's read end tells the thread to stop.
struct DefaultPort::Impl {
    PrivatePort port;
    QString folder;
    std::vector<int> listeners;
    int wake[2] = {-1, -1};
    std::thread thread;
    QMutex mutex;
    QList<Attempt> attempts;

    void serve();
};

// The wake pipe is the last descriptor; each connection is handled to the end before the next, and
// closing it is what makes the client see its error.
void DefaultPort::Impl::serve() {
    std::vector<pollfd> fds;
    for (int s : listeners)
        fds.push_back({s, POLLIN, 0});
    fds.push_back({wake[0], POLLIN, 0});
    for (;;) {
        for (pollfd& f : fds)
            f.revents = 0;
        // A failed poll, such as one interrupted by a signal, is simply retried.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds.back().revents)
            return;
        for (size_t i = 0; i + 1 < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            const int c = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            const Attempt a = parseConnect(firstPacket(c));
            {
                QMutexLocker lock(&mutex);
                attempts.append(a);
            }
            close(c);
        }
    }
}

DefaultPort& DefaultPort::instance() {
    // A function-local static is built on first call and destroyed at program exit, so its
    // destructor's report comes after the tests have run.
    static DefaultPort port;
    return port;
}

DefaultPort::DefaultPort() : d(std::make_unique<Impl>()) {
    // RTLD_NOLOAD returns a handle only if the library is already loaded; in that case the client
    // has read its port already, so configuring it now would have no effect. dlclose balances the
    // reference taken by this check.
    if (void* loaded = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        fail(QStringLiteral("the Firebird client was loaded before its default port was set"));
    }
    const int port = d->port.number();
    const int v4 = listenOn(AF_INET, port);
    if (v4 < 0)
        fail(QStringLiteral("cannot listen on port %1").arg(port));
    d->listeners.push_back(v4);
    // IPv6 is optional; the IPv4 listener alone is required.
    if (const int v6 = listenOn(AF_INET6, port); v6 >= 0)
        d->listeners.push_back(v6);
    if (pipe2(d->wake, O_CLOEXEC) != 0)
        fail(QStringLiteral("no pipe"));

    // Named like the test server's folders, so that a folder left by a killed run is removed with them.
    QByteArray tmpl = QStringLiteral("/tmp/ordevo-fb-%1-client-XXXXXX").arg(getpid()).toLocal8Bit();
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the folder's real name.
    if (!mkdtemp(tmpl.data()))
        fail(QStringLiteral("cannot make a folder under /tmp"));
    d->folder = QString::fromLocal8Bit(tmpl);
    QFile conf(d->folder + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly) ||
        conf.write(QStringLiteral("RemoteServicePort = %1\n").arg(port).toUtf8()) < 0)
        fail(QStringLiteral("cannot write ") + conf.fileName());
    conf.close();
    // The messages for the client's error texts, and the plugins as an ordinary installation has them.
    const QString lib = QString::fromLatin1(kFirebirdLib);
    QFile::link(lib + QStringLiteral("/firebird.msg"), d->folder + QStringLiteral("/firebird.msg"));
    QFile::link(lib + QStringLiteral("/plugins"), d->folder + QStringLiteral("/plugins"));
    // Programs started later inherit the environment, so they read the same firebird.conf.
    qputenv("FIREBIRD", d->folder.toLocal8Bit());

    // The thread starts last, once every listener and the wake pipe exist.
    d->thread = std::thread([this] { d->serve(); });
}

DefaultPort::~DefaultPort() {
    if (d->thread.joinable()) {
        // A single byte makes the wake descriptor readable, and serve returns when it sees that.
        const char c = 0;
        while (write(d->wake[1], &c, 1) < 0 && errno == EINTR) {
        }
        d->thread.join();
    }
    for (int s : d->listeners)
        close(s);
    for (int fd : d->wake)
        if (fd >= 0)
            close(fd);
    // The thread has been joined, so the list is read here without the mutex.
    for (const Attempt& a : d->attempts)
        std::fprintf(stderr, "A connection reached the default port: %s\n", qPrintable(a.text()));
    if (!d->folder.isEmpty())
        QDir(d->folder).removeRecursively();
}

int DefaultPort::port() const {
    return d->port.number();
}

QString DefaultPort::clientFolder() const {
    return d->folder;
}

QList<DefaultPort::Attempt> DefaultPort::takeAttempts() {
    QMutexLocker lock(&d->mutex);
    // Hands back the queued attempts and leaves an empty list in their place, all under one lock.
    return std::exchange(d->attempts, {});
}

qsizetype DefaultPort::pendingAttempts() {
    QMutexLocker lock(&d->mutex);
    return d->attempts.size();
}

QString DefaultPort::Attempt::text() const {
    return QStringLiteral("database \"%1\", user \"%2\"").arg(database, user);
}
