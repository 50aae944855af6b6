#include "vdkFileUtils.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kLastArchiveNumber = 32000;

enum class Kind { File, Directory };

bool existsAs(const QString& name, Kind kind) {
    const QFileInfo info(name);
    if (!info.exists())
        return false;
    return kind == Kind::Directory ? info.isDir() : !info.isDir();
}

// A candidate is taken when an entry of the kind stands there, and whenever a symbolic link does, dangling
// or not: a link is never followed, replaced or moved onto.
bool candidateTaken(const QByteArray& candidate, Kind kind) {
    struct stat st = {};
    if (::lstat(candidate.constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    return kind == Kind::Directory ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

// A rename that fails rather than replace an existing name of any kind.
bool renameNoReplace(const QByteArray& from, const QByteArray& to, Kind kind) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link never replaces a name either.
    if (kind == Kind::File) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        if (errno == EEXIST)
            return false;
    }
    struct stat st = {};
    if (::lstat(to.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

void moveToArchive(const QString& name, Kind kind) {
    if (name.isEmpty() || !existsAs(name, kind))
        return;
    const QString base = name + QStringLiteral("_arch_");
    for (int n = 0; n <= kLastArchiveNumber; ++n) {
        const QByteArray candidate =
            QFile::encodeName(base + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0')));
        if (candidateTaken(candidate, kind))
            continue;
        // A failed move (the name was taken meanwhile, or a non-matching entry stands there) is ignored.
        renameNoReplace(QFile::encodeName(name), candidate, kind);
        return;
    }
}

// "*" matches any run of characters, "?" any one character; the rest matches itself.
bool matchesMask(QStringView name, QStringView mask) {
    qsizetype n = 0, m = 0;
    qsizetype starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

// A name part of our own making: no folder separators, no NUL.
QString safeNamePart(QString part) {
    part.replace(u'/', u'_');
    part.replace(QChar(0), u'_');
    return part;
}

[[noreturn]] void raiseCreateError(const QString& name, const QString& reason) {
    throw EFileError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(name), reason));
}

// The system's error tells why: after a short write the device itself knows none.
bool failed(const QFileDevice& file, int error, QString& reason) {
    reason = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
    return false;
}

TvdkFileUtils::SyncFunction g_sync = nullptr;
TvdkFileUtils::AllocateFunction g_allocate = nullptr;

// A file that cannot be synced (a device) has nothing more to tell.
bool synced(QFileDevice& file, QString& reason) {
    if ((g_sync ? g_sync : ::fsync)(file.handle()) != 0 && errno != EINVAL)
        return failed(file, errno, reason);
    return true;
}

// All of bytes went out of the write buffer; not yet synced.
bool written(QFileDevice& file, const QByteArray& bytes, QString& reason) {
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failed(file, errno, reason);
    return true;
}

// The file holds content alone, from its start, on the disk: cut to its length before the one sync.
bool replaceContent(QFileDevice& file, const QByteArray& content, QString& reason) {
    if (!file.seek(0))
        return failed(file, 0, reason);
    if (!written(file, content, reason))
        return false;
    if (!file.resize(content.size()))
        return failed(file, 0, reason);
    return synced(file, reason);
}

// Room for bytes in a file of oldLength bytes, so that a full disk or a size limit is met before any old byte
// is overwritten. Where the file system cannot allocate, the bytes past the old end are written first.
bool reserved(QFileDevice& file, const QByteArray& bytes, qint64 oldLength, QString& reason) {
    if (bytes.size() <= oldLength)
        return true;
    const int error = g_allocate ? g_allocate(file.handle(), oldLength, bytes.size() - oldLength)
                                 : ::posix_fallocate(file.handle(), oldLength, bytes.size() - oldLength);
    if (error == 0)
        return true;
    if (error != EOPNOTSUPP && error != EINVAL)
        return failed(file, error, reason);
    if (!file.seek(oldLength))
        return failed(file, 0, reason);
    return written(file, bytes.sliced(oldLength), reason);
}

QString mayBeDamaged(const QString& putBackReason) {
    return QStringLiteral(". The old content could not be put back (%1): the file may be damaged")
        .arg(putBackReason);
}

constexpr QIODevice::OpenMode kNewFile = QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr int kCreateAttempts = 1000;
constexpr qint64 kCopyBlock = 8192;
} // namespace

QString TvdkFileUtils::NormalDir(const QString& dir) {
    if (dir.isEmpty())
        return QString();
    if (dir.endsWith(u'/'))
        return dir;
    return dir + u'/';
}

void TvdkFileUtils::GeTFiles(const QString& strDir, const QString& strMask, TStrings& lstResult) {
    const QString pattern = NormalDir(strDir) + strMask;
    const qsizetype slash = pattern.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : pattern.left(slash + 1);
    const QString mask = pattern.mid(slash + 1);
    if (mask.isEmpty())
        return;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir())
            continue;
        const QString name = info.fileName();
        if (matchesMask(name, mask))
            lstResult.Add(name);
    }
}

void TvdkFileUtils::GeTFiles(const QString& strFileMask, TStrings& lstResult) {
    const qsizetype slash = strFileMask.lastIndexOf(u'/');
    const QString folder = strFileMask.left(slash + 1);
    const int before = lstResult.Count();
    GeTFiles(folder, strFileMask.mid(slash + 1), lstResult);
    // Only the names this call found get the folder; lines the caller had are left alone.
    const QString prefix = NormalDir(folder);
    for (int i = before; i < lstResult.Count(); ++i)
        lstResult.SetStrings(i, prefix + lstResult[i]);
}

void TvdkFileUtils::renameArchiving(const QString& DirName) {
    moveToArchive(DirName, Kind::Directory);
}

void TvdkFileUtils::renameFileArchiving(const QString& FileName) {
    moveToArchive(FileName, Kind::File);
}

QString TvdkFileUtils::getAppDir() {
    const QString exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty())
        return QString();
    return NormalDir(QFileInfo(exe).path());
}

