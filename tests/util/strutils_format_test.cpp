// labels: util
#include "vdkStrUtils.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "PrintQString.h"
#include "RegionalSettingsTest.h"
#include "SampleText.h"

#include <climits>
#include <gtest/gtest.h>

namespace {
// Tests the text-building helpers of TvdkStrUtils: joining values, filling %n placeholders from
// separator-coded texts, from typed TVarRec values or from variant arrays, the general
// floating-point text, padding and cutting to a width, and normalising and comparing multi-line
// text. The regional tests set FormatSettings().DecimalSeparator before they format, because float
// and currency text follows it. The polymorphic TBon/TBonEditor pair shows that an object pointer
// is written as its dynamic class name plus its address.
class TBon {
public:
    virtual ~TBon() = default;
};
class TBonEditor : public TBon {};
} // namespace

// Null and empty items are dropped with no separator of their own, so {"a", null, "", "b"} gives
// "a,b"; a blank " " is not empty and is kept.
TEST(ConcatenateTest, SkipsNullAndEmptyValues) {
    const QString comma = QStringLiteral(",");
    EXPECT_EQ(TvdkStrUtils::concatenate({"a", varNull(), "", "b"}, comma), "a,b");
    EXPECT_EQ(TvdkStrUtils::concatenate({"", "x"}, comma), "x");
    EXPECT_EQ(TvdkStrUtils::concatenate({"x", ""}, comma), "x");
    EXPECT_EQ(TvdkStrUtils::concatenate({}, comma), "");
    EXPECT_EQ(TvdkStrUtils::concatenate({"-1", "3,4"}, comma), "-1,3,4");
    EXPECT_EQ(TvdkStrUtils::concatenate({"-1", ""}, comma), "-1");
    EXPECT_EQ(TvdkStrUtils::concatenate({" ", "a"}, comma), " ,a");
    EXPECT_EQ(TvdkStrUtils::concatenate({"Grill", "Bar"}, QStringLiteral(", ")), "Grill, Bar");
    EXPECT_EQ(TvdkStrUtils::concatenate({"1", "02:05"}, QString(8, u' ')), "1        02:05");
    // Values that are not texts join by their own text; an empty variant counts as the empty text.
    EXPECT_EQ(TvdkStrUtils::concatenate({QVariant(), 0, 7, true}, comma), "0,7,True");
    // 1e15 already switches to exponent form; 0.5 is compared with FloatToStr so the expectation
    // does not depend on the decimal separator.
    EXPECT_EQ(TvdkStrUtils::concatenate({1e15, 0.5}, QStringLiteral(";")),
              "1E15;" + FloatToStr(0.5)); // the general floating-point text
}

