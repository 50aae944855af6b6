#pragma once

#include "Interfaces.h"
#include "Strings.h"
#include "Types.h"
#include "Variant.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>
#include <bitset>
#include <concepts>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// Wide texts are UTF-16 like every other text of the program.
using WideString = QString;

// A set of 8-bit character codes.
using TSysCharSet = std::bitset<256>;
// The set of the given characters (8-bit codes), and of a range of codes.
TSysCharSet makeCharSet(const char* chars);
TSysCharSet makeCharRange(unsigned char first, unsigned char last);

// A currency value: a 64-bit count of ten-thousandths.
struct TCurrency {
    qint64 value = 0;
};

// A length-prefixed 8-bit text of at most 255 characters: bytes[0] is the length.
struct TShortString {
    std::array<char, 256> bytes{};
    TShortString() = default;
    explicit TShortString(const QByteArray& text);
};

// One typed value of the list form of free_format.
class TVarRec {
public:
    enum class Kind {
        Integer,
        Unsigned,
        Boolean,
        Char,
        WideChar,
        Text,
        Float,
        Currency,
        Pointer,
        Object,
        Class,
        VariantValue
    };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t> &&
             !std::same_as<T, wchar_t> && !std::same_as<T, char32_t> && !std::same_as<T, char8_t>)
        TVarRec(T value) {
        if constexpr (std::is_signed_v<T>) {
            FKind = Kind::Integer;
            FInt = qint64(value);
        } else {
            FKind = Kind::Unsigned;
            FUInt = quint64(value);
        }
    }
    TVarRec(bool value) : FKind(Kind::Boolean), FInt(value ? 1 : 0) {}
    // An 8-bit character, converted through the system's code page.
    TVarRec(char value);
    TVarRec(char16_t value) : FKind(Kind::WideChar), FText(QChar(value)) {}
    TVarRec(QChar value) : FKind(Kind::WideChar), FText(value) {}
    TVarRec(const QString& value) : FKind(Kind::Text), FText(value) {}
    // 8-bit texts (zero-terminated, counted, length-prefixed) through the system's code page.
    TVarRec(const char* value);
    TVarRec(const QByteArray& value);
    TVarRec(const std::string& value);
    TVarRec(const TShortString& value);
    // Zero-terminated and counted 16-bit texts.
    TVarRec(const char16_t* value);
    TVarRec(const std::u16string& value);
    TVarRec(const QChar* value);
    TVarRec(wchar_t value);
    TVarRec(const wchar_t* value);
    TVarRec(double value) : FKind(Kind::Float), FFloat(value) {}
    TVarRec(float value) : FKind(Kind::Float), FFloat(value) {}
    TVarRec(long double value) : FKind(Kind::Float), FFloat(double(value)) {}
    TVarRec(TCurrency value) : FKind(Kind::Currency), FInt(value.value) {}
    TVarRec(const void* value) : FKind(Kind::Pointer), FPointer(value) {}
    TVarRec(std::nullptr_t) : FKind(Kind::Pointer), FPointer(nullptr) {}
    // An object reference: its class name and address.
    template <class T>
    requires std::is_class_v<T> TVarRec(const T* object) : FKind(Kind::Object), FPointer(object) {
        if (object) {
            if constexpr (std::is_polymorphic_v<T>)
                FText = className(typeid(*object));
            else
                FText = className(typeid(T));
        }
    }
    // An interface reference is shown as the pointer to its object.
    template <class T> TVarRec(const std::shared_ptr<T>& ref) : FKind(Kind::Pointer), FPointer(ref.get()) {}
    TVarRec(const Variant& value) : FKind(Kind::VariantValue), FVariant(value) {}
    // A class reference: its name.
    template <class T> static TVarRec classRef() {
        TVarRec r(nullptr);
        r.FKind = Kind::Class;
        r.FText = className(typeid(T));
        return r;
    }

    Kind kind() const { return FKind; }
    // The value's text in the formatter's argument text.
    QString text() const;

    // The class name as the program writes it: without namespaces.
    static QString className(const std::type_info& type);

