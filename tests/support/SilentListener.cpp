/*
 * Opens a TCP socket on loopback, binds it to a port the kernel picks and listens, but never
 * accepts, so incoming connections wait in the queue unanswered. getsockname reads back the port
 * the kernel picked. reached() polls without waiting, and once a connection is queued it stays
 * true, because none is ever taken.
 */
#include "SilentListener.h"

#include "Exceptions.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SilentListener::SilentListener() {
    FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0; // a port of the kernel's choosing, ours while the socket lives
    socklen_t len = sizeof a;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(FSocket, 64) != 0 || getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw Exception(QStringLiteral("Silent listener: no port"));
    FPort = ntohs(a.sin_port);
}

SilentListener::~SilentListener() {
    if (FSocket >= 0)
        close(FSocket);
}

QString SilentListener::host() const {
    return QStringLiteral("localhost/%1").arg(FPort);
}

bool SilentListener::reached() const {
    pollfd p{FSocket, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}