TEST(FreeFormatTest, TextForm) {
    // In args the text after the first <GS> holds the values, split by <FS>. Any text before it is
    // appended after a line break, and with no <GS> at all the whole args string is that trailing
    // note. Missing, zero or out-of-range indexes give empty text, and leading zeros are read
    // over. A % with no digits stays literal. Substituted text is not scanned again, so a value
    // "%1" stays "%1".
    struct Case {
        const char* fmt;
        const char* args;
        const char* expected;
    } cases[] = {
        {"Table %1: %2 guests", "<GS>5<FS>4", "Table 5: 4 guests"},
        {"%2", "<GS>a", ""},
        {"%0", "<GS>a", ""},
        {"%01", "<GS>a", "a"},
        {"100%", "<GS>a", "100%"},
        {"100%!", "<GS>a", "100%!"},
        {"%%", "<GS>a", "%%"},
        {"%%1", "<GS>x", "%x"},
        {"%%!", "<GS>x", "%%!"},
        {"%1%2", "<GS>a<FS>b", "ab"},
        {"7%1 8", "<GS>a", "7a 8"},
        {"%1", "note<GS>x", "x<CR><LF>note"},
        {"%1", "x", "<CR><LF>x"},
        {"[%1][%2][%3]", "<GS>a<FS>", "[a][][]"},
        {"%1", "<GS>%1", "%1"},
        {"%1|%2", "<GS>a<GS>b<FS>c", "a<GS>b|c"},
        {"%99999999999", "<GS>a", ""},
        {"%2147483647", "<GS>a", ""},
        {"%0000000000001", "<GS>a", "a"},
        {"a%1b", "", "ab"},
        {"", "<GS>a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::free_format(T(c.fmt), T(c.args)), T(c.expected)) << c.fmt << " / " << c.args;
}

TEST_F(RegionalSettingsTest, FreeFormatTypedValues) {
    FormatSettings().DecimalSeparator = u'.';
    // A true boolean is written as -1 here, unlike the "True" that concatenate and free_format_var
    // write.
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1 %2 %3"), {true, 7, "ab"}), "-1 7 ab");
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1"), {}), "");
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("[%2]"), {1}), "[]"); // the empty value after the last
    // Pointers are written as $ followed by at least four upper-case hex digits, so 31 gives $001F
    // and null gives $0000.
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1"), {reinterpret_cast<const void*>(31)}), "$001F");
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1"), {nullptr}), "$0000");

    TBonEditor editor;
    const TBon* asBase = &editor;
    // The expected address is built in the same form, four or more upper-case hex digits, from the
    // base-class pointer.
    const QString address = QStringLiteral("%1").arg(quintptr(asBase), 4, 16, QLatin1Char('0')).toUpper();
    // The name comes from the dynamic type, so a TBon pointer to a TBonEditor prints TBonEditor.
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1"), {asBase}), "TBonEditor$" + address);
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1"), {TVarRec::classRef<TBon>()}), "TBon");

    const qint64 big = -9000000000LL;
    const TShortString shortText(QByteArrayLiteral("short"));
    // One value of each supported kind, in placeholder order; false prints 0, and the empty
    // Variant prints nothing.
    const std::vector<TVarRec> all = {false,
                                      big,
                                      42u,
                                      'c',
                                      u'Ж',
                                      QStringLiteral("Щука"),
                                      QByteArrayLiteral("bytes"),
                                      std::string("std"),
                                      shortText,
                                      u"wide",
                                      2.5,
                                      TCurrency{123456},
                                      QVariant(3),
                                      Variant(),
                                      QStringLiteral("qc").unicode(),
                                      L"wchar",
                                      L'ё'};
    // TCurrency counts ten-thousandths, so 123456 prints as 123456 / 10000 = 12.3456.
    EXPECT_EQ(TvdkStrUtils::free_format(
                  QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12|%13|%14|%15|%16|%17"), all),
              QStringLiteral("0|-9000000000|42|c|Ж|Щука|bytes|std|short|wide|2.5|12.3456|3||qc|wchar|ё"));

    FormatSettings().DecimalSeparator = u',';
    // 0.1 + 0.2 is 0.30000000000000004 in binary, but the general format keeps 15 significant
    // digits and prints 0,3; TCurrency{-5} is -5 / 10000 = -0,0005.
    EXPECT_EQ(TvdkStrUtils::free_format(QStringLiteral("%1 %2"), {0.1 + 0.2, TCurrency{-5}}), "0,3 -0,0005");
}

TEST_F(RegionalSettingsTest, FloatTextIsTheGeneralFormat) {
    FormatSettings().DecimalSeparator = u'.';
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-12.5, "-12.5"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.25e-7, "-1.25E-7"},
        {100, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

TEST_F(RegionalSettingsTest, FreeFormatVarArrayElementsAreTheValues) {
    const QString fmt = QStringLiteral("%2%1");
    // %1 is the first element whatever the lower bound, so with bound 5 the format %2%1 still
    // gives "ba".
    EXPECT_EQ(TvdkStrUtils::free_format_var(fmt, VarArray({"a", "b"}, 5)), "ba");
    // A value that is not an array supplies no elements, so every placeholder is empty.
    EXPECT_EQ(TvdkStrUtils::free_format_var(QStringLiteral("%1"), QStringLiteral("a")), "");
    EXPECT_EQ(TvdkStrUtils::free_format_var(QStringLiteral("[%1][%2]"), VarArray({varNull(), "x"}, 0)),
              "[][x]");
    EXPECT_EQ(TvdkStrUtils::free_format_var(QStringLiteral("%1-%2"), QVariantList{"p", 2}), "p-2");
    EXPECT_THROW(TvdkStrUtils::free_format_var(QStringLiteral("%1"), VarArray2D(2, 2)), EVariantError);
    // The bounds are those of the last dimension, also when the first one is empty.
    EXPECT_THROW(TvdkStrUtils::free_format_var(QStringLiteral("%1"), VarArray2D(0, 2)), EVariantError);
    EXPECT_EQ(TvdkStrUtils::free_format_var(QStringLiteral("%1"), VarArray2D(2, 0)), "");
    // Numbers are written as the platform's general floating-point text.
    FormatSettings().DecimalSeparator = u',';
    // Booleans in a variant array print as True, not as -1 as in free_format.
    EXPECT_EQ(TvdkStrUtils::free_format_var(QStringLiteral("%1 %2 %3 %4"), VarArray({2.5, 1e15, true, 7}, 0)),
              "2,5 1E15 True 7");
}

TEST(LayoutTest, MkJustify) {
    struct Case {
        const char* text;
        int length;
        TAlignment alignment;
        const char* expected;
    } cases[] = {
        {"ab", 5, taRightJustify, "   ab"},
        {"ab", 5, taLeftJustify, "ab   "},
        {"ab", 7, taCenter, "  ab   "},
        {"abc", 10, taCenter, "    abc   "},
        {"ab", 6, taCenter, "  ab  "},
        {"", 3, taLeftJustify, "   "},
        {"", 3, taRightJustify, "   "},
        {"", 3, taCenter, "   "},
        {"", 0, taCenter, ""},
        {"", -2, taLeftJustify, ""},
        {"abcdef", 3, taLeftJustify, "abcdef"},
        {"abcdef", 3, taCenter, "abcdef"},
        {"ab", -1, taRightJustify, "ab"},
        {"ab", 2, taCenter, "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::MkJustify(QString::fromLatin1(c.text), c.length, c.alignment),
                  QString::fromLatin1(c.expected))
            << c.text << " " << c.length << " " << int(c.alignment);
}

TEST(LayoutTest, TextLengthAndCutting) {
    // GetTextLen gives the length of the longest line. The cases show that a lone <CR> ends a
    // line, as "abcde<CR>ab" gives 5, while a lone <LF> counts as a character, as "ab<LF>cd" gives
    // 5.
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("abc")), 3);
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("ab<CR><LF>abcd<CR><LF>")), 4);
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("abcde<CR>ab")), 5);
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("ab<LF>cd")), 5);
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("")), 0);
    EXPECT_EQ(TvdkStrUtils::GetTextLen(T("<CR>")), 0);

    struct Case {
        const char* text;
        int maxLen;
        const char* expected;
    } cases[] = {
        {"abcdefgh", 5, "ab..."},
        {"abc", 3, "abc"},
        {"abcd", 2, "..."},
        {"abcd", 0, "..."},
        {"abcd", 4, "abcd"},
        {"abcd", -5, "..."},
        {"abcdefgh", 3, "..."},
        {"abcdefgh", 4, "a..."},
        // At the ends of the 32-bit range nothing wraps round.
        {"abcd", INT_MIN, "..."},
        {"abcd", INT_MIN + 1, "..."},
        {"abcd", INT_MIN + 2, "..."},
        {"abcd", INT_MIN + 3, "..."},
        {"abcd", -1, "..."},
        {"abcd", 1, "..."},
        {"abcd", 3, "..."},
        {"abcd", INT_MAX, "abcd"},
        {"", INT_MIN, "..."},
        {"", -1, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::getBeginPartText(QString::fromLatin1(c.text), c.maxLen),
                  QString::fromLatin1(c.expected))
            << c.text << " " << c.maxLen;
}

