// labels: util
#include "vdkFileUtils.h"

#include "Exceptions.h"
#include "PrintQString.h"
#include "ifcobj.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Tests temporary files made by TvdkFileUtils: names built from prefix, hex number and .tmp plus
// an optional suffix, all inside getTempPath, with owner-only rights. It covers removal once the
// last reference goes, writing content and reading it back by position, copying from other files,
// interface queries, and failure when the temporary folder is missing. pattern gives reproducible
// bytes, readAll reads back through readAt, fileContent reads the file independently from disk,
// and writeFile creates source files.
QByteArray pattern(int size) {
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// Reads 1000-byte blocks, moving the position by the bytes actually read until readAt returns 0 or
// less.
QByteArray readAll(const ITempFilePtr& file) {
    QByteArray out;
    char block[1000];
    qint64 pos = 0;
    for (qint64 got; (got = file->readAt(block, sizeof block, pos)) > 0; pos += got)
        out.append(block, got);
    return out;
}

QByteArray fileContent(const QString& name) {
    QFile f(name);
    // A file that cannot be opened yields a marker text, so comparisons fail visibly instead of
    // matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& name, const QByteArray& data) {
    QFile f(name);
    // These ASSERTs leave only this helper on failure, not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}
} // namespace

TEST(TempFileTest, NewFileIsEmptyInTheTemporaryFolderAndGoesWithTheLastReference) {
    ITempFilePtr file = TvdkFileUtils::getTempFile(QStringLiteral("ordevo"), QString());
    const QString name = file->getFileName();
    const QFileInfo info(name);
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.path() + u'/', TvdkFileUtils::getTempPath());
    // The prefix is cut to three characters, so "ordevo" gives a name starting "ord".
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ord")));
    EXPECT_FALSE(info.fileName().startsWith(QStringLiteral("orde")));
    EXPECT_TRUE(info.fileName().endsWith(QStringLiteral(".tmp")));
    // Drops the three prefix characters and the four of ".tmp", leaving the number that must read
    // as hexadecimal.
    const QString number = info.fileName().mid(3, info.fileName().size() - 7);
    bool hex = false;
    number.toULongLong(&hex, 16);
    EXPECT_TRUE(hex) << number.toStdString();
    EXPECT_TRUE(file->isEmpty());
    // Readable and writable by the owner only.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    ITempFileNamePtr second = file; // another reference keeps the file
    file.reset();
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(second->getFileName(), name);
    second.reset();
    // The file goes from disk once its last reference is released.
    EXPECT_FALSE(QFileInfo::exists(name));
}

TEST(TempFileTest, NamesAreUniqueAndSafe) {
    std::vector<ITempFileNamePtr> files;
    QStringList names;
    for (int i = 0; i < 50; ++i) {
        // getTempFileName also creates the file; the '/' in the prefix becomes '_'.
        files.push_back(TvdkFileUtils::getTempFileName(QStringLiteral("a/b"), QString()));
        names.append(files.back()->getFileName());
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 50);
    for (const QString& n : names) {
        EXPECT_EQ(QFileInfo(n).path() + u'/',
                  TvdkFileUtils::getTempPath()); // "/" in the prefix leads nowhere
        EXPECT_TRUE(QFileInfo(n).fileName().startsWith(QStringLiteral("a_b")));
    }
    // An empty prefix still gives a real file.
    ITempFileNamePtr bare = TvdkFileUtils::getTempFileName(QString(), QString());
    EXPECT_TRUE(QFileInfo(bare->getFileName()).isFile());
}

TEST(TempFileTest, SuffixComesAfterTheTemporaryExtension) {
    ITempFilePtr file = TvdkFileUtils::getTempFile(QStringLiteral("x"), QStringLiteral(".xml"));
    const QString name = file->getFileName();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".tmp.xml")));
    EXPECT_TRUE(QFileInfo(name).isFile());
    // chopped(4) removes ".xml"; the unsuffixed .tmp file must not remain.
    EXPECT_FALSE(QFileInfo::exists(name.chopped(4)));
    file->setContent("abc", 3);
    EXPECT_EQ(fileContent(name), "abc");
    file.reset();
    EXPECT_FALSE(QFileInfo::exists(name));

    // The path parts of the suffix do not move the file out of the temporary folder.
    ITempFileNamePtr plain = TvdkFileUtils::getTempFileName(QStringLiteral("x"), QStringLiteral("_a/../b"));
    const QString plainName = plain->getFileName();
    EXPECT_TRUE(QFileInfo(plainName).isFile());
    EXPECT_EQ(QFileInfo(plainName).path() + u'/', TvdkFileUtils::getTempPath());
    EXPECT_FALSE(QFileInfo::exists(plainName.left(plainName.indexOf(QStringLiteral(".tmp")) + 4)));
    plain.reset();
    EXPECT_FALSE(QFileInfo::exists(plainName));
}

