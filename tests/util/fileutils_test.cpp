// labels: util
#include "vdkFileUtils.h"

#include "Exceptions.h"
#include "PrintQString.h"
#include "SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Each test gets a temporary folder of its own; the helpers take names relative to it.
class FileUtilsTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return FDir.filePath(name); }
    // Creates or truncates the file to zero bytes. The ASSERT only leaves this helper, so the
    // calling test goes on after a failure.
    void touch(const QString& name) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    void mkdir(const QString& name) const { ASSERT_TRUE(QDir().mkpath(path(name))); }
    bool isFile(const QString& name) const { return QFileInfo(path(name)).isFile(); }
    bool isDir(const QString& name) const { return QFileInfo(path(name)).isDir(); }
    QString dir() const { return FDir.path(); }
    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // An unreadable file gives a marker text instead of empty bytes, so a comparison with expected
    // content fails visibly.
    static QByteArray readFile(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir FDir;
};

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}
} // namespace

// A slash is added unless the text is empty or already ends in '/': a backslash, a drive colon or
// a trailing blank gets one too, so "a\\" becomes "a\\/".
TEST(NormalDirTest, AppendsTheSeparator) {
    struct Case {
        const char* dir;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"/", "/"},
        {"/var/log/", "/var/log/"},
        {"/var/log", "/var/log/"},
        {"data", "data/"},
        {"d", "d/"},
        {"7", "7/"},
        {"C:", "C:/"},
        {"a\\", "a\\/"},
        {"dir ", "dir /"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkFileUtils::NormalDir(QString::fromLatin1(c.dir)), QString::fromLatin1(c.expected))
            << c.dir;
}

// Only files are listed, as bare names, with hidden ones included. "ab.txt.bak" does not match
// "*.txt", and the folder "c.txt" is left out.
TEST_F(FileUtilsTest, GeTFilesListsMatchingFilesOnly) {
    touch("a.txt");
    touch("b.log");
    touch(".hidden.txt");
    touch("ab.txt.bak");
    mkdir("c.txt");
    TStringList found;
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("*.txt"), found);
    EXPECT_EQ(sorted(found.lines()), QStringList({".hidden.txt", "a.txt"}));
    // The list is appended to, not cleared, and a folder with a trailing slash gives the same
    // names, so each name now appears twice.
    TvdkFileUtils::GeTFiles(dir() + u'/', QStringLiteral("*.txt"), found);
    EXPECT_EQ(sorted(found.lines()), QStringList({".hidden.txt", ".hidden.txt", "a.txt", "a.txt"}));

    TStringList single;
    // "?" stands for exactly one character: ".hidden.txt" does not match, because its second
    // character is 'h', not '.'.
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("?.*"), single);
    EXPECT_EQ(sorted(single.lines()), QStringList({"a.txt", "b.log"}));
    TStringList exact;
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("b.log"), exact);
    EXPECT_EQ(exact.lines(), QStringList({"b.log"}));
    TStringList all;
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("*"), all);
    // The four entries are a.txt, b.log, .hidden.txt and ab.txt.bak.
    EXPECT_EQ(all.Count(), 4); // the folder is never listed

    TStringList none;
    TvdkFileUtils::GeTFiles(path("missing"), QStringLiteral("*.txt"), none);
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("*.none"), none);
    // A missing folder, a mask that matches nothing and an empty mask all add nothing.
    TvdkFileUtils::GeTFiles(dir(), QString(), none);
    EXPECT_EQ(none.Count(), 0);
}

