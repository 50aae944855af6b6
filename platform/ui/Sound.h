#pragma once

#include <QString>

// Playing a WAV file by name, asynchronously: a newer sound stops the one still playing; a file that cannot
// be played gives the default sound. A relative name is looked up in the working folder, then beside the
// program.

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void playSound(const QString& fileName) = 0;
};

// Hands the name to the current player; returns at once.
void PlaySoundFile(const QString& fileName);
// Replaces the player (tests record what is played); null restores the platform's player. Not owned.
void setSoundPlayer(ISoundPlayer* player);

// True while the platform's player is still loading a file (its loader runs in a thread of its own).
bool soundLoading();

// The absolute path of a playable WAV file for the name, or the empty text when there is none.
QString resolveSoundFile(const QString& fileName);