QString TvdkFileUtils::expandFileNameInAppDir(const QString& fileName) {
    if (fileName.startsWith(u'/'))
        return fileName;
    return getAppDir() + fileName;
}

QString TvdkFileUtils::getAppFileNameInAppDir(const QString& prefix, const QString& suffix) {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return expandFileNameInAppDir(prefix + name + suffix);
}

QString TvdkFileUtils::getTempPath() {
    return NormalDir(QDir::tempPath());
}

bool TvdkFileUtils::writeFully(QFileDevice& file, const QByteArray& bytes, QString& reason) {
    return written(file, bytes, reason) && synced(file, reason);
}

bool TvdkFileUtils::overwriteFully(QFileDevice& file, const QByteArray& bytes, QString& reason) {
    if (!file.seek(0))
        return failed(file, 0, reason);
    const QByteArray old = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return failed(file, 0, reason);
    if (!reserved(file, bytes, old.size(), reason)) {
        // No old byte was overwritten: only what was reserved goes.
        if (!file.resize(old.size()))
            reason += mayBeDamaged(file.errorString());
        return false;
    }
    if (replaceContent(file, bytes, reason))
        return true;
    // The reason is that of the failed replacement; the old bytes fit the room they had.
    QString putBack;
    if (!replaceContent(file, old, putBack))
        reason += mayBeDamaged(putBack);
    return false;
}

void TvdkFileUtils::setSyncFunction(SyncFunction sync) {
    g_sync = sync;
}

void TvdkFileUtils::setAllocateFunction(AllocateFunction allocate) {
    g_allocate = allocate;
}

ITempFileNamePtr TvdkFileUtils::getTempFileName(const QString& ident, const QString& suffix) {
    return std::make_shared<TTempFileName>(ident, suffix);
}