// In the one-argument form the mask carries the folder, each name comes back with that folder in
// front, and the entry already in the list stays.
TEST_F(FileUtilsTest, GeTFilesWithTheFolderInTheMask) {
    touch("a.txt");
    touch("b.txt");
    TStringList found;
    found.Add(QStringLiteral("before"));
    TvdkFileUtils::GeTFiles(dir() + QStringLiteral("/*.txt"), found);
    EXPECT_EQ(sorted(found.lines()), QStringList({dir() + "/a.txt", dir() + "/b.txt", "before"}));

    // A folder relative to the current one keeps its spelling.
    const QString saved = QDir::currentPath();
    // The current folder is put back before any expectation runs, so later tests see the original
    // one.
    ASSERT_TRUE(QDir::setCurrent(dir()));
    mkdir("sub");
    touch("sub/x.log");
    TStringList relative;
    TvdkFileUtils::GeTFiles(QStringLiteral("sub/*.log"), relative);
    TStringList here;
    TvdkFileUtils::GeTFiles(QStringLiteral("a.*"), here);
    QDir::setCurrent(saved);
    EXPECT_EQ(relative.lines(), QStringList({"sub/x.log"}));
    EXPECT_EQ(here.lines(), QStringList({"a.txt"}));
}

// With a sorted list that refuses duplicates, the second listing throws EListError on the first
// repeated name and leaves the entries already there.
TEST_F(FileUtilsTest, GeTFilesPassesTheListsRefusal) {
    touch("a.txt");
    touch("b.txt");
    TStringList strict;
    strict.SetSorted(true);
    strict.Duplicates = dupError;
    TvdkFileUtils::GeTFiles(dir(), QStringLiteral("*.txt"), strict);
    EXPECT_THROW(TvdkFileUtils::GeTFiles(dir(), QStringLiteral("*.txt"), strict), EListError);
    EXPECT_EQ(strict.lines(), QStringList({"a.txt", "b.txt"}));
    // A sorted list refuses the replacement that puts the folder in front.
    TStringList sortedList;
    sortedList.SetSorted(true);
    // An exact file name in the mask makes the function replace the added name with the full path,
    // and a sorted list rejects that replacement with EListError.
    EXPECT_THROW(TvdkFileUtils::GeTFiles(dir() + QStringLiteral("/a.txt"), sortedList), EListError);
}

// Archive names carry a five-digit number after "_arch_". With 00000 and 00001 taken, the first
// move goes to 00002 and the next one to 00003.
TEST_F(FileUtilsTest, RenameFileArchivingTakesTheFirstFreeNumber) {
    touch("error.log");
    touch("error.log_arch_00000");
    touch("error.log_arch_00001");
    TvdkFileUtils::renameFileArchiving(path("error.log"));
    EXPECT_FALSE(QFileInfo::exists(path("error.log")));
    EXPECT_TRUE(isFile("error.log_arch_00002"));

    touch("error.log");
    TvdkFileUtils::renameFileArchiving(path("error.log"));
    EXPECT_TRUE(isFile("error.log_arch_00003"));
}

// A symbolic link holds its number even when it dangles. The dangling link at 00000 must not be
// followed into creating "missing", and the file behind 00001 keeps its bytes.
TEST_F(FileUtilsTest, RenameArchivingNeverGoesThroughALink) {
    QTemporaryDir elsewhere;
    const QString missing = elsewhere.filePath(QStringLiteral("missing"));
    const QString existing = elsewhere.filePath(QStringLiteral("existing"));
    writeFile(existing, "theirs");
    writeFile(path("error.log"), "entry\r\n");
    ASSERT_TRUE(QFile::link(missing, path("error.log_arch_00000")));
    ASSERT_TRUE(QFile::link(existing, path("error.log_arch_00001")));
    TvdkFileUtils::renameFileArchiving(path("error.log"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(readFile(existing), "theirs");
    EXPECT_EQ(QFileInfo(path("error.log_arch_00000")).symLinkTarget(), missing);
    EXPECT_EQ(QFileInfo(path("error.log_arch_00001")).symLinkTarget(), existing);
    EXPECT_FALSE(QFileInfo(path("error.log")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("error.log")));
    EXPECT_FALSE(QFileInfo(path("error.log_arch_00002")).isSymLink());
    EXPECT_EQ(readFile(path("error.log_arch_00002")), "entry\r\n");

    // A folder passes links by as well.
    mkdir("logs");
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("gone")), path("logs_arch_00000")));
    // Folder archiving skips the dangling link at 00000 in the same way and moves the folder to
    // 00001.
    TvdkFileUtils::renameArchiving(path("logs"));
    EXPECT_TRUE(QFileInfo(path("logs_arch_00000")).isSymLink());
    EXPECT_TRUE(isDir("logs_arch_00001"));
    EXPECT_FALSE(QFileInfo::exists(path("logs")));
}

