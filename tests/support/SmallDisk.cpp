#include "SmallDisk.h"

#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace SmallDisk {

namespace {

constexpr qint64 kTmpfsBytes = 16384;

// The child's limit on file sizes before fill() lowered it.
rlimit g_sizeLimit = {RLIM_INFINITY, RLIM_INFINITY};

// 'S' and why the tmpfs cannot be mounted, or an empty text once it is.
QByteArray mountTmpfs(const QByteArray& path) {
    const auto refuse = [](const char* step) { return QByteArray("S") + step + ": " + std::strerror(errno); };
    if (::unshare(CLONE_NEWNS) != 0)
        return refuse("no mount namespace of our own");
    // Nothing mounted here may travel back to the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return refuse("cannot make the mounts private");
    const QByteArray options = "size=" + QByteArray::number(kTmpfsBytes) + ",mode=0700";
    if (::mount("ordevo-small-disk", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) !=
        0)
        return refuse("cannot mount a tmpfs");
    return QByteArray();
}

bool fillTmpfs(const QString& folder) {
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

bool limitFileSizes(const QString& folder) {
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        largest = qMax(largest, file.size());
    rlimit limit = g_sizeLimit;
    limit.rlim_cur = rlim_t((largest + page - 1) / page * page);
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

const Way ways[2] = {{Kind::Tmpfs, "tmpfs", ENOSPC}, {Kind::FileSizeLimit, "sizeLimit", EFBIG}};

QString Way::fullReason() const {
    return QString::fromLocal8Bit(std::strerror(fullError));
}

Outcome run(const Way& way, const QString& folder, const std::function<QByteArray()>& work) {
    const QByteArray path = QFile::encodeName(folder);
    // The child's answer: 'S' and the reason it could not make the disk, or 'R' and the work's result.
    const ChildProcess::Outcome child = ChildProcess::run([&]() -> QByteArray {
        if (way.kind == Kind::Tmpfs) {
            const QByteArray refused = mountTmpfs(path);
            if (!refused.isEmpty())
                return refused;
            return "R" + work();
        }
        // SIGXFSZ keeps the disposition the work gives it: a write past the limit ends the child unless the
        // work ignores it, as the program does at its start.
        if (::getrlimit(RLIMIT_FSIZE, &g_sizeLimit) != 0)
            return QByteArray(); // no answer: a failure, never a skip
        const QByteArray result = work();
        // Only the work is limited.
        if (::setrlimit(RLIMIT_FSIZE, &g_sizeLimit) != 0)
            return QByteArray();
        return "R" + result;
    });

    Outcome outcome;
    outcome.answered = child.answered && !child.result.isEmpty();
    if (outcome.answered && child.result.at(0) == 'S')
        outcome.skipped = QString::fromLocal8Bit(child.result.mid(1));
    else if (outcome.answered)
        outcome.result = child.result.mid(1);
    return outcome;
}

bool fill(const Way& way, const QString& folder) {
    return way.kind == Kind::Tmpfs ? fillTmpfs(folder) : limitFileSizes(folder);
}

} // namespace SmallDisk
