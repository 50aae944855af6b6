// labels: util
#include "dateparsing.h"

#include "Clock.h"
#include "FormatSettings.h"
#include "SavedRegionalSettings.h"

#include <gtest/gtest.h>

namespace {
// Regional settings of the test, restored afterwards.
class DateParsingTest : public ::testing::Test {
protected:
    void SetUp() override {
        FormatSettings().DateSeparator = u'/';
        FormatSettings().TimeSeparator = u':';
        FormatSettings().DecimalSeparator = u'.';
    }
    SavedRegionalSettings FSaved;
};

TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}
} // namespace

TEST_F(DateParsingTest, RelativeFormats) {
    const TDateTime v = at(2024, 3, 5, 14, 7);
    struct Case {
        TDateTime today;
        const char* expected;
    } cases[] = {
        {at(2024, 3, 5), "14:07"},           {at(2024, 3, 5, 23, 59, 59), "14:07"},
        {at(2024, 3, 6), "05/03  14:07"},    {at(2024, 3, 1), "05/03  14:07"}, // a value after today
        {at(2025, 1, 2), "05/03/24  14:07"}, {at(2023, 12, 31), "05/03/24  14:07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatRelativeDateTime(v, c.today), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(formatRelativeDateTime(0, at(2024, 3, 5)), QString());
    EXPECT_EQ(formatRelativeDateTime(0, 0), QString());
    // The last minute of yesterday is not today's.
    EXPECT_EQ(formatRelativeDateTime(at(2024, 3, 4, 23, 59), at(2024, 3, 5)), QStringLiteral("04/03  23:59"));
    // Midnight at the start of the epoch is still a date when it is not exactly 0.
    EXPECT_EQ(formatRelativeDateTime(EncodeTime(0, 1, 0, 0), 0), QStringLiteral("00:01"));
}

TEST_F(DateParsingTest, RegionalSeparatorsAreUsed) {
    FormatSettings().DateSeparator = u'.';
    FormatSettings().TimeSeparator = u'-';
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(formatRelativeDateTime(at(2024, 3, 5, 14, 7), at(2024, 3, 6)), QStringLiteral("05.03  14-07"));
    EXPECT_EQ(formatRelativeDateTime(at(2024, 3, 5, 14, 7), at(2025, 3, 6)),
              QStringLiteral("05.03.24  14-07"));
}

TEST_F(DateParsingTest, RelativeToTodayUsesTheClock) {
    setNowOverride(at(2024, 3, 5, 18, 30));
    EXPECT_EQ(formatRelativeToToday(at(2024, 3, 5, 9, 5)), QStringLiteral("09:05"));
    EXPECT_EQ(formatRelativeToToday(at(2024, 3, 4, 9, 5)), QStringLiteral("04/03  09:05"));
    EXPECT_EQ(formatRelativeToToday(0), QString());
}

TEST_F(DateParsingTest, FormatCodes) {
    const TDateTime v = at(2024, 3, 5, 14, 7, 9, 45);
    struct Case {
        const char* fmt;
        const char* expected;
    } cases[] = {
        {"hh:nn", "14:07"},
        {"HH:MM", "14:07"},
        {"hh:mm:ss", "14:07:09"},
        {"h 'hours' m", "14 hours 7"}, // quoted text between: the m still follows the hour code
        {"d/m/yy", "5/3/24"},
        {"dd.mm.yyyy", "05.03.2024"},
        {"yyyy-mm-dd\"T\"hh:nn:ss.zzz", "2024-03-05T14:07:09.045"},
        {"mm", "03"},
        {"hh mm", "14 07"},
        {"hh xmm", "14 x03"}, // a letter between: month again
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn A/P", "2:07 P"},
        {"x#", "x#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTimeText(QString::fromLatin1(c.fmt), v), QString::fromLatin1(c.expected))
            << c.fmt;
    EXPECT_EQ(formatDateTimeText(QStringLiteral("hh:nn"), at(2024, 3, 5, 0, 5)), QStringLiteral("00:05"));
    EXPECT_EQ(formatDateTimeText(QStringLiteral("h:nn am/pm"), at(2024, 3, 5, 0, 5)),
              QStringLiteral("12:05 am"));
}

// Only the ASCII letters are codes: "ſ" (whose upper case is "S") and "ı" (upper case "I") stand as they are.
TEST_F(DateParsingTest, NonAsciiLettersAreNoCodes) {
    const TDateTime v = at(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(formatDateTimeText(QString::fromUtf8("ſ"), v), QString::fromUtf8("ſ"));
    EXPECT_EQ(formatDateTimeText(QString::fromUtf8("hh:nn ſſ ıı"), v), QString::fromUtf8("14:07 ſſ ıı"));
    EXPECT_EQ(formatDateTimeText(QString::fromUtf8("hh ſ mm"), v), QString::fromUtf8("14 ſ 07"));
}