// renameFileArchiving ignores folders, missing paths and the empty path, and renameArchiving
// ignores plain files. The two entries counted are the untouched "folder" and "file".
TEST_F(FileUtilsTest, RenameArchivingLeavesWhatItMustNotMove) {
    mkdir("folder");
    TvdkFileUtils::renameFileArchiving(path("folder")); // a folder is no file
    TvdkFileUtils::renameFileArchiving(path("missing"));
    TvdkFileUtils::renameFileArchiving(QString());
    touch("file");
    TvdkFileUtils::renameArchiving(path("file")); // a file is no folder
    EXPECT_TRUE(isDir("folder"));
    EXPECT_TRUE(isFile("file"));
    EXPECT_EQ(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);

    // A folder where the file's archive would go is tried and the move fails quietly.
    mkdir("file_arch_00000");
    // The first free-looking number is taken even when a folder occupies it; the rename fails, no
    // exception escapes, and the file stays.
    TvdkFileUtils::renameFileArchiving(path("file"));
    EXPECT_TRUE(isFile("file"));
    EXPECT_TRUE(isDir("file_arch_00000"));
    // And a file in the place of a folder archive the same.
    touch("folder_arch_00000");
    TvdkFileUtils::renameArchiving(path("folder"));
    EXPECT_TRUE(isDir("folder"));
}

// Here 00000 is a folder and so taken, while the file at 00001 is chosen as a target and the move
// fails. Once that file is removed, the whole tree moves to 00001.
TEST_F(FileUtilsTest, RenameArchivingMovesAFolderWithItsContent) {
    mkdir("logs/inner");
    touch("logs/inner/x.log");
    mkdir("logs_arch_00000");
    touch("logs_arch_00001"); // not taken for a folder: the move onto it is tried and fails
    TvdkFileUtils::renameArchiving(path("logs"));
    EXPECT_TRUE(isDir("logs"));
    QFile::remove(path("logs_arch_00001"));
    TvdkFileUtils::renameArchiving(path("logs"));
    EXPECT_FALSE(QFileInfo::exists(path("logs")));
    EXPECT_TRUE(isFile("logs_arch_00001/inner/x.log"));
}

// Numbers 00000 to 32000 are all taken (32001 names), so the file stays and no 32001 is ever
// tried. The loop creates 32001 empty files, which makes this test slow.
TEST_F(FileUtilsTest, RenameFileArchivingWithEveryNumberTaken) {
    touch("full.log");
    for (int n = 0; n <= 32000; ++n) {
        const QString name = path(QStringLiteral("full.log_arch_%1").arg(n, 5, 10, QLatin1Char('0')));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n;
    }
    TvdkFileUtils::renameFileArchiving(path("full.log"));
    EXPECT_TRUE(isFile("full.log"));
    EXPECT_FALSE(QFileInfo::exists(path("full.log_arch_32001")));
    // One free number, the last one, is found.
    QFile::remove(path("full.log_arch_32000"));
    TvdkFileUtils::renameFileArchiving(path("full.log"));
    EXPECT_FALSE(QFileInfo::exists(path("full.log")));
    EXPECT_TRUE(isFile("full.log_arch_32000"));
}