private:
    Kind FKind = Kind::Pointer;
    qint64 FInt = 0;
    quint64 FUInt = 0;
    double FFloat = 0;
    const void* FPointer = nullptr;
    QString FText;
    Variant FVariant;
};

// The maker's general text routines. Class-level only: never instantiated, keeps no state.
class TvdkStrUtils {
public:
    TvdkStrUtils() = delete;

    // Joins the values that are neither null nor the empty text, `separator` between them.
    static QString concatenate(const QVariantList& values, const QString& separator);

    // Positional formatting: "%N" in fmt is the N-th value (from 1). args is an extra text, GS (U+001D),
    // then the values, each ended by FS (U+001C); a non-empty extra text is appended on a line of its own.
    static QString free_format(const QString& fmt, const QString& args);
    static QString free_format(const QString& fmt, std::initializer_list<TVarRec> args);
    static QString free_format(const QString& fmt, const std::vector<TVarRec>& args);
    // The values are the elements of a one-dimensional variant array; any other variant gives none.
    static QString free_format_var(const QString& fmt, const Variant& args);

    // Fills `text` with blanks to `length` characters; never cuts.
    static QString MkJustify(const QString& text, qint32 length, TAlignment alignment);
    // The length of the longest line when the text holds a carriage return, else the text's length.
    static qint32 GetTextLen(const QString& text);
    // The text cut to maxLen characters ending in "..." when it is longer.
    static QString getBeginPartText(const QString& text, qint32 maxLen);
    static QString uppercase(const QString& text);
    static QString lowercase(const QString& text);
    // The lines without the empty ones at the end, joined by CR LF.
    static QString trimStringList(const QString& text);
    static WideString trimStringListW(const WideString& text);
    // Equal once carriage returns, line feeds and blanks are removed.
    static bool isMainingTextEquals(const QString& text1, const QString& text2);

    // Replaces each macro (macroChar and a name) by its value in macroValues; unknown ones stay.
    static QString SQL_fillMacros(const QString& format, const TStrings& macroValues, QChar macroChar);
    // Appends the name of every macro of format, in order of appearance.
    static void SQL_findMacros(const QString& format, TStrings& outMacroList, QChar macroChar);
    // Replaces "$" + name by the name's value, for each line of context in turn.
    static QString expandMacros(const QString& text, const TStrings& context);
    // Packs a name=value list: name FS value FS GS per line.
    static QString MarshalStrings(const TStrings& list);
    // Reads a packed list back into `list` (up to the first U+0000 of data).
    static void UnmarshalStrings(const QString& data, TStrings& list);

    // The number made of the digits and decimal separators of a text; raises EConvertError when none.
    static double SubNumFloat(const QString& What);
    // The date-time a text gives by the regional formats; 0 when it gives none.
    static TDateTime SubNumDate(const QString& What);
    // The whole number made of the digits before the first "."; 0 when none or out of range.
    static qint32 SubNum(const QString& What);
    static qint64 SubNum64(const QString& What);
    static bool onlyNumbers(const QString& text);
    static bool ContainsOnly(const QString& text, const TSysCharSet& chars);

    static QString commaSeparated(const TStrings& text, const QString& commaChar);
    static QString commaSeparated(const QString& text, const QString& commaChar);
    static QString getIdsCommaSeparated(const TList& ids, const QString& commaChar);
    // Appends every non-empty item as a strict 32-bit integer; raises EConvertError at the first bad one.
    static void parseIdsCommaSeparated(TList& ids, const QString& text, const QString& commaChar);
    // Replaces the lines of ids by the items, empty ones included.
    static void parseIdsCommaSeparated(TStrings& ids, const QString& text, const QString& commaChar);
    static WideString replaceWideStr(const WideString& S, const WideString& Srch, const WideString& Replace);

    // Latin text for a Cyrillic letter; any other character as it is.
    static QString convertLatinToCyrChar(QChar ch);
    static QString convertLatinToCyr(const QString& text);

    // Two lower-case hexadecimal digits per character (its low byte under a fixed key), and back.
    static QString encodeString(const QString& text);
    static QString decodeString(const QString& text);
};
