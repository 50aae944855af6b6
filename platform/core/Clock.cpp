#include "Clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace {
std::optional<TDateTime>& nowOverride() {
    static std::optional<TDateTime> value;
    return value;
}

// Bumped when the clock is set: every thread's offset is looked up again.
std::atomic<unsigned> clockGeneration{0};

constexpr qint64 RecheckMsecs = 1000;
constexpr qint64 MsecsPerDayInt = 86400000;
constexpr qint64 EpochDays = 25569; // 30 December 1899 to 1 January 1970

// The system zone's offset over a span of instants: reading the zone costs microseconds, a clock read
// must not.
struct ZoneOffset {
    bool filled = false;
    bool usable = false; // false: the zone could not be read alike by both ways, so local time is asked
    qint64 fromMsecs = 0;
    qint64 untilMsecs = 0; // the next transition, or the next look at the zone
    qint64 offsetMsecs = 0;
    unsigned generation = 0;
    bool hasTz = false;
    std::string tz;

    bool holds(qint64 utc, const char* currentTz) const {
        if (!filled || utc < fromMsecs || utc >= untilMsecs ||
            generation != clockGeneration.load(std::memory_order_relaxed))
            return false;
        if (currentTz == nullptr)
            return !hasTz;
        return hasTz && std::strcmp(currentTz, tz.c_str()) == 0;
    }

    void fill(qint64 utc, const char* currentTz) {
        filled = true;
        generation = clockGeneration.load(std::memory_order_relaxed);
        hasTz = currentTz != nullptr;
        tz = hasTz ? currentTz : "";
        fromMsecs = utc;
        untilMsecs = utc + RecheckMsecs;
        // The offset the local time functions give, kept only when the zone's own data agrees with it
        // and tells the next transition.
        offsetMsecs = qint64(QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime).offsetFromUtc()) * 1000;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC);
        usable = zone.isValid() && qint64(zone.offsetFromUtc(instant)) * 1000 == offsetMsecs;
        if (!usable)
            return;
        const QTimeZone::OffsetData next = zone.nextTransition(instant);
        if (next.atUtc.isValid())
            untilMsecs = std::min(untilMsecs, next.atUtc.toMSecsSinceEpoch());
    }
};

thread_local ZoneOffset zoneOffset;

TDateTime fromLocalMsecs(qint64 local) {
    qint64 days = local / MsecsPerDayInt;
    qint64 rest = local % MsecsPerDayInt;
    if (rest < 0) {
        rest += MsecsPerDayInt;
        --days;
    }
    // As dateTimeFromQDateTime builds it, so that both give the same number.
    const TDateTime date = double(days + EpochDays);
    const TDateTime time = double(rest) / MSecsPerDay;
    return date < 0 ? date - time : date + time;
}

qint64 realTimeMsecs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

TDateTime localDateTimeAt(qint64 utcMsecs) {
    const char* tz = std::getenv("TZ");
    if (!zoneOffset.holds(utcMsecs, tz))
        zoneOffset.fill(utcMsecs, tz);
    if (!zoneOffset.usable)
        return dateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(utcMsecs, Qt::LocalTime));
    return fromLocalMsecs(utcMsecs + zoneOffset.offsetMsecs);
}

TDateTime Now() {
    if (nowOverride())
        return *nowOverride();
    return localDateTimeAt(realTimeMsecs());
}

TDateTime Date() {
    return std::floor(Now());
}

void setNowOverride(std::optional<TDateTime> value) {
    nowOverride() = value;
    clockGeneration.fetch_add(1, std::memory_order_relaxed);
}
