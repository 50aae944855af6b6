/*
 * Text helpers for the program: positional formatting, macro scanning, name/value packing, number
 * extraction from free text, padding, list joining and splitting, letter-by-letter transliteration
 * and a reversible hex encoding. The typed free_format overloads turn each TVarRec into text
 * through TVarRec::text. They pack those texts as GS followed by FS-ended values, and the string
 * overload unpacks them into the %N placeholders. SQL_fillMacros and SQL_findMacros both walk the
 * format through scanMacros and differ only in what they do with each name. SubNum and SubNum64
 * share subNumber with different bounds, and encodeString and decodeString share the cycling key
 * kKey.
 */
#include "vdkStrUtils.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <QLocale>
#include <cstdlib>
#include <cxxabi.h>

namespace {
// Ends each value in free_format's packed argument text, and separates name from value in each
// MarshalStrings record.
constexpr QChar FS(0x1C);
// Opens the value part of free_format's argument text, and ends each MarshalStrings record.
constexpr QChar GS(0x1D);
const QString CRLF = QStringLiteral("\r\n");

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Upper-case hexadecimal, zero-padded to at least four digits; longer addresses keep all their
// digits, e.g. 0xff gives "00FF".
QString hexAddress(const void* p) {
    return QStringLiteral("%1").arg(quintptr(p), 4, 16, QLatin1Char('0')).toUpper();
}

// A separator is added only once result is non-empty, so empty lines before the first non-empty
// one vanish while later ones still count: {"", "a", "", "b"} with "," gives "a,,b".
QString joinLines(const QStringList& lines, const QString& separator) {
    QString result;
    for (const QString& line : lines) {
        if (!result.isEmpty())
            result += separator;
        result += line;
    }
    return result;
}

// The digits of a decimal number as N, or 0 when it lies beyond the 32-bit range.
qint32 placeholderNumber(const QString& digits) {
    // The check after each digit keeps n below ten times INT32_MAX plus 9, well inside qint64;
    // "12" gives 12, "99999999999" gives 0, which free_format treats as out of range.
    qint64 n = 0;
    for (QChar c : digits) {
        n = n * 10 + (c.unicode() - u'0');
        if (n > INT32_MAX)
            return 0;
    }
    return qint32(n);
}

// A macro name ends at any of these characters, and scanMacros copies the delimiter itself as
// plain text.
bool isMacroDelimiter(QChar c) {
    switch (c.unicode()) {
    case 0x00:
    case 0x0A:
    case 0x0D:
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u'.':
    case u':':
    case u';':
    case u'<':
    case u'=':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

// Runs over the macros of format: text outside macros goes to `plain`, every macro that closes to `macro`.
template <class Plain, class Macro>
void scanMacros(const QString& format, QChar macroChar, Plain plain, Macro macro) {
    bool open = false;
    QString name;
    for (QChar c : format) {
        // A macroChar while a name is open closes that name and opens the next, so "&a&b" reports
        // "a" then "b"; a macroChar followed by nothing reports the empty name.
        if (c == macroChar) {
            if (open)
                macro(name);
            open = true;
            name.clear();
        } else if (isMacroDelimiter(c)) {
            if (open) {
                macro(name);
                name.clear();
                open = false;
            }
            plain(c);
        } else if (open) {
            name += c;
        } else {
            plain(c);
        }
    }
    // A name still open when format ends is reported too.
    if (open)
        macro(name);
}

// Without the characters up to U+0020 at both ends.
QString trimControls(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

qint64 subNumber(const QString& what, qint64 lo, qint64 hi) {
    // Collects every digit before the first "." wherever it stands, so "a1b2.9" gives 12. The sign
    // comes only from a leading "-" after trimming, so "x-5" gives 5. No digits, a value outside
    // lo..hi or too many digits for qint64 all end in 0.
    if (what.isEmpty())
        return 0;
    QString digits;
    for (QChar c : what) {
        if (c == u'.')
            break;
        if (isDigit(c))
            digits += c;
    }
    const QString trimmed = trimControls(what);
    if (!trimmed.isEmpty() && trimmed.startsWith(u'-'))
        digits.prepend(u'-');
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        return 0;
    return v;
}

// XORed into the low byte of each character by encodeString and decodeString, cycling every
// kKeyLength positions.
constexpr char kKey[] = "qorvex";
constexpr int kKeyLength = 6;
// sizeof counts the terminating zero, so this keeps kKeyLength in step with the literal.
static_assert(sizeof(kKey) == kKeyLength + 1);

// Gives -1 for anything but a hex digit; decodeString replaces such pairs.
int hexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}
} // namespace

// ---- character sets, typed values ----

TSysCharSet makeCharSet(const char* chars) {
    TSysCharSet set;
    // A null chars gives the empty set, and the loop stops at the terminating zero, so code 0 can
    // never be added.
    for (const char* p = chars; p && *p; ++p)
        set.set(static_cast<unsigned char>(*p));
    return set;
}

TSysCharSet makeCharRange(unsigned char first, unsigned char last) {
    TSysCharSet set;
    // The int counter lets last = 255 end the loop where an unsigned char would wrap; first > last
    // gives the empty set.
    for (int c = first; c <= last; ++c)
        set.set(size_t(c));
    return set;
}

TShortString::TShortString(const QByteArray& text) {
    // Texts over 255 bytes are cut to 255 so the length fits the single prefix byte.
    const int n = int(qMin<qsizetype>(text.size(), 255));
    bytes[0] = char(n);
    std::copy(text.constData(), text.constData() + n, bytes.begin() + 1);
}

// Char and WideChar values are kept as one-character text, so text() returns them like Text.
TVarRec::TVarRec(char value) : FKind(Kind::Char), FText(QString::fromLocal8Bit(&value, 1)) {}
TVarRec::TVarRec(const char* value) : FKind(Kind::Text), FText(QString::fromLocal8Bit(value)) {}
TVarRec::TVarRec(const QByteArray& value) : FKind(Kind::Text), FText(QString::fromLocal8Bit(value)) {}
TVarRec::TVarRec(const std::string& value)
    : FKind(Kind::Text), FText(QString::fromLocal8Bit(value.data(), qsizetype(value.size()))) {}
// Reads exactly the count in bytes[0], whatever follows it in the array.
TVarRec::TVarRec(const TShortString& value)
    : FKind(Kind::Text),
      FText(QString::fromLocal8Bit(value.bytes.data() + 1, static_cast<unsigned char>(value.bytes[0]))) {}
TVarRec::TVarRec(const char16_t* value)
    : FKind(Kind::Text), FText(value ? QString::fromUtf16(value) : QString()) {}
TVarRec::TVarRec(const std::u16string& value)
    : FKind(Kind::Text), FText(QString::fromUtf16(value.data(), qsizetype(value.size()))) {}

TVarRec::TVarRec(const QChar* value) : FKind(Kind::Text) {
    if (value) {
        qsizetype n = 0;
        // Counts up to the first zero QChar; a null pointer leaves FText empty.
        while (value[n] != QChar(0))
            ++n;
        FText = QString(value, n);
    }
}
TVarRec::TVarRec(wchar_t value) : FKind(Kind::WideChar), FText(QString::fromWCharArray(&value, 1)) {}
TVarRec::TVarRec(const wchar_t* value)
    : FKind(Kind::Text), FText(value ? QString::fromWCharArray(value) : QString()) {}

QString TVarRec::className(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free below; when it fails, the raw mangled
    // name is used.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    const qsizetype templ = name.indexOf(u'<');
    // Only "::" before the first "<" is stripped, so template arguments keep their namespaces:
    // "ns::Box<ns::T>" becomes "Box<ns::T>".
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"), templ < 0 ? -1 : templ);
    if (scope >= 0)
        name.remove(0, scope + 2);
    return name;
}

QString TVarRec::text() const {
    // Boolean true gives "-1". Currency divides the ten-thousandths count, so 12345 gives
    // FloatToStr(1.2345). Object gives class name, "$" and address, or "nil" when null.
    switch (FKind) {
    case Kind::Integer:
        return QString::number(FInt);
    case Kind::Unsigned:
        return QString::number(FUInt);
    case Kind::Boolean:
        return FInt ? QStringLiteral("-1") : QStringLiteral("0");
    case Kind::Char:
    case Kind::WideChar:
    case Kind::Text:
    case Kind::Class:
        return FText;
    case Kind::Float:
        return FloatToStr(FFloat);
    case Kind::Currency:
        return FloatToStr(double(FInt) / 10000.0);
    case Kind::Pointer:
        return u'$' + hexAddress(FPointer);
    case Kind::Object:
        return FPointer ? FText + u'$' + hexAddress(FPointer) : QStringLiteral("nil");
    case Kind::VariantValue:
        return varToStr(FVariant);
    }
    return QString();
}

// ---- joining and positional formatting ----

QString TvdkStrUtils::concatenate(const QVariantList& values, const QString& separator) {
    QString result;
    for (const Variant& v : values) {
        // Null variants and empty texts are skipped whole and add no separator: {"a", null, "",
        // "b"} with ", " gives "a, b".
        if (varIsNull(v))
            continue;
        const QString text = varToStr(v);
        if (text.isEmpty())
            continue;
        if (!result.isEmpty())
            result += separator;
        result += text;
    }
    return result;
}

QString TvdkStrUtils::free_format(const QString& fmt, const QString& args) {
    QString extra;
    QString valuesText;
    const qsizetype gs = args.indexOf(GS);
    // Without GS the whole of args is the extra text and there are no values, so every "%N"
    // becomes empty.
    if (gs < 0) {
        extra = args;
    } else {
        extra = args.left(gs);
        valuesText = args.mid(gs + 1);
    }
    QStringList values;
    while (!valuesText.isEmpty()) {
        const qsizetype fs = valuesText.indexOf(FS);
        if (fs < 0) {
            values.append(valuesText);
            break;
        }
        values.append(valuesText.left(fs));
        valuesText.remove(0, fs + 1);
        // A text ending in FS adds a final empty value, so "a", FS, "b", FS gives three values; an
        // index past the list also gives empty text, so %3 reads the same either way.
        if (valuesText.isEmpty())
            values.append(QString());
    }

    auto replacement = [&values](const QString& digits) -> QString {
        // A "%" not followed by digits stays as it is: "50% off" is unchanged.
        if (digits.isEmpty())
            return QStringLiteral("%");
        const qint32 n = placeholderNumber(digits);
        // N of 0 or beyond the values gives empty text, e.g. "%0" or "%9" with two values.
        return n >= 1 && n <= values.size() ? values[n - 1] : QString();
    };

    QString result;
    bool open = false;
    QString digits;
    for (QChar c : fmt) {
        if (c == u'%') {
            // A "%" right after a placeholder closes it, so "%1%2" gives the two values with
            // nothing between.
            if (open)
                result += replacement(digits);
            open = true;
            digits.clear();
        } else if (isDigit(c)) {
            if (open)
                digits += c;
            else
                result += c;
        } else if (open) {
            // Any non-digit ends the placeholder and is copied after the value, so "%10x" is value
            // 10 then "x".
            result += replacement(digits);
            result += c;
            digits.clear();
            open = false;
        } else {
            result += c;
        }
    }
    if (open)
        result += replacement(digits);
    if (!extra.isEmpty())
        result += CRLF + extra;
    return result;
}

QString TvdkStrUtils::free_format(const QString& fmt, std::initializer_list<TVarRec> args) {
    // The extra-text part is left empty: GS comes first, then each value's text ended by FS, e.g.
    // {1, "a"} gives GS "1" FS "a" FS.
    QString text(GS);
    for (const TVarRec& v : args)
        text += v.text() + FS;
    return free_format(fmt, text);
}

QString TvdkStrUtils::free_format(const QString& fmt, const std::vector<TVarRec>& args) {
    QString text(GS);
    for (const TVarRec& v : args)
        text += v.text() + FS;
    return free_format(fmt, text);
}

QString TvdkStrUtils::free_format_var(const QString& fmt, const Variant& args) {
    QString text(GS);
    // Only array variants contribute values, taken from low to high inclusive.
    if (varIsArray(args)) {
        const VarArrayBounds b = varArrayBounds(args);
        for (int i = b.low; i <= b.high; ++i)
            text += varToStr(varArrayGet(args, i)) + FS;
    }
    return free_format(fmt, text);
}

// ---- layout ----

QString TvdkStrUtils::MkJustify(const QString& text, qint32 length, TAlignment alignment) {
    if (text.isEmpty())
        return length < 1 ? QString() : QString(length, u' ');
    const qint32 len = qint32(text.size());
    // Texts at least as long as length come back unchanged, which covers any text when length is
    // zero or negative.
    if (len >= length)
        return text;
    switch (alignment) {
    case taRightJustify:
        return QString(length - len, u' ') + text;
    case taCenter: {
        // Integer halves: length 10 and len 3 give 5 - 1 = 4 blanks on the left and the remaining
        // 3 on the right.
        const qint32 left = length / 2 - len / 2;
        return QString(left, u' ') + text + QString(length - len - left, u' ');
    }
    case taLeftJustify:
    default:
        return text + QString(length - len, u' ');
    }
}

qint32 TvdkStrUtils::GetTextLen(const QString& text) {
    // Without a carriage return, the whole text counts as one line even if it holds line feeds.
    if (!text.contains(u'\r'))
        return qint32(text.size());
    qint32 longest = 0;
    for (const QString& line : TStringList::splitLines(text))
        longest = qMax(longest, qint32(line.size()));
    return longest;
}

QString TvdkStrUtils::getBeginPartText(const QString& text, qint32 maxLen) {
    // Example: "abcdefgh" with maxLen 5 gives "ab...", five characters; a maxLen of 3 or less
    // yields just "...".
    if (maxLen >= text.size())
        return text;
    // Only a maxLen above 3 is reduced: near the smallest 32-bit value the subtraction would wrap round.
    return text.left(maxLen > 3 ? maxLen - 3 : 0) + QStringLiteral("...");
}

QString TvdkStrUtils::uppercase(const QString& text) {
    // Case rules come from the system locale, so results can follow the machine's regional
    // settings.
    return QLocale::system().toUpper(text);
}

QString TvdkStrUtils::lowercase(const QString& text) {
    return QLocale::system().toLower(text);
}

QString TvdkStrUtils::trimStringList(const QString& text) {
    QStringList lines = TStringList::splitLines(text);
    // Only empty lines at the end are removed; leading and inner empty lines, and lines of blanks,
    // stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(CRLF);
}

WideString TvdkStrUtils::trimStringListW(const WideString& text) {
    // WideString is QString, so this is the same call.
    return trimStringList(text);
}

bool TvdkStrUtils::isMainingTextEquals(const QString& text1, const QString& text2) {
    // Only CR, LF and U+0020 are removed; tabs and other whitespace still count.
    auto strip = [](QString s) {
        s.remove(u'\r');
        s.remove(u'\n');
        s.remove(u' ');
        return s;
    };
    return strip(text1) == strip(text2);
}

// ---- macros and marshalling ----

QString TvdkStrUtils::SQL_fillMacros(const QString& format, const TStrings& macroValues, QChar macroChar) {
    QString result;
    scanMacros(
        format, macroChar, [&](QChar c) { result += c; },
        [&](const QString& name) {
            // A macroChar directly followed by a delimiter or the end is written back bare.
            if (name.isEmpty()) {
                result += macroChar;
                return;
            }
            const int i = macroValues.IndexOfName(name);
            // Unknown names are written back with their macroChar, so the macro survives in the
            // result.
            if (i < 0)
                result += macroChar + name;
            else
                result += macroValues.ValueFromIndex(i);
        });
    return result;
}

void TvdkStrUtils::SQL_findMacros(const QString& format, TStrings& outMacroList, QChar macroChar) {
    scanMacros(
        format, macroChar, [](QChar) {},
        [&](const QString& name) {
            // Empty names are skipped; every occurrence of a name is passed to Add.
            if (!name.isEmpty())
                outMacroList.Add(name);
        });
}

QString TvdkStrUtils::expandMacros(const QString& text, const TStrings& context) {
    QString result = text;
    // Replacements run in list order over the growing result, so a value holding "$other" is
    // expanded by a later line, and name "a" also hits "$ab", leaving "b" after its value.
    for (int i = 0; i < context.Count(); ++i) {
        const QString name = context.Names(i);
        result.replace(u'$' + name, context.Values(name), Qt::CaseSensitive);
    }
    return result;
}

QString TvdkStrUtils::MarshalStrings(const TStrings& list) {
    QString result;
    for (const QString& line : list.lines()) {
        // The split is at the first "=", so values may hold "="; a line without one packs as an
        // empty name and the whole line as value.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? QString() : line.left(eq);
        const QString value = eq < 0 ? line : line.mid(eq + 1);
        result += name + FS + value + FS + GS;
    }
    return result;
}

void TvdkStrUtils::UnmarshalStrings(const QString& data, TStrings& list) {
    QString input = data;
    // Anything after a U+0000 is dropped.
    const qsizetype nul = input.indexOf(QChar(0));
    if (nul >= 0)
        input.truncate(nul);
    while (!input.isEmpty()) {
        QString record;
        const qsizetype gs = input.indexOf(GS);
        if (gs < 0) {
            record = input;
            input.clear();
        } else {
            record = input.left(gs);
            input.remove(0, gs + 1);
        }
        const qsizetype fs = record.indexOf(FS);
        if (fs < 0) {
            // A record without FS is added as the whole record with an empty value.
            list.Add(record + u'=');
            continue;
        }
        // Round trip: "a=1" packed as "a", FS, "1", FS, GS gives name "a" and value "1".
        const QString name = record.left(fs);
        QString value = record.mid(fs + 1);
        value.chop(1); // the closing FS, not looked at
        if (value.isEmpty())
            list.Add(name + u'=');
        else
            list.SetValue(name, value);
    }
}

// ---- numbers ----

double TvdkStrUtils::SubNumFloat(const QString& What) {
    if (What.isEmpty())
        return 0;
    // Only the current decimal separator is kept, and only when it does not follow another, so
    // with "." "1..5" gives "1.5" while "1.2.3" stays "1.2.3".
    const QChar sep = FormatSettings().DecimalSeparator;
    QString collected;
    for (QChar c : What) {
        if (isDigit(c))
            collected += c;
        else if (c == sep && (collected.isEmpty() || collected.back() != sep))
            collected += c;
    }
    const QString trimmed = trimControls(What);
    // A text of only blanks and control characters gives 0 instead of raising.
    if (trimmed.isEmpty())
        return 0;
    if (trimmed.startsWith(u'-'))
        collected.prepend(u'-');
    double value = 0;
    // Any collection that does not parse raises, e.g. "abc" collects nothing and fails.
    if (!TryStrToFloat(collected, value, sep))
        raiseInvalidFloat(collected);
    return value;
}

TDateTime TvdkStrUtils::SubNumDate(const QString& What) {
    double value = 0;
    // A text that gives no date-time yields 0 instead of raising.
    if (!TryStrToDateTime(What, value))
        return 0;
    return value;
}

qint32 TvdkStrUtils::SubNum(const QString& What) {
    // subNumber already keeps the value in the 32-bit range, so the cast never changes it.
    return qint32(subNumber(What, INT32_MIN, INT32_MAX));
}

qint64 TvdkStrUtils::SubNum64(const QString& What) {
    return subNumber(What, INT64_MIN, INT64_MAX);
}

bool TvdkStrUtils::onlyNumbers(const QString& text) {
    // Empty text gives true, since ContainsOnly then checks nothing.
    return ContainsOnly(text, makeCharRange('0', '9'));
}

bool TvdkStrUtils::ContainsOnly(const QString& text, const TSysCharSet& chars) {
    // Characters above U+00FF lie outside any TSysCharSet and always fail.
    for (QChar c : text)
        if (c.unicode() > 0xFF || !chars.test(c.unicode()))
            return false;
    return true;
}

// ---- lists ----

QString TvdkStrUtils::commaSeparated(const TStrings& text, const QString& commaChar) {
    return joinLines(text.lines(), commaChar);
}

QString TvdkStrUtils::commaSeparated(const QString& text, const QString& commaChar) {
    return joinLines(TStringList::splitLines(text), commaChar);
}

QString TvdkStrUtils::getIdsCommaSeparated(const TList& ids, const QString& commaChar) {
    QString result;
    // Each item is written as a decimal number, with commaChar only between items.
    for (qint32 id : ids.items()) {
        if (!result.isEmpty())
            result += commaChar;
        result += QString::number(id);
    }
    return result;
}

namespace {
QStringList splitIds(const QString& text, const QString& commaChar) {
    QString work = text;
    // With an empty commaChar the text is split only at its line breaks.
    if (!commaChar.isEmpty())
        work.replace(commaChar, CRLF, Qt::CaseSensitive);
    return TStringList::splitLines(work);
}
} // namespace

void TvdkStrUtils::parseIdsCommaSeparated(TList& ids, const QString& text, const QString& commaChar) {
    for (const QString& line : splitIds(text, commaChar))
        if (!line.isEmpty())
            ids.Add(StrToInt(line));
}

void TvdkStrUtils::parseIdsCommaSeparated(TStrings& ids, const QString& text, const QString& commaChar) {
    const QStringList lines = splitIds(text, commaChar);
    // The split is made before Clear; unlike the TList overload, ids is replaced rather than
    // appended to, and empty items are kept.
    ids.Clear();
    for (const QString& line : lines)
        ids.Add(line);
}

WideString TvdkStrUtils::replaceWideStr(const WideString& S, const WideString& Srch,
                                        const WideString& Replace) {
    // An empty search text returns S unchanged.
    if (Srch.isEmpty())
        return S;
    QString result = S;
    return result.replace(Srch, Replace, Qt::CaseSensitive);
}

// ---- transliteration ----

QString TvdkStrUtils::convertLatinToCyrChar(QChar ch) {
    // Upper-case forms for U+0410..U+042F; nullptr keeps the letter.
    static const char* const kLatin[32] = {"A", "B", "V", "G",  "D", "E",     "ZH", "Z",     "I",  "I", "K",
                                           "L", "M", "N", "O",  "P", "R",     "S",  "T",     "U",  "F", "H",
                                           "C", "4", "6", "6t", "A", nullptr, "A",  nullptr, "IU", "IA"};
    const char16_t code = ch.unicode();
    // Upper case U+0410..U+042F and lower case U+0430..U+044F share the table through % 32, e.g.
    // U+0431 gives index 1, "B", lower-cased to "b"; other code points come back unchanged.
    if (code < 0x0410 || code > 0x044F)
        return QString(ch);
    const bool lower = code >= 0x0430;
    const char* latin = kLatin[(code - 0x0410) % 32];
    if (!latin)
        return QString(ch);
    const QString upper = QString::fromLatin1(latin);
    return lower ? upper.toLower() : upper;
}

QString TvdkStrUtils::convertLatinToCyr(const QString& text) {
    QString result;
    for (QChar c : text)
        result += convertLatinToCyrChar(c);
    return result;
}

// ---- encoding ----

QString TvdkStrUtils::encodeString(const QString& text) {
    QString result;
    result.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the low byte is kept, so characters 256 codes apart encode alike and decodeString
        // gives back only the low byte.
        const int b = (text[i].unicode() & 0xFF) ^ (kKey[i % kKeyLength] & 0xFF);
        // Field width 2 with '0' fill gives exactly two lower-case hex digits per byte.
        result += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    }
    return result;
}

QString TvdkStrUtils::decodeString(const QString& text) {
    QString result;
    // Only whole pairs are read, so an odd last character is ignored; the key position follows the
    // pair index, matching encodeString's character index.
    for (qsizetype pair = 0; 2 * pair + 1 < text.size(); ++pair) {
        const int hi = hexDigit(text[2 * pair]);
        const int lo = hexDigit(text[2 * pair + 1]);
        // A pair with a non-hex digit is decoded from 32 instead of raising.
        const int b = hi < 0 || lo < 0 ? 32 : hi * 16 + lo;
        result += QChar(char16_t((b ^ (kKey[pair % kKeyLength] & 0xFF)) & 0xFF));
    }
    return result;
}
