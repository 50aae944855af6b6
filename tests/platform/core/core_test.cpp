// labels: util
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Interfaces.h"
#include "PrintQString.h"
#include "Strings.h"
#include "Types.h"
#include "Variant.h"

#include <gtest/gtest.h>

// Parsing and printing give the braced form with upper-case hex digits whatever case came in, so
// lower-case input comes back upper-cased.
TEST(TGUIDTest, RoundTripsTheBracedUpperCaseForm) {
    const char* text = "{66D5A37A-3A9A-4847-B941-67743A91F4E6}";
    EXPECT_EQ(TGUID::fromString(text).toString(), QString::fromLatin1(text));
    EXPECT_EQ(TGUID::fromString("{1eaf8bff-78a6-45b3-bc0b-41535d17904c}").toString(),
              QStringLiteral("{1EAF8BFF-78A6-45B3-BC0B-41535D17904C}"));
}

TEST(TStringListTest, NameValueRules) {
    TStringList l;
    // A lone "\r", "\n" and "\r\n" each end a line and the final break adds none, so the text
    // gives four lines: "Config=a", "noequals", "config=b", "a=b=c".
    l.SetText(QStringLiteral("Config=a\r\nnoequals\nconfig=b\ra=b=c\r\n"));
    ASSERT_EQ(l.Count(), 4);
    // Names match without case by default and the first match wins, so "CONFIG" finds "Config=a",
    // not "config=b".
    EXPECT_EQ(l.Values(QStringLiteral("CONFIG")), QStringLiteral("a"));
    // Only the first "=" splits a line: the name is "a" and the value keeps the rest, "b=c".
    EXPECT_EQ(l.Values(QStringLiteral("a")), QStringLiteral("b=c"));
    EXPECT_EQ(l.IndexOfName(QStringLiteral("noequals")), -1);
    // SetValue rewrites the first match with the name as given, so "Config=a" becomes "config=x"
    // and index 2 is left alone.
    l.SetValue(QStringLiteral("config"), QStringLiteral("x"));
    EXPECT_EQ(l[0], QStringLiteral("config=x"));
    EXPECT_EQ(l[2], QStringLiteral("config=b"));
    // An empty value removes the matching line, so the next lookup reaches the former "config=b"
    // and gives "b".
    l.SetValue(QStringLiteral("CONFIG"), QString());
    EXPECT_EQ(l.Values(QStringLiteral("config")), QStringLiteral("b"));
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOfName(QStringLiteral("Config")), -1);
    // splitLines keeps the empty line between two breaks and takes "\r\n" as one break.
    EXPECT_EQ(TStringList::splitLines(QStringLiteral("a\r\n\r\nb")), QStringList({"a", "", "b"}));
    // Text ends at a NUL character: what follows it, here "c", is dropped.
    EXPECT_EQ(TStringList::splitLines(QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c")),
              QStringList({"a", "b"}));
}

TEST(TStringListTest, NameLookup) {
    TStringList l;
    // Index 0 has no "=", index 3 has an empty name, and indexes 5 and 6 differ only in case.
    l.SetText(QStringLiteral("config\nconf=1\nConfiguration=2\n=empty\nÄrger=3\nCONFIG=4\nconfig=5\na=b=c\n"
                             "\U00010400x=6\nkelvin=7\n"));
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"config", 5},
        {"Config", 5},
        {"conf", 1},
        {"CONFIGURATION", 2},
        {"configuratio", -1},
        {"ärger", 4},
        {"ÄRGER", 4},
        {"", 3},
        {"a", 7},
        {"a=b", -1},
        {"missing", -1},
        {"confi", -1},
        {"config=", -1},
        {"\U00010428X", 8},
        {"\u212Aelvin", 9},
    };
    // Without case, "config" passes over index 0 and stops at "CONFIG=4" before "config=5";
    // folding is expected to reach letters outside ASCII, also those stored as surrogate pairs.
    for (const Case& c : cases)
        EXPECT_EQ(l.IndexOfName(QString::fromUtf8(c.name)), c.index) << c.name;
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOfName(QStringLiteral("config")), 6);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("CONFIG")), 5);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("ärger")), -1);
    EXPECT_EQ(l.IndexOfName(QStringLiteral("\U00010428x")), -1);
    // A line without "=" is never found, not even by its whole text.
    TStringList bare;
    bare.Add(QStringLiteral("config"));
    bare.Add(QString());
    EXPECT_EQ(bare.IndexOfName(QStringLiteral("config")), -1);
    EXPECT_EQ(bare.IndexOfName(QString()), -1);
}