// getAppDir is the executable's folder with a trailing '/'. Relative names are put under it, while
// an absolute one is kept as given; "C:x.ini" counts as relative.
TEST(AppDirTest, NamesInTheProgramsFolder) {
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString appDir = TvdkFileUtils::getAppDir();
    EXPECT_EQ(appDir, exe.path() + u'/');
    EXPECT_EQ(TvdkFileUtils::expandFileNameInAppDir(QStringLiteral("x.ini")), appDir + "x.ini");
    EXPECT_EQ(TvdkFileUtils::expandFileNameInAppDir(QStringLiteral("sub/x.ini")), appDir + "sub/x.ini");
    EXPECT_EQ(TvdkFileUtils::expandFileNameInAppDir(QStringLiteral("/etc/x.ini")), "/etc/x.ini");
    EXPECT_EQ(TvdkFileUtils::expandFileNameInAppDir(QStringLiteral("C:x.ini")), appDir + "C:x.ini");

    // The expected base name drops only the last extension of the executable's file name.
    QString base = exe.fileName();
    if (base.contains(u'.'))
        base.truncate(base.lastIndexOf(u'.'));
    EXPECT_EQ(TvdkFileUtils::getAppFileNameInAppDir(QString(), QStringLiteral(".properties")),
              appDir + base + ".properties");
    EXPECT_EQ(TvdkFileUtils::getAppFileNameInAppDir(QStringLiteral("old_"), QStringLiteral(".log")),
              appDir + "old_" + base + ".log");
}

// Must equal the system temporary folder plus '/', and must exist.
TEST(TempPathTest, EndsWithTheSeparator) {
    const QString temp = TvdkFileUtils::getTempPath();
    EXPECT_TRUE(temp.endsWith(u'/'));
    EXPECT_EQ(temp, QDir::tempPath() + u'/');
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

namespace {
// The syncs of the helpers, counted from 1; those from failFrom to failTo fail with an I/O error.
struct FailingSyncs {
    int failFrom = 0;
    int failTo = 0;
    int calls = 0;
};
// A global, because the sync hook is a plain function pointer with no room for context.
FailingSyncs g_syncs;

// Counts every call; calls numbered from failFrom to failTo, both included, fail with EIO, and the
// others do a real fsync.
int failingSync(int fd) {
    ++g_syncs.calls;
    if (g_syncs.calls >= g_syncs.failFrom && g_syncs.calls <= g_syncs.failTo) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// A reservation that fails after it took part of the room, as a file system that runs out partway does.
struct FailingAllocation {
    int error;
    bool grows; // the file was lengthened by half the room asked for
};
FailingAllocation g_allocation;

// Returns an error number rather than -1 with errno. With grows set, the file is first cut to
// offset + length/2, leaving the partial growth a full disk would.
int failingAllocate(int fd, qint64 offset, qint64 length) {
    if (g_allocation.grows && ::ftruncate(fd, offset + length / 2) != 0)
        return errno;
    return g_allocation.error;
}

class OverwriteTest : public FileUtilsTest {
protected:
    // Clears both hooks after every test, so a failed test does not leave its fakes installed for
    // the next one.
    void TearDown() override {
        TvdkFileUtils::setSyncFunction(nullptr);
        TvdkFileUtils::setAllocateFunction(nullptr);
    }
    // overwriteFully on the file; the reason, empty when it succeeded.
    static QString overwrite(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        // The file must already exist. Unbuffered makes each write go straight to the descriptor,
        // so the hooks act on what the helper actually wrote.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            return QStringLiteral("cannot open");
        QString reason;
        return TvdkFileUtils::overwriteFully(file, bytes, reason) ? QString() : reason;
    }
};

// A settings text of four CRLF lines, used as the old content that every failure must leave
// intact.
const QByteArray kOld = "alias=main\r\nconfig=srv\r\nselected_invents=1,2,3\r\nwarning_duration=30\r\n";
} // namespace

// A sync that fails after the new bytes were written: the old ones are put back, cut to their length, and the
// reason says the file may be damaged only when the put-back's own sync failed too.
TEST_F(OverwriteTest, AFailedSyncPutsTheOldContentBack) {
    // Built from the local strerror text so the expectation matches the system's own wording.
    const QString io = QString::fromLocal8Bit(std::strerror(EIO));
    const QString damaged =
        io + QStringLiteral(". The old content could not be put back (%1): the file may be damaged").arg(io);
    const struct Case {
        const char* name;
        QByteArray bytes;
        int failTo; // the syncs from the first to this one fail
        QString reason;
    } cases[] = {
        {"every sync, longer", kOld + QByteArray(250, 'x'), 1000, damaged},
        {"every sync, shorter", "alias=main\r\n", 1000, damaged},
        {"the new content's only, longer", kOld + QByteArray(250, 'x'), 1, io},
        {"the new content's only, shorter", "alias=main\r\n", 1, io},
    };
    const QString name = path("Ordevo.properties");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(name, kOld);
        // Every case starts from call one, failing from the first sync; failTo 1000 fails both
        // syncs, while failTo 1 fails only the first.
        g_syncs = {1, c.failTo, 0};
        TvdkFileUtils::setSyncFunction(failingSync);
        EXPECT_EQ(overwrite(name, c.bytes), c.reason);
        TvdkFileUtils::setSyncFunction(nullptr);
        // Two syncs in every case: one after the new bytes and one after the old bytes are put
        // back.
        EXPECT_EQ(g_syncs.calls, 2) << "one sync for the new content, one for the old";
        EXPECT_EQ(readFile(name), kOld);
    }
    // With the hook cleared, an overwrite with a shorter text succeeds and cuts the file to that
    // length.
    EXPECT_EQ(overwrite(name, "config=srv\r\n"), QString());
    EXPECT_EQ(readFile(name), QByteArray("config=srv\r\n"));
}

// A reservation that fails leaves the file as it was, also where it had taken part of the room.
TEST_F(OverwriteTest, AFailedReservationKeepsTheOldLengthAndBytes) {
    const struct Case {
        const char* name;
        FailingAllocation allocation;
    } cases[] = {
        {"no room, nothing taken", {ENOSPC, false}},
        {"no room, half taken", {ENOSPC, true}},
        {"size limit, half taken", {EFBIG, true}},
    };
    const QString name = path("Ordevo.properties");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(name, kOld);
        g_allocation = c.allocation;
        TvdkFileUtils::setAllocateFunction(failingAllocate);
        // The new content is 6000 bytes longer, so room has to be reserved, and the reason is the
        // strerror text of the injected error.
        EXPECT_EQ(overwrite(name, kOld + QByteArray(6000, 'x')),
                  QString::fromLocal8Bit(std::strerror(c.allocation.error)));
        TvdkFileUtils::setAllocateFunction(nullptr);
        EXPECT_EQ(readFile(name), kOld) << "the file holds " << readFile(name).size() << " bytes";
    }
}

