// labels: util
#include "PrintQString.h"
#include "Sound.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A short mono 16-bit PCM file of silence.
void writeWav(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 800, rate = 8000;
    const quint32 dataBytes = samples * 2;
    f.write("RIFF");
    s << quint32(36 + dataBytes);
    f.write("WAVEfmt ");
    s << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    f.write("data");
    s << dataBytes;
    f.write(QByteArray(int(dataBytes), '\0'));
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class RecordingPlayer : public ISoundPlayer {
public:
    void playSound(const QString& fileName) override { played << fileName; }
    QStringList played;
};

} // namespace

TEST(Sound, resolvesOnlyPlayableWavFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath("Notification.wav");
    writeWav(wav);
    writeText(dir.filePath("notes.wav"), "this is not a sound");
    writeText(dir.filePath("short.wav"), "RIFF");

    EXPECT_EQ(resolveSoundFile(wav), wav);
    EXPECT_EQ(resolveSoundFile(QString()), QString());
    EXPECT_EQ(resolveSoundFile(dir.filePath("missing.wav")), QString());
    EXPECT_EQ(resolveSoundFile(dir.filePath("notes.wav")), QString());
    EXPECT_EQ(resolveSoundFile(dir.filePath("short.wav")), QString());
    EXPECT_EQ(resolveSoundFile(dir.path()), QString()) << "a folder is not a sound";

    // A bare name is looked up in the working folder.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(resolveSoundFile("Notification.wav"), wav);
    EXPECT_EQ(resolveSoundFile("Warning.wav"), QString());
    QDir::setCurrent(before);
}

TEST(Sound, playerSeamReceivesEveryNameAndCanBeRemoved) {
    RecordingPlayer rec;
    setSoundPlayer(&rec);
    PlaySoundFile("a.wav");
    PlaySoundFile("b.wav");
    setSoundPlayer(nullptr);
    PlaySoundFile("/nonexistent/c.wav"); // the platform's player: the default sound, no recording
    EXPECT_EQ(rec.played, QStringList({"a.wav", "b.wav"}));
}

// Without an audio device (as on a build machine) the platform's player must neither fail nor hang:
// a newer sound stops the one playing, a bad file gives the default sound.
TEST(Sound, platformPlayerCopesWithAnyFileAndNoDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath("Warning.wav");
    writeWav(wav);
    writeText(dir.filePath("broken.wav"), QByteArray("RIFF\x10\0\0\0WAVEjunkjunkjunk", 24));
    setSoundPlayer(nullptr);
    EXPECT_NO_THROW({
        PlaySoundFile(wav);
        PlaySoundFile(wav);
        PlaySoundFile(dir.filePath("broken.wav"));
        PlaySoundFile(dir.filePath("missing.wav"));
        PlaySoundFile(wav);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    });
    // Let the loader finish before the application object goes.
    for (int i = 0; i < 500 && soundLoading(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(soundLoading());
}