TEST(LayoutTest, CaseConversion) {
    EXPECT_EQ(TvdkStrUtils::uppercase(QStringLiteral("Borscht щи")), QStringLiteral("BORSCHT ЩИ"));
    EXPECT_EQ(TvdkStrUtils::lowercase(QStringLiteral("ÄPFEL Ж")), QStringLiteral("äpfel ж"));
}

TEST(LayoutTest, TrimStringList) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a<CR><LF>b<CR><LF><CR><LF>", "a<CR><LF>b"},
        {"a<LF><LF>b", "a<CR><LF><CR><LF>b"},
        {"a<CR><LF> <CR><LF>", "a<CR><LF> "},
        {"<CR><LF><CR><LF>", ""},
        {"", ""},
        {"<CR><LF>a<CR>", "<CR><LF>a"},
        {"a<CR>b<LF>c<CR><LF>", "a<CR><LF>b<CR><LF>c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TvdkStrUtils::trimStringList(T(c.text)), T(c.expected)) << c.text;
        EXPECT_EQ(TvdkStrUtils::trimStringListW(T(c.text)), T(c.expected)) << c.text;
    }
    const QString cyr = T("Щи<LF>борщ 東京<CR><LF><LF>");
    // Both variants must agree on non-Latin text too.
    EXPECT_EQ(TvdkStrUtils::trimStringListW(cyr), TvdkStrUtils::trimStringList(cyr));
    EXPECT_EQ(TvdkStrUtils::trimStringListW(cyr), T("Щи<CR><LF>борщ 東京"));
}

TEST(LayoutTest, MainingTextEquals) {
    // Spaces and line breaks are ignored but tabs are not, and the comparison is case sensitive;
    // an empty text equals one that is only blanks and breaks.
    EXPECT_TRUE(TvdkStrUtils::isMainingTextEquals(T("a b<CR><LF>c"), T("abc")));
    EXPECT_FALSE(TvdkStrUtils::isMainingTextEquals(T("a<TAB>b"), T("ab")));
    EXPECT_FALSE(TvdkStrUtils::isMainingTextEquals(T("A"), T("a")));
    EXPECT_TRUE(TvdkStrUtils::isMainingTextEquals(T(""), T(" <CR><LF>")));
    EXPECT_FALSE(TvdkStrUtils::isMainingTextEquals(T("ab"), T("abc")));
}
