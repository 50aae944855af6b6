// labels: util
#include "Clock.h"
#include "Types.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {
// TZ as the test sets it, given back afterwards.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        FHadTz = qEnvironmentVariableIsSet("TZ");
        FTz = qgetenv("TZ");
    }
    void TearDown() override {
        if (FHadTz)
            qputenv("TZ", FTz);
        else
            qunsetenv("TZ");
        tzset();
        setNowOverride(std::nullopt);
    }
    static void useZone(const char* tz) {
        qputenv("TZ", tz);
        tzset();
    }
    // The local time of an instant by Qt's local time, the reference.
    static TDateTime reference(qint64 utc) {
        return dateTimeFromQDateTime(QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime));
    }
    static qint64 utcOf(int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch();
    }

private:
    bool FHadTz = false;
    QByteArray FTz;
};

constexpr qint64 Second = 1000;
constexpr qint64 Hour = 3600 * Second;
} // namespace

// Instants on both sides of each transition, in order and going back, read as Qt's local time reads them.
TEST_F(ClockTest, LocalTimeAcrossTransitions) {
    struct Case {
        const char* tz;
        qint64 transition; // UTC
    } cases[] = {
        {"Europe/Berlin", utcOf(2024, 3, 31, 1, 0)},
        {"Europe/Berlin", utcOf(2024, 10, 27, 1, 0)},
        {"America/New_York", utcOf(2024, 3, 10, 7, 0)},
        {"America/New_York", utcOf(2024, 11, 3, 6, 0)},
        {"Australia/Lord_Howe", utcOf(2024, 4, 6, 15, 0)}, // half an hour back
        {"Asia/Kolkata", utcOf(2024, 3, 31, 1, 0)},        // no transition near
        {"UTC", utcOf(2024, 3, 31, 1, 0)},
    };
    for (const Case& c : cases) {
        useZone(c.tz);
        ASSERT_TRUE(QTimeZone::systemTimeZone().isValid()) << c.tz;
        const qint64 steps[] = {-Hour, -Second, -1, 0, 1, Second, Hour, 3 * Hour, -1, 0, -Hour - 1, 5 * Hour};
        for (qint64 step : steps) {
            const qint64 utc = c.transition + step;
            EXPECT_EQ(localDateTimeAt(utc), reference(utc)) << c.tz << " " << step;
        }
    }
    // Days apart, with no transition between: the offset is looked up again all the same.
    useZone("Europe/Berlin");
    for (qint64 utc = utcOf(2024, 1, 1, 0, 0); utc < utcOf(2025, 1, 1, 0, 0); utc += 24 * Hour + 37 * Second)
        ASSERT_EQ(localDateTimeAt(utc), reference(utc)) << utc;
}

// A new TZ counts from the next read on, in both directions and to and from no TZ at all.
TEST_F(ClockTest, ZoneChangeCountsAtOnce) {
    const qint64 utc = utcOf(2024, 7, 1, 12, 0);
    useZone("Europe/Berlin");
    EXPECT_EQ(localDateTimeAt(utc), EncodeDate(2024, 7, 1) + EncodeTime(14, 0, 0, 0));
    useZone("America/New_York");
    EXPECT_EQ(localDateTimeAt(utc + 1), EncodeDate(2024, 7, 1) + EncodeTime(8, 0, 0, 1));
    useZone("Asia/Kolkata");
    EXPECT_EQ(localDateTimeAt(utc + 2), EncodeDate(2024, 7, 1) + EncodeTime(17, 30, 0, 2));
    qunsetenv("TZ");
    tzset();
    EXPECT_EQ(localDateTimeAt(utc + 3), reference(utc + 3));
    useZone("UTC");
    EXPECT_EQ(localDateTimeAt(utc + 4), EncodeDate(2024, 7, 1) + EncodeTime(12, 0, 0, 4));
    // A zone the system cannot read is left to the local time functions.
    useZone("Nowhere/Atlantis");
    EXPECT_EQ(localDateTimeAt(utc + 5), reference(utc + 5));
}

// The real clock agrees with QDateTime's current local time, after a change of TZ and after the clock was
// set and given back.
TEST_F(ClockTest, NowAgreesWithCurrentDateTime) {
    for (const char* tz : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "UTC"}) {
        useZone(tz);
        for (int round = 0; round < 2; ++round) {
            const TDateTime before = dateTimeFromQDateTime(QDateTime::currentDateTime());
            const TDateTime now = Now();
            const TDateTime after = dateTimeFromQDateTime(QDateTime::currentDateTime());
            EXPECT_LE(before, now) << tz;
            EXPECT_LE(now, after) << tz;
            setNowOverride(EncodeDate(2000, 1, 1));
            EXPECT_EQ(Now(), EncodeDate(2000, 1, 1));
            EXPECT_EQ(Date(), EncodeDate(2000, 1, 1));
            setNowOverride(std::nullopt);
        }
    }
}
