// labels: util
#include "vdkStrUtils.h"

#include "Exceptions.h"
#include "PrintQString.h"
#include "SampleText.h"

#include <gtest/gtest.h>

namespace {
// Tests the SQL macro helpers, the $-macro expander and the marshalling of name=value lists into
// <FS>/<GS> coded text. lines and Q turn marker texts into a TStringList and a QStringList, so the
// results can be compared through TStringList::lines(). Macro values come from name=value items of
// a TStringList, and the tests show how the list's CaseSensitive, Sorted and Duplicates settings
// change the lookups and insertions.
TStringList lines(std::initializer_list<const char*> items) {
    TStringList l;
    for (const char* item : items)
        l.Add(T(item));
    return l;
}

QStringList Q(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* item : items)
        l.append(T(item));
    return l;
}
} // namespace

TEST(SqlMacrosTest, FillMacros) {
    const TStringList values = lines({"INVENTS=1,2", "ORDER=", "X=y"});
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"where id in (&INVENTS)", "where id in (1,2)"},
        {"order by &ORDER", "order by "},
        {"&MISSING,", "&MISSING,"},
        {"a & b", "a & b"},
        {"&&X", "&y"},
        {"&X&X", "yy"},
        {"&X+1", "&X+1"},
        {"&X<TAB>", "&X<TAB>"},
        {"&invents", "1,2"},
        {"", ""},
        {"&", "&"},
        {"&X.&X;&X=&X|", "y.y;y=y|"},
        {"'&X' \"&X\"", "'y' \"y\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::SQL_fillMacros(T(c.format), values, u'&'), T(c.expected)) << c.format;

    // Every one of the delimiters closes a name, and nothing else does.
    const QString delimiters = QStringLiteral("\n\r \"'(),.:;<=>|") + QChar(0);
    for (QChar d : delimiters)
        EXPECT_EQ(TvdkStrUtils::SQL_fillMacros(QStringLiteral("&X") + d, values, u'&'),
                  QStringLiteral("y") + d)
            << int(d.unicode());
    for (QChar other : QStringLiteral("\t+-*/[]{}_!?#1aЖ"))
        EXPECT_EQ(TvdkStrUtils::SQL_fillMacros(QStringLiteral("&X") + other, values, u'&'),
                  QStringLiteral("&X") + other)
            << int(other.unicode());

    TStringList exact = lines({"A=1"});
    exact.CaseSensitive = true;
    // With CaseSensitive set, &a no longer finds the item A.
    EXPECT_EQ(TvdkStrUtils::SQL_fillMacros(T("&a &A"), exact, u'&'), T("&a 1"));
    // The macro character is tested before the delimiters.
    EXPECT_EQ(TvdkStrUtils::SQL_fillMacros(T(":X :Y"), values, u':'), T("y :Y"));
}

TEST(SqlMacrosTest, FindMacros) {
    TStringList out = lines({"kept"});
    // Names are appended after the existing items in order of appearance, and repeats are kept in
    // an unsorted list.
    TvdkStrUtils::SQL_findMacros(T("select &A, &B from t where c = &A"), out, u'&');
    EXPECT_EQ(out.lines(), Q({"kept", "A", "B", "A"}));

    TStringList one;
    TvdkStrUtils::SQL_findMacros(T("&&X"), one, u'&');
    EXPECT_EQ(one.lines(), Q({"X"}));
    TStringList none;
    TvdkStrUtils::SQL_findMacros(T("& "), none, u'&');
    TvdkStrUtils::SQL_findMacros(T(""), none, u'&');
    EXPECT_EQ(none.Count(), 0);

    TStringList unique;
    unique.SetSorted(true);
    // A sorted list drops repeats, and &a counts as a repeat of A.
    TvdkStrUtils::SQL_findMacros(T("&B &A &B &a"), unique, u'&');
    EXPECT_EQ(unique.lines(), Q({"A", "B"}));
    TStringList strict;
    strict.SetSorted(true);
    strict.Duplicates = dupError;
    EXPECT_THROW(TvdkStrUtils::SQL_findMacros(T("&B &A &B"), strict, u'&'), EListError);
    // With dupError the repeat raises EListError, but the names added before it stay.
    EXPECT_EQ(strict.lines(), Q({"A", "B"}));
}

TEST(SqlMacrosTest, ExpandMacros) {
    struct Case {
        std::initializer_list<const char*> context;
        const char* text;
        const char* expected;
    } cases[] = {
        {{"A=1", "AB=2"}, "$AB", "1B"}, {{"AB=2", "A=1"}, "$AB", "2"},
        {{"X=$Y", "Y=z"}, "$X", "z"},   {{"Y=z", "X=$Y"}, "$X", "$Y"},
        {{"A=1"}, "$a", "$a"},          {{"a=1", "A=2"}, "$a$A", "11"},
        {{"junk"}, "a$b$$c", "abc"},    {{"junk", "=E"}, "a$b", "aEb"},
        {{"A=1"}, "$A$A$", "11$"},      {{}, "$A", "$A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TvdkStrUtils::expandMacros(T(c.text), lines(c.context)), T(c.expected)) << c.text;
}

TEST(MarshalTest, RoundTrip) {
    const TStringList source = lines({"a=1", "b=", "c", "d=x=y"});
    const QString packed = TvdkStrUtils::MarshalStrings(source);
    // Each item is written as name, FS, value, FS, GS; an item without '=' gets an empty name, so
    // "c" comes back as "=c".
    EXPECT_EQ(packed, T("a<FS>1<FS><GS>b<FS><FS><GS><FS>c<FS><GS>d<FS>x=y<FS><GS>"));
    TStringList back;
    TvdkStrUtils::UnmarshalStrings(packed, back);
    EXPECT_EQ(back.lines(), Q({"a=1", "b=", "=c", "d=x=y"}));
    EXPECT_EQ(TvdkStrUtils::MarshalStrings(TStringList()), QString());

    // An FS inside a value comes back unchanged.
    TStringList withFs = lines({"n=v<FS>w"});
    TStringList fsBack;
    TvdkStrUtils::UnmarshalStrings(TvdkStrUtils::MarshalStrings(withFs), fsBack);
    EXPECT_EQ(fsBack.lines(), Q({"n=v<FS>w"}));
}

TEST(MarshalTest, Unmarshal) {
    struct Case {
        const char* data;
        std::initializer_list<const char*> before;
        std::initializer_list<const char*> after;
    } cases[] = {
        {"a<FS>12<GS>", {}, {"a=1"}},
        {"a<FS>1<GS>", {}, {"a="}},
        {"a<FS>1<FS>", {}, {"a=1"}},
        {"<GS>", {}, {"="}},
        {"x<GS><GS>", {}, {"x=", "="}},
        {"a<FS><FS><GS>a<FS><FS><GS>", {}, {"a=", "a="}},
        {"A<FS>1<FS><GS>a<FS>2<FS><GS>", {}, {"a=2"}},
        {"a<FS>2<FS><GS>", {"z=0", "a=1"}, {"z=0", "a=2"}},
        {"a<FS><FS><GS>", {"a=1"}, {"a=1", "a="}},
        {"", {"k=v"}, {"k=v"}},
        {"a<FS>1<FS><GS><NUL>b<FS>2<FS><GS>", {}, {"a=1"}},
    };
    for (const Case& c : cases) {
        TStringList list = lines(c.before);
        TvdkStrUtils::UnmarshalStrings(T(c.data), list);
        EXPECT_EQ(list.lines(), Q(c.after)) << c.data;
    }
}
