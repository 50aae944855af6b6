// labels: util
#include "vdkStrUtils.h"

#include "Clock.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "PrintQString.h"
#include "RegionalSettingsTest.h"
#include "SampleText.h"

#include <gtest/gtest.h>

// Tests the readers that pull numbers and dates out of free text under the fixture's regional
// settings, which use() switches between date separator, time separator, decimal separator and
// short date format, with setNowOverride fixing the current time. It also covers character-set
// checks, joining and splitting id lists, plain replacement, Cyrillic-to-Latin transliteration and
// the hex text encoding with its round trip.
TEST_F(RegionalSettingsTest, SubNumFloat) {
    struct Case {
        const char* text;
        double expected;
    } dot[] = {{"12.5 kg", 12.5},    {"1..2", 1.2},       {"1.a.2", 1.2}, {" -5", -5}, {"x-5", 5},
               {"1e5", 15},          {"1,234.5", 1234.5}, {"", 0},        {"   ", 0},  {".5", 0.5},
               {"\t-0.25\n", -0.25}, {"7.", 7},           {"-.5", -0.5}};
    // Digits, the decimal separator and a leading minus are kept, and other characters are
    // dropped, so "1e5" reads 15 and "1,234.5" reads 1234.5. A minus after other text is dropped,
    // as "x-5" gives 5. Blank input gives 0.
    for (const Case& c : dot)
        EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumFloat(T(c.text)), c.expected) << c.text;
    // Text with no digit, a lone separator or minus, or a third number part such as "1.2.3" raises
    // EConvertError; "1..2" and "1.a.2" still read as 1.2.
    for (const char* bad : {"abc", "-", "1.2.3", "."})
        EXPECT_THROW(TvdkStrUtils::SubNumFloat(T(bad)), EConvertError) << bad;
    try {
        TvdkStrUtils::SubNumFloat(QStringLiteral("1.2.3"));
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1.2.3' is not a valid floating point value"));
    }

    use(u'.', u':', u',', QStringLiteral("dd.mm.yyyy"));
    // With ',' as decimal separator the dot is dropped like any other character, so "1.5" reads
    // 15.
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumFloat(T("-3,75")), -3.75);
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumFloat(T("1.5")), 15);
    EXPECT_THROW(TvdkStrUtils::SubNumFloat(T("1,2,3")), EConvertError);
}

TEST_F(RegionalSettingsTest, SubNumDate) {
    // Fixing now at 2024-06-15 makes missing years and two-digit years resolve the same on every
    // run.
    setNowOverride(EncodeDate(2024, 6, 15) + EncodeTime(10, 0, 0, 0));
    struct Case {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"05/03/2024", EncodeDate(2024, 3, 5)},
        {"05/03/2024 14:07", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0)},
        {" 5/3/24 14:07:09 ", EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0)},
        {"5/3/80", EncodeDate(1980, 3, 5)}, // two-digit years lie within 50 years of today
        {"5/3", EncodeDate(2024, 3, 5)},
        {"14:07", EncodeTime(14, 7, 0, 0)},
        {"2:07 pm", EncodeTime(14, 7, 0, 0)},
        {"no date", 0},
        {"", 0},
        {"31/02/2024", 0},
        {"05/03/2024 25:00", 0},
        {"05/03/2024 x", 0},
        {"05.03.2024", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumDate(T(c.text)), c.expected) << c.text;

    use(u'.', u':', u',', QStringLiteral("dd.mm.yyyy"));
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumDate(T("05.03.2024 14:07")),
                     EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
    // Once '.' is the date separator, '/' is no longer accepted.
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumDate(T("05/03/2024")), 0);
    use(u'/', u':', u'.', QStringLiteral("m/d/yy"));
    // The part order follows the short date format, so here month comes before day.
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumDate(T("3/5/2024")), EncodeDate(2024, 3, 5));
    use(u'-', u':', u'.', QStringLiteral("yyyy-mm-dd"));
    EXPECT_DOUBLE_EQ(TvdkStrUtils::SubNumDate(T("2024-03-05")), EncodeDate(2024, 3, 5));
}

