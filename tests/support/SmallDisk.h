#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file system of a few kilobytes over a folder, seen only by a child process: the child takes a mount
// namespace of its own, so nothing is mounted for anyone else and the mount ends with the child.
namespace SmallDisk {

struct Outcome {
    QString skipped;      // why no such file system can be made here; empty when the work ran
    bool answered = true; // false: the child failed, or did not finish within its time and was killed
    QByteArray result;    // what the work returned
};

// Runs work in a forked child on a fresh tmpfs of `bytes` mounted over folder, and hands back what it
// returned.
Outcome run(const QString& folder, qint64 bytes, const std::function<QByteArray()>& work);

// Fills the file system that holds folder until not one byte more fits.
bool fill(const QString& folder);

} // namespace SmallDisk
