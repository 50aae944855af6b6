// labels: util
#include "dateparsing.h"

#include "Clock.h"
#include "FormatSettings.h"
#include "PrintQString.h"
#include "SavedRegionalSettings.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;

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

// The regional settings read from each locale as at start, then the date and time texts written with them.
TEST_F(DateParsingTest, RegionalFormatsOfLocales) {
    const TDateTime afternoon = at(2024, 3, 5, 14, 7, 9);
    const TDateTime night = at(2024, 3, 5, 0, 30, 5);
    // The C locale's short date names the month, in the language the program runs in.
    const QString cDate =
        QStringLiteral("5 %1 2024").arg(QLocale::system().monthName(3, QLocale::ShortFormat));
    struct Case {
        const char* locale;
        QString afternoon; // "c"
        QString night;     // "c"
        QString shortTime; // "t" of the afternoon
        char16_t date, time;
    } cases[] = {
        {"C", cDate + u" 14:07:09"_s, cDate + u" 00:30:05"_s, u"14:07:09"_s, u'/', u':'},
        {"en_US", u"3/5/24 2:07:09 PM"_s, u"3/5/24 12:30:05 AM"_s, u"2:07 PM"_s, u'/', u':'},
        {"en_GB", u"05/03/2024 14:07:09"_s, u"05/03/2024 00:30:05"_s, u"14:07"_s, u'/', u':'},
        {"de_DE", u"05.03.24 14:07:09"_s, u"05.03.24 00:30:05"_s, u"14:07"_s, u'.', u':'},
        {"ru_RU", u"05.03.2024 14:07:09"_s, u"05.03.2024 00:30:05"_s, u"14:07"_s, u'.', u':'},
        {"fr_CA", u"2024-03-05 14 h 07 min 09 s"_s, u"2024-03-05 00 h 30 min 05 s"_s, u"14 h 07"_s, u'-',
         u':'},
        {"ko_KR", u"24. 3. 5. 오후 2시 7분 9초"_s, u"24. 3. 5. 오전 12시 30분 5초"_s, u"오후 2:07"_s, u'.',
         u':'},
        {"ar_EG", u"5\u200f/3\u200f/2024 2:07:09 م"_s, u"5\u200f/3\u200f/2024 12:30:05 ص"_s, u"2:07 م"_s,
         u'/', u':'},
        // The time zone goes with its brackets; the first punctuation between fields is the separator, the
        // rest text.
        {"es_ES", u"5/3/24 14:07:09"_s, u"5/3/24 0:30:05"_s, u"14:07"_s, u'/', u':'},
        {"fr_CH", u"05.03.24 14.07:09 h"_s, u"05.03.24 00.30:05 h"_s, u"14:07"_s, u'.', u'.'},
        {"fi_FI", u"5.3.2024 14.07.09"_s, u"5.3.2024 0.30.05"_s, u"14.07"_s, u'.', u'.'},
        {"ja_JP", u"2024/03/05 14時07分09秒"_s, u"2024/03/05 0時30分05秒"_s, u"14:07"_s, u'/', u':'},
        {"zh_CN", u"2024/3/5 14:07:09"_s, u"2024/3/5 00:30:05"_s, u"14:07"_s, u'/', u':'},
        {"bg_BG", u"5.03.24 г. 14:07:09 ч."_s, u"5.03.24 г. 0:30:05 ч."_s, u"14:07 ч."_s, u'.', u':'},
        // Words between the fields of the long time: the separator comes from the short one.
        {"th_TH", u"5/3/24 14 นาฬิกา 07 นาที 09 วินาที"_s, u"5/3/24 0 นาฬิกา 30 นาที 05 วินาที"_s, u"14:07"_s, u'/',
         u':'},
        {"nn_NO", u"05.03.2024 kl. 14:07:09"_s, u"05.03.2024 kl. 00:30:05"_s, u"14:07"_s, u'.', u':'},
    };
    for (const Case& c : cases) {
        FormatSettings() = TFormatSettings::fromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(formatDateTimeText(QStringLiteral("c"), afternoon), c.afternoon) << c.locale;
        EXPECT_EQ(formatDateTimeText(QStringLiteral("c"), night), c.night) << c.locale;
        EXPECT_EQ(formatDateTimeText(QStringLiteral("t"), afternoon), c.shortTime) << c.locale;
        EXPECT_EQ(FormatSettings().DateSeparator, QChar(c.date)) << c.locale;
        EXPECT_EQ(FormatSettings().TimeSeparator, QChar(c.time)) << c.locale;
        // The codes of the card texts keep their meaning in every locale.
        const QString date(c.date), time(c.time);
        EXPECT_EQ(formatDateTimeText(QStringLiteral("dd/MM/yy  HH:MM"), afternoon),
                  u"05"_s + date + u"03"_s + date + u"24  14"_s + time + u"07"_s)
            << c.locale;
    }
}