TEST(SubNumTest, WholeNumbers) {
    struct Case {
        const char* text;
        qint32 expected;
    } cases[] = {{"abc123def", 123},
                 {"-12.5", -12},
                 {"12,5", 125},
                 {"1.2.3", 1},
                 {"-", 0},
                 {"abc", 0},
                 {"", 0},
                 {"12345678901", 0},
                 {" -7", -7},
                 {"x-7", 7},
                 {".5", 0},
                 {"2147483647", 2147483647},
                 {"-2147483648", INT32_MIN},
                 {"2147483648", 0},
                 {"٣4", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::SubNum(QString::fromUtf8(c.text)), c.expected) << c.text;
    // SubNum64 reads what SubNum rejects as too large, and gives 0 past the 64-bit range.
    EXPECT_EQ(TvdkStrUtils::SubNum64(QStringLiteral("12345678901")), 12345678901LL);
    EXPECT_EQ(TvdkStrUtils::SubNum64(QStringLiteral("-12.5")), -12);
    EXPECT_EQ(TvdkStrUtils::SubNum64(QStringLiteral("99999999999999999999")), 0);
    EXPECT_EQ(TvdkStrUtils::SubNum64(QString()), 0);
}

TEST(CharacterSetTest, OnlyNumbersAndContainsOnly) {
    // An empty text counts as only digits; only ASCII 0-9 pass.
    EXPECT_TRUE(TvdkStrUtils::onlyNumbers(QString()));
    EXPECT_TRUE(TvdkStrUtils::onlyNumbers(QStringLiteral("0123")));
    EXPECT_FALSE(TvdkStrUtils::onlyNumbers(QStringLiteral("12a")));
    EXPECT_FALSE(TvdkStrUtils::onlyNumbers(QStringLiteral(" 1")));
    EXPECT_FALSE(TvdkStrUtils::onlyNumbers(QStringLiteral("١٢"))); // Arabic-Indic digits
    EXPECT_FALSE(TvdkStrUtils::onlyNumbers(QStringLiteral("１"))); // full-width digit

    const TSysCharSet hex = makeCharSet("0123456789abcdef");
    EXPECT_TRUE(TvdkStrUtils::ContainsOnly(QStringLiteral("c0ffee"), hex));
    // Set membership is case sensitive.
    EXPECT_FALSE(TvdkStrUtils::ContainsOnly(QStringLiteral("C0FFEE"), hex));
    // A character above U+00FF is never in a set, even when its low byte is.
    TSysCharSet all;
    all.set();
    EXPECT_TRUE(TvdkStrUtils::ContainsOnly(QStringLiteral("ÿé\x01"), all));
    EXPECT_FALSE(TvdkStrUtils::ContainsOnly(QString(QChar(0x0161)), all));
}

TEST(IdListTest, Joining) {
    TStringList ab;
    ab.Add(QStringLiteral("a"));
    ab.Add(QStringLiteral("b"));
    EXPECT_EQ(TvdkStrUtils::commaSeparated(ab, QStringLiteral("; ")), "a; b");
    TStringList trailing;
    trailing.Add(QStringLiteral("a"));
    trailing.Add(QString());
    // Empty items keep their place, so a trailing empty one leaves a trailing separator.
    EXPECT_EQ(TvdkStrUtils::commaSeparated(trailing, QStringLiteral(",")), "a,");
    EXPECT_EQ(TvdkStrUtils::commaSeparated(TStringList(), QStringLiteral(",")), "");
    EXPECT_EQ(TvdkStrUtils::commaSeparated(T("a<CR><LF>b<LF>c"), QStringLiteral("|")), "a|b|c");
    // Text is split at <CR><LF> or <LF>; the leading empty line is dropped, but the inner one
    // stays as an empty item.
    EXPECT_EQ(TvdkStrUtils::commaSeparated(T("<LF>a<LF><LF>b"), QStringLiteral(",")), "a,,b");
    EXPECT_EQ(TvdkStrUtils::commaSeparated(T("a<LF>b"), QString()), "ab");

    TList ids;
    EXPECT_EQ(TvdkStrUtils::getIdsCommaSeparated(ids, QStringLiteral(",")), "");
    ids.Add(1);
    ids.Add(-2);
    ids.Add(30);
    EXPECT_EQ(TvdkStrUtils::getIdsCommaSeparated(ids, QStringLiteral(",")), "1,-2,30");
    EXPECT_EQ(TvdkStrUtils::getIdsCommaSeparated(ids, QStringLiteral(" / ")), "1 / -2 / 30");
}

TEST(IdListTest, Splitting) {
    TList ids;
    ids.Add(9);
    // New ids are appended after the existing 9, and empty items are skipped.
    TvdkStrUtils::parseIdsCommaSeparated(ids, QStringLiteral("1,2,,3"), QStringLiteral(","));
    EXPECT_EQ(ids.items(), (std::vector<qint32>{9, 1, 2, 3}));

    TList partial;
    EXPECT_THROW(TvdkStrUtils::parseIdsCommaSeparated(partial, QStringLiteral("1;x;2"), QStringLiteral(";")),
                 EConvertError);
    // Parsing stops at the first bad item, and the ids read before it stay.
    EXPECT_EQ(partial.items(), (std::vector<qint32>{1}));

    TList lines;
    // Line breaks also separate items, besides the given separator.
    TvdkStrUtils::parseIdsCommaSeparated(lines, T("4<CR><LF>5::6"), QStringLiteral("::"));
    EXPECT_EQ(lines.items(), (std::vector<qint32>{4, 5, 6}));
    TList noSeparator;
    // With no separator the whole text is one item.
    TvdkStrUtils::parseIdsCommaSeparated(noSeparator, QStringLiteral("12"), QString());
    EXPECT_EQ(noSeparator.items(), (std::vector<qint32>{12}));
    TList trailingBlank;
    EXPECT_THROW(
        TvdkStrUtils::parseIdsCommaSeparated(trailingBlank, QStringLiteral("1 ,2"), QStringLiteral(",")),
        EConvertError); // items are not trimmed
    TList leadingBlank;
    TvdkStrUtils::parseIdsCommaSeparated(leadingBlank, QStringLiteral("1, 2"), QStringLiteral(","));
    EXPECT_EQ(leadingBlank.items(),
              (std::vector<qint32>{1, 2})); // the strict conversion reads over leading blanks

    TStringList text;
    text.Add(QStringLiteral("old"));
    // The TStringList form drops the old content and keeps empty items as empty lines.
    TvdkStrUtils::parseIdsCommaSeparated(text, QStringLiteral("1,,2"), QStringLiteral(","));
    EXPECT_EQ(text.lines(), QStringList({"1", "", "2"}));
}

TEST(ReplaceTest, ReplaceWideStr) {
    struct Case {
        const char* s;
        const char* srch;
        const char* repl;
        const char* expected;
    } cases[] = {
        {"aXbXc", "X", "--", "a--b--c"},      {"aaa", "aa", "b", "ba"},           {"abc", "", "x", "abc"},
        {"Щука x ёж", "x", "y", "Щука y ёж"}, {"abab", "ab", "abab", "abababab"}, {"Abc", "a", "z", "Abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::replaceWideStr(QString::fromUtf8(c.s), QString::fromUtf8(c.srch),
                                               QString::fromUtf8(c.repl)),
                  QString::fromUtf8(c.expected))
            << c.s;
}

TEST(TransliterationTest, CyrillicToLatin) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Щука", "6tuka"},
        {"Ёжик", "Ёzhik"},
        {"Цена: 5", "Cena: 5"},
        {"Эхо", "Эho"},
        {"АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ", "ABVGDEZHZIIKLMNOPRSTUFHC466tAЫAЭIUIA"},
        {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "abvgdezhziiklmnoprstufhc466taыaэiuia"},
        {"Ѐ Ѐ ѐ", "Ѐ Ѐ ѐ"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::convertLatinToCyr(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    EXPECT_EQ(TvdkStrUtils::convertLatinToCyrChar(QChar(0x0429)), QStringLiteral("6t"));
    // Characters outside the mapped letters, here U+040F and U+0450, pass through unchanged.
    EXPECT_EQ(TvdkStrUtils::convertLatinToCyrChar(QChar(0x040F)), QString(QChar(0x040F)));
    EXPECT_EQ(TvdkStrUtils::convertLatinToCyrChar(QChar(0x0450)), QString(QChar(0x0450)));
}

TEST(EncodingTest, EncodeAndDecode) {
    EXPECT_EQ(TvdkStrUtils::encodeString(QString()), QString());
    QString latin1;
    for (int c = 0; c <= 0xFF; ++c)
        latin1 += QChar(c);
    const QString encoded = TvdkStrUtils::encodeString(latin1);
    // Every character becomes two lower-case hex digits.
    EXPECT_EQ(encoded.size(), 2 * latin1.size());
    EXPECT_TRUE(TvdkStrUtils::ContainsOnly(encoded, makeCharSet("0123456789abcdef")));
    EXPECT_EQ(TvdkStrUtils::decodeString(encoded), latin1);
    // Upper-case hex digits decode too.
    EXPECT_EQ(TvdkStrUtils::decodeString(encoded.toUpper()), latin1);
    // The same character at different positions encodes under different key letters.
    const QString same = TvdkStrUtils::encodeString(QStringLiteral("aaaaaaa"));
    EXPECT_NE(same.mid(0, 2), same.mid(2, 2));
    EXPECT_EQ(same.mid(0, 2), same.mid(12, 2)); // the key repeats after six characters

    const QString pw = TvdkStrUtils::encodeString(QStringLiteral("masterkey"));
    EXPECT_EQ(TvdkStrUtils::decodeString(pw + u'f'),
              QStringLiteral("masterkey")); // odd last character ignored
    // A pair that is no hexadecimal number counts as 32.
    EXPECT_EQ(TvdkStrUtils::decodeString(QStringLiteral("zz3g 1")),
              TvdkStrUtils::decodeString(QStringLiteral("202020")));
    // Only the low byte of a character above U+00FF is kept.
    EXPECT_EQ(TvdkStrUtils::decodeString(TvdkStrUtils::encodeString(QString(QChar(0x0441)))),
              QString(QChar(0x41)));
}
