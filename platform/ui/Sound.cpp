/*
 * Turns a sound name into a readable WAV file and plays it, either through the player set with
 * setSoundPlayer or through a platform player created on first use. The platform player shares one
 * QSoundEffect for the whole run. It falls back to the application beep when no file resolves,
 * when there is no application object, or when the effect reports an error. The effect is made
 * lazily and held in a QPointer, so the pointer reads null once the application object has
 * destroyed it.
 */
#include "Sound.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Checks the header: the file must have at least 12 bytes, with "RIFF" first and "WAVE" at bytes 8
// to 11.
bool looksLikeWav(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// Beeps only under a widget application; a core application or none gives silence.
void defaultSound() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

// One effect for the whole run: stop what plays, set the new source, play. Without an audio device the
// effect plays silently; it neither blocks nor fails.
class TQtSoundPlayer : public ISoundPlayer {
public:
    void playSound(const QString& fileName) override {
        const QString path = resolveSoundFile(fileName);
        if (path.isEmpty() || !QCoreApplication::instance()) {
            stop();
            defaultSound();
            return;
        }
        QSoundEffect* e = effect();
        e->stop();
        const QUrl url = QUrl::fromLocalFile(path);
        // A URL that has already failed stays in Error, so it goes straight to the default sound
        // instead of being played again.
        if (e->source() == url && e->status() == QSoundEffect::Error) {
            defaultSound();
            return;
        }
        e->setSource(url);
        e->play();
    }

    bool loading() const { return FEffect && FEffect->status() == QSoundEffect::Loading; }

private:
    void stop() {
        if (FEffect)
            FEffect->stop();
    }

    QSoundEffect* effect() {
        if (!FEffect) {
            // Owned by the application object, so it goes before the application does.
            FEffect = new QSoundEffect(QCoreApplication::instance());
            QSoundEffect* e = FEffect;
            // Loading finishes later, so a file that fails to load reports Error through this
            // signal, and the default sound plays then.
            QObject::connect(e, &QSoundEffect::statusChanged, e, [e] {
                if (e->status() == QSoundEffect::Error)
                    defaultSound();
            });
        }
        return FEffect;
    }

    QPointer<QSoundEffect> FEffect;
};

TQtSoundPlayer& platformPlayer() {
    static TQtSoundPlayer player;
    return player;
}

ISoundPlayer* g_player = nullptr;

} // namespace

QString resolveSoundFile(const QString& fileName) {
    if (fileName.isEmpty())
        return QString();
    QStringList candidates;
    // The working folder is tried first and the program's folder second; the first candidate that
    // passes wins.
    if (QDir::isAbsolutePath(fileName)) {
        candidates << fileName;
    } else {
        candidates << QDir::current().absoluteFilePath(fileName);
        if (QCoreApplication::instance())
            candidates << QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(fileName);
    }
    for (const QString& c : candidates) {
        const QFileInfo info(c);
        if (info.isFile() && info.isReadable() && looksLikeWav(c))
            return info.absoluteFilePath();
    }
    return QString();
}

void setSoundPlayer(ISoundPlayer* player) {
    // Null makes PlaySoundFile use the platform player again.
    g_player = player;
}

bool soundLoading() {
    return platformPlayer().loading();
}

void PlaySoundFile(const QString& fileName) {
    (g_player ? *g_player : static_cast<ISoundPlayer&>(platformPlayer())).playSound(fileName);
}
