#include "SmallDisk.h"

#include "ChildProcess.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace SmallDisk {

Outcome run(const QString& folder, qint64 bytes, const std::function<QByteArray()>& work) {
    const QByteArray path = QFile::encodeName(folder);
    // The child's answer: 'S' and the reason it could not mount, or 'R' and the work's result.
    const ChildProcess::Outcome child = ChildProcess::run([&]() -> QByteArray {
        const auto refuse = [](const char* step) {
            return QByteArray("S") + step + ": " + std::strerror(errno);
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return refuse("no mount namespace of our own");
        // Nothing mounted here may travel back to the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return refuse("cannot make the mounts private");
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("ordevo-small-disk", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) != 0)
            return refuse("cannot mount a tmpfs");
        return "R" + work();
    });

    Outcome outcome;
    outcome.answered = child.answered && !child.result.isEmpty();
    if (outcome.answered && child.result.at(0) == 'S')
        outcome.skipped = QString::fromLocal8Bit(child.result.mid(1));
    else if (outcome.answered)
        outcome.result = child.result.mid(1);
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
