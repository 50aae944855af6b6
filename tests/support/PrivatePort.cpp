/*
 * Chooses a loopback port by walking the range from a random start. Each port is guarded by an
 * exclusive flock on its own file in a shared directory. A port is taken when its lock succeeds
 * and a test bind works. The lock descriptor stays open until destruction. loopbackPortAnswers
 * probes a port with a plain connect.
 */
#include "PrivatePort.h"

#include "Exceptions.h"

#include <QRandomGenerator>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kPortLockDir = "/tmp/ordevo-fb-ports";
const int kFirstPort = 21000;
// Ports 21000 through 31999.
const int kPortCount = 11000; // below the kernel's ephemeral range

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool portBindable(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    int one = 1;
    // SO_REUSEADDR lets a port still in TIME_WAIT count as bindable.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(port);
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

} // namespace

PrivatePort::PrivatePort() {
    mkdir(kPortLockDir, 0777);
    // chmod repeats the mode because mkdir applies the umask; other users' processes must create
    // lock files too.
    chmod(kPortLockDir, 0777);
    const int offset = static_cast<int>(QRandomGenerator::system()->bounded(kPortCount));
    for (int i = 0; i < kPortCount; ++i) {
        // The index wraps: offset 10999 and i 1 give port 21000.
        const int port = kFirstPort + (offset + i) % kPortCount;
        const QByteArray lockPath =
            QStringLiteral("%1/%2.lock").arg(QLatin1String(kPortLockDir)).arg(port).toLocal8Bit();
        const int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // LOCK_NB skips a held lock at once. The bind catches ports taken by programs that keep no
        // lock.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && portBindable(port)) {
            FPort = port;
            FLock = fd;
            return;
        }
        close(fd);
    }
    throw Exception(QStringLiteral("Test server: no free port"));
}

PrivatePort::~PrivatePort() {
    if (FLock >= 0)
        close(FLock);
}

bool loopbackPortAnswers(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    sockaddr_in a = loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}
