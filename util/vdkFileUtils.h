#pragma once

#include "Interfaces.h"
#include "Strings.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class QFile;
class QFileDevice;

// A temporary file of which only the name is handed out; the file goes when the last reference does.
// No identifier: obtained from the factories only, never by an interface query.
class ITempFileName : public virtual IInterface {
public:
    virtual QString getFileName() = 0;
};

// A temporary file held open for reading and writing.
class ITempFile : public virtual ITempFileName {
public:
    // Replaces the content by `count` bytes from `buffer`.
    virtual void setContent(const void* buffer, qint64 count) = 0;
    // Replaces the content by that of another file; raises EFileError, content unchanged, when it cannot be
    // opened.
    virtual void copyFromFile(const QString& fileName) = 0;
    virtual bool isEmpty() = 0;
    virtual void clearContent() = 0;
    // Reads up to `count` bytes at `position`; the number read (0 at or beyond the end).
    virtual qint64 readAt(void* buffer, qint64 count, qint64 position) = 0;
};

using ITempFileNamePtr = std::shared_ptr<ITempFileName>;
using ITempFilePtr = std::shared_ptr<ITempFile>;

// File and folder helpers. Class-level only: never instantiated, keeps no state.
class TvdkFileUtils {
public:
    TvdkFileUtils() = delete;

    // `dir` with a trailing "/" (empty stays empty).
    static QString NormalDir(const QString& dir);
    // Appends the names (without folder) of the files in strDir that match strMask ("*" and "?"), in the
    // order the folder lists them; folders are skipped. A missing folder adds nothing.
    static void GeTFiles(const QString& strDir, const QString& strMask, TStrings& lstResult);
    // The same for a folder and mask in one text; the names added carry the folder as written.
    static void GeTFiles(const QString& strFileMask, TStrings& lstResult);
    // Moves an existing directory to the first free name DirName + "_arch_" + five digits (00000..32000).
    static void renameArchiving(const QString& DirName);
    // The same for an existing file; used to set a full log aside.
    static void renameFileArchiving(const QString& FileName);
    // The program's folder, with a trailing "/".
    static QString getAppDir();
    // A name that begins with "/" is complete; any other is taken inside the program's folder.
    static QString expandFileNameInAppDir(const QString& fileName);
    // prefix + the program's name without extension + suffix, in the program's folder.
    static QString getAppFileNameInAppDir(const QString& prefix, const QString& suffix);
    // The system's temporary folder, with a trailing "/".
    static QString getTempPath();
    // Writes all of bytes to an open file and makes sure they reached it: out of the write buffer and synced,
    // as a full disk may tell only then. False with the reason when any byte is missing.
    static bool writeFully(QFileDevice& file, const QByteArray& bytes, QString& reason);
    // Replaces the whole content of a file open for reading and writing by bytes, in place, synced. The room
    // for longer content is taken first, so that a full disk or a file-size limit is met before any old byte
    // is overwritten (a copy-on-write file system may still run out later); a failure after that puts the old
    // content back. False with the reason when any new byte is missing; the reason then says the file may be
    // damaged when the old content could not be put back either. Nothing guards against a crash or a power
    // cut in the middle of the write.
    static bool overwriteFully(QFileDevice& file, const QByteArray& bytes, QString& reason);

    // For tests: what the helpers above call in place of fsync(2); nullptr calls fsync(2) again.
    using SyncFunction = int (*)(int fd);
    static void setSyncFunction(SyncFunction sync);
    // For tests: what overwriteFully calls in place of posix_fallocate(3), with its arguments and result;
    // nullptr calls posix_fallocate(3) again.
    using AllocateFunction = int (*)(int fd, qint64 offset, qint64 length);
    static void setAllocateFunction(AllocateFunction allocate);

    // A new empty file in the temporary folder, named from the first three characters of ident, a unique
    // hexadecimal number, ".tmp" and suffix. Raises EFileError when none can be made.
    static ITempFileNamePtr getTempFileName(const QString& ident, const QString& suffix);
    static ITempFilePtr getTempFile(const QString& ident, const QString& suffix);
};

class TTempFileName : public TInterfacedObject, public virtual ITempFileName {
public:
    TTempFileName(const QString& ident, const QString& suffix);
    ~TTempFileName() override;
    QString getFileName() override { return FFileName; }
    std::shared_ptr<void> queryInterface(const TGUID& iid) override { return queryImpl<>(this, iid); }

protected:
    // keepOpen leaves the new file open for reading and writing in FCreated.
    TTempFileName(const QString& ident, const QString& suffix, bool keepOpen);

    QString FFileName;
    std::unique_ptr<QFile> FCreated;
};

class TTempFile : public TTempFileName, public virtual ITempFile {
public:
    TTempFile(const QString& ident, const QString& suffix);
    ~TTempFile() override;
    void setContent(const void* buffer, qint64 count) override;
    void copyFromFile(const QString& fileName) override;
    bool isEmpty() override;
    void clearContent() override;
    qint64 readAt(void* buffer, qint64 count, qint64 position) override;

private:
    std::unique_ptr<QFile> FStream;
};
