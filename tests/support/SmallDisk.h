#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A disk that fills, over a folder, for work in a forked child; whatever is done to make it ends with the
// child. Two ways: a tmpfs of a few kilobytes mounted in a mount namespace of the child's own, where mounting
// is allowed, or, anywhere and without privilege, a limit on the size of the files the child writes.
namespace SmallDisk {

enum class Kind { Tmpfs, FileSizeLimit };

struct Way {
    Kind kind;
    const char* name;
    int fullError; // what a write that finds the disk full is told

    QString fullReason() const;
};

// Every way, for a table of cases.
extern const Way ways[2];

inline void PrintTo(const Way& way, std::ostream* out) {
    *out << way.name;
}
inline std::string nameOf(const ::testing::TestParamInfo<Way>& info) {
    return info.param.name;
}

struct Outcome {
    QString skipped;      // why the disk cannot be made this way here; empty when the work ran
    bool answered = true; // false: the child failed, or did not finish within its time and was killed
    QByteArray result;    // what the work returned
};

// Runs work in a forked child over folder made ready the given way, and hands back what it returned. Past the
// size limit the child gets SIGXFSZ, which ends it unless the work ignores the signal as the program does.
Outcome run(const Way& way, const QString& folder, const std::function<QByteArray()>& work);

// Makes the disk full, from now to the end of the work. The tmpfs is filled until not one byte more fits.
// With the limit no file may grow past the end of the page its end lies in now, as a full tmpfs allows; a new
// file may take up to that much, where a full tmpfs gives it nothing: write more than a page to be sure.
bool fill(const Way& way, const QString& folder);

} // namespace SmallDisk