TEST(TempFileTest, ContentAndReads) {
    ITempFilePtr file = TvdkFileUtils::getTempFile(QStringLiteral("t"), QString());
    const QByteArray ten("0123456789");
    file->setContent(ten.constData(), ten.size());
    EXPECT_FALSE(file->isEmpty());
    char buf[100] = {};
    EXPECT_EQ(file->readAt(buf, 100, 0), 10);
    EXPECT_EQ(QByteArray(buf, 10), ten);
    // Reads at or past the end, or at a negative position, return 0.
    EXPECT_EQ(file->readAt(buf, 100, 10), 0);
    EXPECT_EQ(file->readAt(buf, 100, 1000), 0);
    EXPECT_EQ(file->readAt(buf, 3, 4), 3);
    EXPECT_EQ(QByteArray(buf, 3), "456");
    EXPECT_EQ(file->readAt(buf, 100, -1), 0);
    EXPECT_EQ(fileContent(file->getFileName()), ten); // written through, visible to other readers

    file->setContent("xy", 2); // only the second content stays
    EXPECT_EQ(readAll(file), "xy");
    // A null buffer with length 0 empties the file.
    file->setContent(nullptr, 0);
    EXPECT_TRUE(file->isEmpty());
    file->setContent("abc", 3);
    file->clearContent();
    EXPECT_TRUE(file->isEmpty());
    // clearContent truncates the file on disk as well.
    EXPECT_EQ(QFileInfo(file->getFileName()).size(), 0);
}

TEST(TempFileTest, CopyFromFile) {
    QTemporaryDir dir;
    ITempFilePtr file = TvdkFileUtils::getTempFile(QStringLiteral("cp"), QString());
    // Sizes lie around multiples of 8192 bytes, with zero included. The longer old content is
    // written first each round, so a shorter copy must truncate the file.
    for (int size : {0, 1, 8191, 8192, 8193, 16384, 20000}) {
        const QString source = dir.filePath(QStringLiteral("src%1").arg(size));
        const QByteArray data = pattern(size);
        writeFile(source, data);
        file->setContent("old content", 11);
        file->copyFromFile(source);
        EXPECT_EQ(readAll(file), data) << size;
        EXPECT_EQ(QFileInfo(file->getFileName()).size(), size);
    }

    file->setContent("keep", 4);
    // A missing source or a folder raises EFileError and leaves the content as it was.
    EXPECT_THROW(file->copyFromFile(dir.filePath(QStringLiteral("missing"))), EFileError);
    EXPECT_THROW(file->copyFromFile(dir.path()), EFileError);
    EXPECT_EQ(readAll(file), "keep");
    // The file itself is held for writing and cannot be read into itself, under any of its names.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(file->getFileName(), link));
    // The link resolves to the same file, so reading it into itself must fail as well.
    for (const QString& self : {file->getFileName(), link})
        EXPECT_THROW(file->copyFromFile(self), EFileError);
    EXPECT_EQ(readAll(file), "keep");
}

TEST(TempFileTest, NoInterfaceQueryReachesThem) {
    ITempFilePtr file = TvdkFileUtils::getTempFile(QStringLiteral("q"), QString());
    std::shared_ptr<IInterface> base;
    castInterface(std::shared_ptr<IInterface>(file), IInterface::IID, base);
    EXPECT_NE(base, nullptr);
    // An interface the temporary file does not offer gives null from queryInterface and raises
    // nothing.
    EXPECT_EQ(file->queryInterface(TGUID::fromString("{1eaf8bff-78a6-45b3-bc0b-41535d17904c}")), nullptr);
}

TEST(TempFileTest, NoTemporaryFolderRaisesAndLeavesNothing) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("TMPDIR");
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    // A TMPDIR that names a missing folder makes both factories raise.
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
    EXPECT_THROW(TvdkFileUtils::getTempFile(QStringLiteral("x"), QString()), EFileError);
    EXPECT_THROW(TvdkFileUtils::getTempFileName(QStringLiteral("x"), QStringLiteral(".xml")), EFileError);
    // A suffixed name that cannot be made leaves no unsuffixed file behind.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    // A 300-character suffix makes the name impossible to create.
    EXPECT_THROW(TvdkFileUtils::getTempFileName(QStringLiteral("x"), QString(300, u'y')), EFileError);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // EXPECTs do not end the test, so TMPDIR is always restored or removed here.
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
}
