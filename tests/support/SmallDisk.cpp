#include "SmallDisk.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SmallDisk {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(30);

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The child's answer: 'S' and the reason it could not mount, or 'R' and the work's result.
[[noreturn]] void answer(int fd, char kind, const QByteArray& text) {
    writeAll(fd, &kind, 1);
    writeAll(fd, text.constData(), size_t(text.size()));
    ::_exit(0);
}

[[noreturn]] void child(int fd, const QByteArray& folder, qint64 bytes,
                        const std::function<QByteArray()>& work) {
    const auto refuse = [&](const char* step) {
        answer(fd, 'S', QByteArray(step) + ": " + std::strerror(errno));
    };
    if (::unshare(CLONE_NEWNS) != 0)
        refuse("no mount namespace of our own");
    // Nothing mounted here may travel back to the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        refuse("cannot make the mounts private");
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("ordevo-small-disk", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0)
        refuse("cannot mount a tmpfs");
    try {
        answer(fd, 'R', work());
    } catch (...) {
        ::_exit(1);
    }
}

} // namespace

Outcome run(const QString& folder, qint64 bytes, const std::function<QByteArray()>& work) {
    const QByteArray path = QFile::encodeName(folder);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {QString(), false, {}};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {QString(), false, {}};
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        child(pipeFds[1], path, bytes, work);
    }
    ::close(pipeFds[1]);

    QByteArray received;
    bool ended = true;
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ended = false;
            break;
        }
        pollfd p = {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char block[4096];
        const ssize_t n = ::read(pipeFds[0], block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        received.append(block, n);
    }
    ::close(pipeFds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }

    Outcome outcome;
    outcome.answered = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !received.isEmpty();
    if (outcome.answered && received.at(0) == 'S')
        outcome.skipped = QString::fromLocal8Bit(received.mid(1));
    else if (outcome.answered)
        outcome.result = received.mid(1);
    return outcome;
}

bool fill(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char zeros[4096] = {};
    for (size_t chunk = sizeof zeros; chunk > 0; chunk /= 2)
        while (::write(fd, zeros, chunk) == ssize_t(chunk)) {
        }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace SmallDisk