ITempFilePtr TvdkFileUtils::getTempFile(const QString& ident, const QString& suffix) {
    return std::make_shared<TTempFile>(ident, suffix);
}

// ---- temporary files ----

TTempFileName::TTempFileName(const QString& ident, const QString& suffix)
    : TTempFileName(ident, suffix, false) {}

TTempFileName::TTempFileName(const QString& ident, const QString& suffix, bool keepOpen) {
    QString prefix = ident.left(3);
    if (!prefix.isEmpty() && prefix.back().isHighSurrogate())
        prefix.chop(1);
    prefix = safeNamePart(prefix);
    const QString tail = safeNamePart(suffix);
    const QString dir = TvdkFileUtils::getTempPath();
    if (dir.isEmpty())
        raiseCreateError(prefix + QStringLiteral(".tmp"), QStringLiteral("No temporary folder"));

    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const QString number = QString::number(QRandomGenerator::global()->generate(), 16).toUpper();
        const QString base = dir + prefix + number + QStringLiteral(".tmp");
        auto file = std::make_unique<QFile>(base);
        // Exclusive creation: a name that exists already is never opened or replaced.
        if (!file->open(kNewFile, kOwnerOnly)) {
            if (QFileInfo::exists(base))
                continue;
            raiseCreateError(base, file->errorString());
        }
        if (!tail.isEmpty()) {
            auto withSuffix = std::make_unique<QFile>(base + tail);
            const bool made = withSuffix->open(kNewFile, kOwnerOnly);
            const QString reason = withSuffix->errorString();
            file.reset();
            QFile::remove(base);
            if (!made) {
                if (QFileInfo::exists(base + tail))
                    continue;
                raiseCreateError(base + tail, reason);
            }
            file = std::move(withSuffix);
        }
        FFileName = file->fileName();
        if (keepOpen)
            FCreated = std::move(file);
        return;
    }
    raiseCreateError(dir + prefix + QStringLiteral("*.tmp") + tail, QStringLiteral("No free name"));
}

TTempFileName::~TTempFileName() {
    FCreated.reset();
    if (!FFileName.isEmpty())
        QFile::remove(FFileName); // a failed deletion is ignored
}

TTempFile::TTempFile(const QString& ident, const QString& suffix) : TTempFileName(ident, suffix, true) {
    FStream = std::move(FCreated);
}

TTempFile::~TTempFile() {
    FStream.reset();
}

void TTempFile::setContent(const void* buffer, qint64 count) {
    clearContent();
    if (buffer && count > 0)
        FStream->write(static_cast<const char*>(buffer), count); // a short or failed write is not reported
}

void TTempFile::copyFromFile(const QString& fileName) {
    QFile source(fileName);
    if (!source.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(fileName), source.errorString()));
    // Our own file, under any name, is held for writing: reading it into itself would only empty it.
    struct stat from = {};
    struct stat to = {};
    if (::fstat(source.handle(), &from) == 0 && ::fstat(FStream->handle(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        throw EFileError(QStringLiteral("Cannot open file \"%1\". The file is in use.")
                             .arg(QDir::toNativeSeparators(fileName)));
    clearContent();
    std::unique_ptr<char[]> block(new char[kCopyBlock]);
    qint64 got = 0;
    do {
        got = qMax<qint64>(source.read(block.get(), kCopyBlock), 0);
        if (got > 0)
            FStream->write(block.get(), got);
    } while (got == kCopyBlock);
}

bool TTempFile::isEmpty() {
    return FStream->size() == 0;
}

void TTempFile::clearContent() {
    FStream->resize(0);
    FStream->seek(0);
}

qint64 TTempFile::readAt(void* buffer, qint64 count, qint64 position) {
    if (!buffer || count <= 0 || position < 0 || !FStream->seek(position))
        return 0;
    return qMax<qint64>(FStream->read(static_cast<char*>(buffer), count), 0);
}