// Every pair of a line and a name agrees with comparing the line's name, cut out, as a whole; a name
// with "=" is never found.
TEST(TStringListTest, NameLookupAgreesWithWholeNames) {
    // The first text is empty; <hi> and <lo> stand for a lone high and low surrogate.
    QStringList texts =
        QString::fromUtf8(
            "|=|k|K|k=|K=|ke|key|KEY|kEy=|key==|key=v|keys=v|ke=y|\u212Aey=1|\u017F=1|s=1|S|\u00E4=1|\u00C4|"
            "\U00010400=1|\U00010428|\U00010400\U00010401=|\U00010428\U00010429|\U00010400a=|\U00010428A|<hi>"
            "=|<hi>|<lo>=|a<hi>=|a<hi>|\u0130=|i|I|\u03A3=|\u03C3|\u03C2")
            .split(u'|');
    for (QString& text : texts)
        text.replace(QStringLiteral("<hi>"), QChar(0xD801)).replace(QStringLiteral("<lo>"), QChar(0xDC00));
    // Each text is the list's only line, so a match must give index 0; the expected answer
    // compares the text before its first "=" with the whole name in the same case mode.
    for (const bool caseSensitive : {false, true}) {
        TStringList l;
        l.CaseSensitive = caseSensitive;
        for (const QString& text : texts) {
            l.Clear();
            l.Add(text);
            const qsizetype eq = text.indexOf(u'=');
            for (const QString& name : texts) {
                const bool expected =
                    eq >= 0 &&
                    text.left(eq).compare(name, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
                EXPECT_EQ(l.IndexOfName(name), expected ? 0 : -1)
                    << "line " << text.toStdString() << " name " << name.toStdString() << " case "
                    << caseSensitive;
            }
        }
    }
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
    // INT32_MIN parses but one past INT32_MAX overflows; a tab is not a leading blank, and blanks
    // or a sign without digits fail.
    for (const char* bad : {"", "abc", "1.5", "2147483648", "7 ", "-", "\t7", " ", "- 7"})
        EXPECT_THROW(StrToInt(QString::fromLatin1(bad)), EConvertError) << bad;
}

TEST(TDateTimeTest, ConvertsToAndFromQDateTime) {
    const TDateTime v = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    EXPECT_EQ(dateTimeToQDateTime(v), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // A TDateTime counts days from 1899-12-30 with the time as the fraction: one day and half a
    // day give 1.5.
    EXPECT_DOUBLE_EQ(dateTimeFromQDateTime(QDateTime(QDate(1899, 12, 31), QTime(12, 0))), 1.5);
    // Before the epoch the time of day counts away from zero.
    const QDateTime before(QDate(1899, 12, 29), QTime(6, 0));
    // 1899-12-29 is day -1, and six hours add a quarter away from zero, giving -1.25 rather than
    // -0.75; converting back gives the same instant.
    EXPECT_DOUBLE_EQ(dateTimeFromQDateTime(before), -1.25);
    EXPECT_EQ(dateTimeToQDateTime(dateTimeFromQDateTime(before)), before);
}

TEST(VariantTest, TextOfValues) {
    // The format settings are global, so they are saved here and written back after the cases.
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
    // With "," as separator, doubles show up to 15 significant digits without trailing zeros and
    // switch to exponent form for 1e15 and 1e-5.
    for (const Case& c : cases)
        EXPECT_EQ(varToStr(c.value), QString::fromUtf8(c.expected)) << c.expected;
    FormatSettings() = saved;
}
