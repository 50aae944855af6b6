// labels: util
// How the settings file is written: owner-only from the start, replaced whole, written in place only when
// its folder allows nothing else. No database is needed.
#include "ChildProcess.h"
#include "OrdevoProgram.h"
#include "PrintQString.h"
#include "SettingsStoreTest.h"
#include "SmallDisk.h"
#include "cfgDM.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The files that arrived under the watched name: their mode and size at that moment.
struct Arrival {
    mode_t mode;
    off_t size;
};
struct ArrivalWatch {
    QByteArray target;
    std::vector<Arrival> arrivals;
};
ArrivalWatch g_watch;

// Runs the real call and notes the file when it arrived under the watched name.
template <typename Call> int watched(const char* from, const char* to, Call call) {
    struct stat st = {};
    const bool watching = !g_watch.target.isEmpty() && g_watch.target == to && ::stat(from, &st) == 0;
    const int result = call();
    if (watching && result == 0)
        g_watch.arrivals.push_back({mode_t(st.st_mode & 07777), st.st_size});
    return result;
}
} // namespace

// Qt puts a finished file under its name by rename() or, for a file made without a name, by linkat().
extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return watched(from, to, [&] { return real(from, to); });
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const auto real = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
    if (fromDir != AT_FDCWD || toDir != AT_FDCWD)
        return real(fromDir, from, toDir, to, flags);
    return watched(from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

namespace {

class CfgFileTest : public SettingsStoreTest {
protected:
    void TearDown() override {
        g_watch = ArrivalWatch();
        SettingsStoreTest::TearDown();
    }

    ino_t inode() const {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // The message of what setCfgValue raised; empty when nothing was.
    static QString setAndCatch(const QString& key, const QString& value) {
        try {
            TcfgDMF::setCfgValue(key, value);
            return QString();
        } catch (const Exception& e) {
            return e.message();
        }
    }
    // Takes from this process (a child) the right to create anything in the folder but leaves it the file: as
    // root it hands both to the unprivileged user "nobody" (65534) and becomes that user. False where the
    // folder stays writable. The parent gives the folder its mode back.
    bool loseTheFolder() const {
        using ChildProcess::kNobody;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray file = QFile::encodeName(path);
        const bool root = ::geteuid() == 0;
        if (root && (::chown(folder.constData(), kNobody, kNobody) != 0 ||
                     ::chown(file.constData(), kNobody, kNobody) != 0))
            return false;
        if (::chmod(folder.constData(), 0555) != 0 || (root && !ChildProcess::becomeNobody()))
            return false;
        return ::access(folder.constData(), W_OK) != 0;
    }
    void regainTheFolder() const { ::chmod(QFile::encodeName(dir.path()).constData(), 0700); }
};

// A save on a disk that fills, made each way: a tmpfs where mounting is allowed, a limit on file sizes
// always.
class CfgFullDiskTest : public CfgFileTest, public ::testing::WithParamInterface<SmallDisk::Way> {
protected:
    // `prepare` runs on an empty folder, then the disk fills and `save` runs. Its outcome: the error raised
    // and the folder's files with their bytes, the filler left out.
    struct FullDiskSave {
        QString skipped;
        QString error;
        QMap<QString, QByteArray> files;
    };
    FullDiskSave saveOnFullDisk(const std::function<void()>& prepare, const std::function<QString()>& save) {
        for (const QString& name : entries())
            QFile::remove(dir.filePath(name));
        const SmallDisk::Outcome outcome = SmallDisk::run(GetParam(), dir.path(), [&] {
            TOrdevoProgram::ignoreFileSizeSignal(); // as the program does first
            QByteArray result;
            QDataStream out(&result, QIODevice::WriteOnly);
            prepare();
            if (!SmallDisk::fill(GetParam(), dir.path()))
                return result;
            QString error = save();
            QMap<QString, QByteArray> files;
            for (const QString& name : entries())
                if (name != QLatin1String("filler")) {
                    QFile f(dir.filePath(name));
                    files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
                }
            out << error << files;
            return result;
        });
        regainTheFolder();
        FullDiskSave result{outcome.skipped, {}, {}};
        if (!outcome.skipped.isEmpty() || !outcome.answered) {
            if (result.skipped.isEmpty())
                ADD_FAILURE() << "the saving process did not answer";
            return result;
        }
        QDataStream in(outcome.result);
        in >> result.error >> result.files;
        if (in.status() != QDataStream::Ok)
            ADD_FAILURE() << "the disk could not be filled";
        return result;
    }
    QString fullDiskError() const {
        return QStringLiteral("Cannot write file \"%1\". %2").arg(path, GetParam().fullReason());
    }
};

TEST_F(CfgFileTest, ANewFileIsOwnerOnlyBeforeItHoldsAnything) {
    const mode_t savedMask = ::umask(022);
    g_watch.target = QFile::encodeName(path);
    TcfgDMF::setCfgValue(QStringLiteral("settings.password"), QStringLiteral("secret"));
    ::umask(savedMask);
    EXPECT_EQ(readFile(), QByteArray("settings.password=secret\r\n"));
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(g_watch.arrivals.size(), 1u) << "the file was not put in place by rename() or linkat()";
    EXPECT_EQ(g_watch.arrivals[0].mode, mode_t(0600));
    EXPECT_EQ(g_watch.arrivals[0].size, off_t(26));
}

TEST_F(CfgFileTest, AnExistingFileIsReplacedWholeAndKeepsItsPermissions) {
    writeFile("alias=main\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const ino_t before = inode();
    TcfgDMF::setCfgValue(QStringLiteral("config"), QStringLiteral("srv"));
    EXPECT_EQ(readFile(), QByteArray("alias=main\r\nconfig=srv\r\n"));
    EXPECT_NE(inode(), before); // a new file took the old one's place
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                  QFileDevice::ReadOther);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Ordevo.properties")});
}

// The saves run in a child process to which the folder is read-only but the file is writable: one makes the
// file longer, one shorter.
TEST_F(CfgFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    writeFile("alias=main\r\n");
    const ino_t before = inode();
    const ChildProcess::Outcome child = ChildProcess::run([&]() -> QByteArray {
        if (!loseTheFolder())
            return "skip";
        const QString grown = setAndCatch(QStringLiteral("config"), QStringLiteral("srv"));
        const QByteArray longer = readFile();
        const QString shrunk = setAndCatch(QStringLiteral("alias"), QString());
        return grown.isEmpty() && shrunk.isEmpty() ? longer : "raised: " + (grown + shrunk).toUtf8();
    });
    regainTheFolder();
    if (child.result == "skip")
        GTEST_SKIP() << "no user here to whom the folder is read-only";
    ASSERT_TRUE(child.answered) << "the saving process did not end";
    EXPECT_EQ(child.result, QByteArray("alias=main\r\nconfig=srv\r\n"));
    EXPECT_EQ(readFile(), QByteArray("config=srv\r\n"));
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("Ordevo.properties")});
}

// Two pages: more than a full disk lets any file take.
const QString kLongValue(6000, u'7');

TEST_P(CfgFullDiskTest, ASaveRaisesAndLeavesThePreviousFileAsItWas) {
    const QByteArray previous = "alias=main\r\nconfig=srv\r\n";
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "an existing file" : "no file yet");
        const FullDiskSave s = saveOnFullDisk(
            [&] {
                if (existing)
                    writeFile(previous);
            },
            [] { return setAndCatch(QStringLiteral("selected_invents"), kLongValue); });
        if (!s.skipped.isEmpty())
            GTEST_SKIP() << s.skipped.toStdString();
        EXPECT_EQ(s.error, fullDiskError()) << s.error.toStdString();
        QMap<QString, QByteArray> expected;
        if (existing)
            expected[QStringLiteral("Ordevo.properties")] = previous;
        EXPECT_EQ(s.files, expected);
    }
}

// Written in place, the new bytes outgrow the room the file had: the old ones are put back.
TEST_P(CfgFullDiskTest, AFailedWriteInPlaceLeavesTheFileAsItWas) {
    const QByteArray previous = "alias=main\r\nsettings.password=secret\r\ncolumn.width=200\r\n";
    const FullDiskSave s = saveOnFullDisk([&] { writeFile(previous); },
                                          [&] {
                                              if (!loseTheFolder())
                                                  return QStringLiteral("skip");
                                              return setAndCatch(QStringLiteral("alias"), kLongValue);
                                          });
    if (!s.skipped.isEmpty())
        GTEST_SKIP() << s.skipped.toStdString();
    if (s.error == QLatin1String("skip"))
        GTEST_SKIP() << "no user here to whom the folder is read-only";
    EXPECT_EQ(s.error, fullDiskError()) << s.error.toStdString();
    const QString name = QStringLiteral("Ordevo.properties");
    EXPECT_EQ(s.files, (QMap<QString, QByteArray>{{name, previous}}))
        << "the file holds " << s.files.value(name).size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Ways, CfgFullDiskTest, ::testing::ValuesIn(SmallDisk::ways), SmallDisk::nameOf);

} // namespace