namespace {
// Native digits, some of them beyond the 16-bit range, as ASCII ones.
QString asciiDigits(const QString& text) {
    QString out;
    for (char32_t c : text.toUcs4()) {
        if (QChar::category(c) == QChar::Number_DecimalDigit)
            c = U'0' + char32_t(QChar::digitValue(c));
        out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

// A time as the locale writes it by one of its formats, with ASCII digits and without the time zone.
QString writtenTime(const QLocale& locale, QTime time, QLocale::FormatType type) {
    QString text = locale.toString(time, type);
    const QString zone = locale.toString(time, u"t"_s);
    if (!zone.isEmpty())
        text.remove(zone);
    const auto decoration = [](QChar c) { return c.isSpace() || u"()[],"_s.contains(c); };
    while (!text.isEmpty() && decoration(text.back()))
        text.chop(1);
    while (!text.isEmpty() && decoration(text.front()))
        text.remove(0, 1);
    return asciiDigits(text);
}

// The first text between two numbers that is one punctuation or symbol character (blanks and format
// characters aside), in the first of the texts that has one.
std::optional<QChar> writtenSeparator(const QStringList& texts) {
    static const QRegularExpression between(u"(?<=\\d)\\D+(?=\\d)"_s);
    for (const QString& text : texts) {
        for (const QRegularExpressionMatch& m : between.globalMatch(asciiDigits(text))) {
            QString rest = m.captured();
            rest.removeIf([](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; });
            if (rest.size() == 1 && (rest[0].isPunct() || rest[0].isSymbol()))
                return rest[0];
        }
    }
    return std::nullopt;
}
} // namespace

// Every locale Qt knows: its separators are punctuation or symbols, the same as it writes between its
// numbers ("/" and ":" when it writes none), and its times read as it writes them.
TEST_F(DateParsingTest, RegionalSeparatorsOfEveryLocale) {
    const QTime time(13, 47, 58);
    const TDateTime value = at(2031, 11, 28, 13, 47, 58);
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        const std::string name = locale.name().toStdString();
        FormatSettings() = TFormatSettings::fromLocale(locale);
        const TFormatSettings& fs = FormatSettings();
        for (const QChar separator : {fs.DateSeparator, fs.TimeSeparator})
            EXPECT_TRUE(separator.isPunct() || separator.isSymbol())
                << name << " U+" << std::hex << int(separator.unicode());
        const QString longTime = writtenTime(locale, time, QLocale::LongFormat);
        const QString shortTime = writtenTime(locale, time, QLocale::ShortFormat);
        EXPECT_EQ(fs.TimeSeparator, writtenSeparator({longTime, shortTime}).value_or(u':')) << name;
        EXPECT_EQ(
            fs.DateSeparator,
            writtenSeparator({locale.toString(QDate(2031, 11, 28), QLocale::ShortFormat)}).value_or(u'/'))
            << name;
        // Qt writes the am/pm text of some locales in capitals ("P. M."), the program as the locale has it.
        const auto folded = [](const QString& text) { return text.toCaseFolded().toStdString(); };
        EXPECT_EQ(folded(formatDateTimeText(u"tt"_s, value)), folded(longTime)) << name;
        EXPECT_EQ(folded(formatDateTimeText(u"t"_s, value)), folded(shortTime)) << name;
    }
}