// The room for the new content is taken before an old byte is overwritten: even a process that the size limit
// ends (SIGXFSZ at its default) leaves the old content whole.
TEST_F(OverwriteTest, ASizeLimitIsMetBeforeAnOldByteIsOverwritten) {
    // Dereferences the match directly; SmallDisk::ways must contain a way of kind FileSizeLimit.
    const SmallDisk::Way& limit =
        *std::find_if(std::begin(SmallDisk::ways), std::end(SmallDisk::ways),
                      [](const SmallDisk::Way& w) { return w.kind == SmallDisk::Kind::FileSizeLimit; });
    const QString name = path("Ordevo.properties");
    writeFile(name, kOld);
    // fill uses up the allowed size first, and the lambda hands back either its own failure text
    // or the overwrite's reason as UTF-8.
    const SmallDisk::Outcome outcome = SmallDisk::run(limit, dir(), [&] {
        if (!SmallDisk::fill(limit, dir()))
            return QByteArray("not filled");
        return overwrite(name, kOld + QByteArray(6000, 'x')).toUtf8();
    });
    // Where allocating past the limit does not raise SIGXFSZ as a write does, the child tells the error.
    if (outcome.answered) {
        EXPECT_EQ(QString::fromUtf8(outcome.result), limit.fullReason());
    }
    // Checked whether or not the child answered, since the old bytes must be whole either way.
    EXPECT_EQ(readFile(name), kOld) << "the file holds " << readFile(name).size() << " bytes";
}
