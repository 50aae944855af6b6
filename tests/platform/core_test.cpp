// labels: util
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Interfaces.h"
#include "Strings.h"
#include "Types.h"
#include "Variant.h"

#include <gtest/gtest.h>

// Output is braced upper-case hex in both cases, so lower-case input comes back upper-cased.
TEST(TGUIDTest, RoundTripsTheBracedUpperCaseForm) {
    const char* text = "{66D5A37A-3A9A-4847-B941-67743A91F4E6}";
    EXPECT_EQ(TGUID::fromString(text).toString(), QString::fromLatin1(text));
    EXPECT_EQ(TGUID::fromString("{1eaf8bff-78a6-45b3-bc0b-41535d17904c}").toString(),
              QStringLiteral("{1EAF8BFF-78A6-45B3-BC0B-41535D17904C}"));
}

TEST(TStringListTest, NameValueRules) {
    TStringList l;
    // "\r\n", "\n" and a lone "\r" each end a line and the final break adds none: four lines.
    l.SetText(QStringLiteral("Config=a\r\nnoequals\nconfig=b\ra=b=c\r\n"));
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l.Values(QStringLiteral("CONFIG")), QStringLiteral("a"));
    EXPECT_EQ(l.Values(QStringLiteral("a")), QStringLiteral("b=c"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("noequals")), -1);
    // The first match, index 0, is rewritten with the name as given; index 2 keeps its text.
    l.SetValue(QStringLiteral("config"), QStringLiteral("x"));
    EXPECT_EQ(l[0], QStringLiteral("config=x"));
    EXPECT_EQ(l[2], QStringLiteral("config=b"));
    // An empty value removes the matching line, so "config" then finds the former "config=b".
    l.SetValue(QStringLiteral("CONFIG"), QString());
    EXPECT_EQ(l.Values(QStringLiteral("config")), QStringLiteral("b"));
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOfName(QStringLiteral("Config")), -1);
    EXPECT_EQ(TStringList::splitLines(QStringLiteral("a\r\n\r\nb")), QStringList({"a", "", "b"}));
    // Splitting stops at the NUL character, dropping "c".
    EXPECT_EQ(TStringList::splitLines(QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c")),
              QStringList({"a", "b"}));
}

TEST(StrToIntTest, StrictWholeNumbers) {
    EXPECT_EQ(StrToInt(QStringLiteral("42")), 42);
    EXPECT_EQ(StrToInt(QStringLiteral("-2147483648")), INT32_MIN);
    // Leading blanks are read over, as the platform's conversion does; nothing else is.
    EXPECT_EQ(StrToInt(QStringLiteral(" 7")), 7);
    EXPECT_EQ(StrToInt(QStringLiteral("  -7")), -7);
    qint32 value = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral(" 7"), value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(TryStrToInt(QStringLiteral("7 "), value));
    // One past INT32_MAX overflows; a tab is not read over as a leading blank, and blanks or a
    // sign with no digits fail.
    for (const char* bad : {"", "abc", "1.5", "2147483648", "7 ", "-", "\t7", " ", "- 7"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(bad)), EConvertError) << bad;
}

TEST(TDateTimeTest, ConvertsToAndFromQDateTime) {
    const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    EXPECT_EQ(dateTimeToQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // Days count from 1899-12-30 with the time as fraction, so noon of 1899-12-31 is 1.5.
    EXPECT_DOUBLE_EQ(dateTimeFromQDateTime(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
    // Before the epoch the time of day counts away from zero.
    const QDateTime before(QDate(1899, 12, 29), QTime(6, 0));
    // Day -1 plus a quarter counted away from zero gives -1.25; the round trip returns the same
    // instant.
    EXPECT_DOUBLE_EQ(dateTimeFromQDateTime(before), -1.25);
    EXPECT_EQ(dateTimeToQDateTime(dateTimeFromQDateTime(before)), before);
}

TEST(VariantTest, TextOfValues) {
    // The settings are global: saved here and written back at the end, which failed EXPECTs still
    // reach.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = u',';
    struct Case {
        Variant value;
        const char* expected;
    } cases[] = {
        {Variant(), ""},
        {varNull(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(-12), "-12"},
        {Variant(qint64(9000000000)), "9000000000"},
        {Variant(2.5), "2,5"},
        {Variant(1e15), "1E15"},
        {Variant(0.00001), "1E-5"},
        {Variant(100.0), "100"},
        {Variant(1.0 / 3), "0,333333333333333"},
        {Variant(QStringLiteral("a.b")), "a.b"},
    };
    // Doubles use the "," separator, at most 15 significant digits, no trailing zeros, and
    // exponent form for 1e15 and 1e-5.
    for (const Case& c : cases)
        EXPECT_EQ(varToStr(c.value), QString::fromUtf8(c.expected)) << c.expected;
    FormatSettings() = saved;
}
