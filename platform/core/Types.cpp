/*
 * Converts between TDateTime day counts and calendar dates and times, and implements the
 * bounds-checked list of 32-bit ids. Days are counted from the epoch through QDate, and decoding
 * rounds to whole milliseconds before it splits the value into fields.
 */
#include "Types.h"

#include "Exceptions.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
}

TDateTime dateTimeFromQDateTime(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // Before the epoch the time of day counts away from zero: -1.25 is 29 December 1899, 06:00.
    const TDateTime date = EncodeDate(d.year(), d.month(), d.day());
    const TDateTime time = t.msecsSinceStartOfDay() / MSecsPerDay;
    return date < 0 ? date - time : date + time;
}

QDateTime dateTimeToQDateTime(TDateTime value) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    // Goes through DecodeDateTime, so the same millisecond rounding applies.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TDateTime EncodeDate(int year, int month, int day) {
    // Example: 1 January 1900 lies two days after the epoch and gives 2.0.
    return double(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / MSecsPerDay;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec) {
    // Round to the millisecond first so that 14:07 stored as a double does not read as 14:06:59.999.
    qint64 totalMs = qint64(std::llround(value * MSecsPerDay));
    // Integer division truncates toward zero, so days keeps the integer part and the remainder's
    // sign is then dropped: -1.25 gives -108000000 ms, day -1 and a rest of 21600000 ms, which is
    // 06:00 on 29 December 1899.
    qint64 days = totalMs / qint64(MSecsPerDay);
    qint64 rest = totalMs % qint64(MSecsPerDay);
    if (rest < 0)
        rest = -rest;
    const QDate date = kEpoch.addDays(days);
    year = date.year();
    month = date.month();
    day = date.day();
    msec = int(rest % 1000);
    rest /= 1000;
    second = int(rest % 60);
    rest /= 60;
    minute = int(rest % 60);
    hour = int(rest / 60);
}

int TList::IndexOf(qint32 value) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == value)
            return int(i);
    return -1;
}

qint32 TList::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)];
}

void TList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FItems.erase(FItems.begin() + index);
}
