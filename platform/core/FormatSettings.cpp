/*
 * Converts the locale's Qt date and time formats into the platform's codes and keeps the settings
 * in one shared instance, then parses and prints numbers and date-times against them. A format
 * goes through tokenize, findSeparator, markSeparators, zone stripping and appendLiteral, so
 * separators and quoted text survive the change of code set. The integer parsers share
 * parseStrict, the float routines use the current decimal separator, and DateTimeScanner reads
 * dates in the order of ShortDateFormat with the current separators and AM/PM words. Every reader
 * of FormatSettings() sees later assignments to it.
 */
#include "FormatSettings.h"

#include "Clock.h"
#include "Exceptions.h"
#include "Types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {
bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Literal text in the platform's codes: as it stands unless a character of it would be read as a code.
void appendLiteral(QString& out, const QString& text) {
    // Text with no ASCII letter, separator code or quote mark is copied bare: " - " stays " - ",
    // while " h " goes out quoted.
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return isAsciiLetter(c) || c == u'/' || c == u':' || c == u'"' || c == u'\'';
    });
    if (plain) {
        out += text;
        return;
    }
    // A quote mark of one kind inside the text closes the run and goes into a run quoted by the other.
    QChar quote = text.contains(u'"') ? u'\'' : u'"';
    out += quote;
    for (QChar c : text) {
        if (c == quote) {
            out += quote;
            quote = quote == u'"' ? u'\'' : u'"';
            out += quote;
        }
        out += c;
    }
    out += quote;
}

// Blanks, brackets and commas around a time zone name go with it.
bool isZoneDecoration(QChar c) {
    return c.isSpace() || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u',';
}

// One piece of a tokenized format: Field holds converted codes such as "mm" or "nn", AmPm holds
// "ampm", Separator holds "/" or ":", Literal holds text, Zone holds nothing.
struct FormatToken {
    QString text;
    enum Kind { Field, AmPm, Separator, Literal, Zone } kind;
    bool quoted = false; // literal text from quotes, never a separator
};

// A Qt date or time format as codes and literal runs.
std::vector<FormatToken> tokenize(const QString& qt) {
    std::vector<FormatToken> tokens;
    // Adjacent literal characters of the same quotedness merge into one token, so a run such as ".
    // " between fields is one Literal that separatorOf judges whole.
    const auto literal = [&](const QString& text, bool quoted) {
        if (!tokens.empty() && tokens.back().kind == FormatToken::Literal && tokens.back().quoted == quoted)
            tokens.back().text += text;
        else
            tokens.push_back({text, FormatToken::Literal, quoted});
    };
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qt[i];
        // run counts repeats of c; e.g. "yyyy" gives run 4 and one Field "yyyy".
        qsizetype run = 1;
        while (i + run < n && qt[i + run] == c)
            ++run;
        if (c == u'\'') {
            if (run >= 2) { // "''" is a quote mark
                // A run of three quotes gives one quote mark from the first two, and the third
                // then opens a quoted section.
                literal(QString(run / 2, u'\''), true);
                i += run / 2 * 2;
                continue;
            }
            QString text;
            // Inside quotes, a doubled quote stands for one quote mark and a lone one ends the
            // text; an unclosed quote runs to the end of the format.
            for (++i; i < n; ++i) {
                if (qt[i] == u'\'') {
                    if (i + 1 < n && qt[i + 1] == u'\'') {
                        text += u'\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += qt[i];
            }
            literal(text, true);
        } else if (c == u'd' || c == u'M' || c == u'y' || c == u'h' || c == u'H' || c == u'm' || c == u's' ||
                   c == u'z') {
            // Qt's M, m and H become m, n and h, while d, y, h, s and z keep their letter; e.g.
            // "HH:mm" gives the fields "hh" and "nn".
            const QChar code = c == u'M' ? u'm' : c == u'm' ? u'n' : c == u'H' ? u'h' : c;
            tokens.push_back({QString(run, code), FormatToken::Field});
            i += run;
        } else if (c == u'A' || c == u'a') {
            tokens.push_back({QStringLiteral("ampm"), FormatToken::AmPm});
            // Only a following P or p is taken with the A or a; any other next character is read
            // on its own.
            i += i + 1 < n && (qt[i + 1] == u'P' || qt[i + 1] == u'p') ? 2 : 1;
        } else if (c == u't') {
            // Zone tokens carry no text; convertFormat later removes the blanks and brackets
            // around them.
            tokens.push_back({QString(), FormatToken::Zone});
            i += run;
        } else {
            // Any other character, including letters Qt does not read as codes, becomes unquoted
            // literal text.
            literal(QString(c), false);
            ++i;
        }
    }
    return tokens;
}

// The separator a literal run between two fields stands for: its one punctuation or symbol character, with
// blanks and format characters (such as direction marks) around it. Text with a letter, mark or digit in
// it is a word of the locale ("14 h 07", "14 นาฬิกา 07"), not a separator.
std::optional<QChar> separatorOf(const FormatToken& t) {
    // Quoted text is never a separator, even a lone ".".
    if (t.quoted)
        return std::nullopt;
    std::optional<QChar> found;
    for (QChar c : t.text) {
        // Blanks and format characters are skipped, so " . " still counts as "."; " h " fails on
        // its letter and "-/" fails on its second symbol.
        if (c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        if (found || !(c.isPunct() || c.isSymbol()))
            return std::nullopt;
        found = c;
    }
    // All-blank text gives no separator.
    return found;
}

// The first separator that stands alone between two fields.
std::optional<QChar> findSeparator(const std::vector<FormatToken>& tokens) {
    // Only a literal with a Field on both sides counts; in "h:mm AP" the ":" qualifies but the
    // blank before AP does not.
    for (size_t k = 1; k + 1 < tokens.size(); ++k)
        if (tokens[k - 1].kind == FormatToken::Field && tokens[k + 1].kind == FormatToken::Field &&
            tokens[k].kind == FormatToken::Literal)
            if (const std::optional<QChar> c = separatorOf(tokens[k]))
                return c;
    return std::nullopt;
}

// Unquoted occurrences of the separator become its code; literal runs are then joined.
std::vector<FormatToken> markSeparators(const std::vector<FormatToken>& tokens, QChar separator,
                                        QChar separatorCode) {
    std::vector<FormatToken> out;
    const auto literal = [&](const QString& text) {
        // Empty pieces, as between two adjacent separators, add nothing.
        if (text.isEmpty())
            return;
        if (!out.empty() && out.back().kind == FormatToken::Literal)
            out.back().text += text;
        else
            out.push_back({text, FormatToken::Literal});
    };
    for (const FormatToken& t : tokens) {
        if (t.kind != FormatToken::Literal) {
            out.push_back(t);
            continue;
        }
        // A null separatorCode, as for the long date or when no separator was found, leaves every
        // literal as text.
        if (t.quoted || separatorCode.isNull()) {
            literal(t.text);
            continue;
        }
        qsizetype from = 0;
        // Each unquoted occurrence splits the literal, wherever it stands; e.g. ". " with
        // separator "." gives a Separator "/" and a Literal " ".
        for (qsizetype at; (at = t.text.indexOf(separator, from)) >= 0; from = at + 1) {
            literal(t.text.mid(from, at - from));
            out.push_back({QString(separatorCode), FormatToken::Separator});
        }
        literal(t.text.mid(from));
    }
    return out;
}

// Turns a Qt date or time format into the platform's codes. With a separator code ("/" or ":"), the
// separator is the one given, or else the first punctuation or symbol character that stands alone between
// two fields (none when there is no such character); it stands as that code wherever it occurs outside
// quotes. The time zone is left out, as the platform shows none.
QString convertFormat(const QString& qt, QChar separatorCode, std::optional<QChar>& separator) {
    const std::vector<FormatToken> read = tokenize(qt);
    // A separator already known from an earlier call is reused, so the short time keeps the long
    // time's separator; it is searched for only when none is known and a code is wanted.
    if (!separatorCode.isNull() && !separator)
        separator = findSeparator(read);
    std::vector<FormatToken> tokens =
        markSeparators(read, separator.value_or(QChar()), separator ? separatorCode : QChar());
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != FormatToken::Zone)
            continue;
        // Decoration is trimmed from the end of the literal before the zone and the start of the
        // one after; e.g. "HH:mm:ss (t)" ends as "hh:nn:ss".
        if (k > 0 && tokens[k - 1].kind == FormatToken::Literal) {
            QString& before = tokens[k - 1].text;
            while (!before.isEmpty() && isZoneDecoration(before.back()))
                before.chop(1);
        }
        if (k + 1 < tokens.size() && tokens[k + 1].kind == FormatToken::Literal) {
            QString& after = tokens[k + 1].text;
            qsizetype skip = 0;
            while (skip < after.size() && isZoneDecoration(after[skip]))
                ++skip;
            after.remove(0, skip);
        }
    }
    QString out;
    // Zone tokens add their empty text, so the zone vanishes; literals go through appendLiteral so
    // letters and separator characters in them stay literal.
    for (const FormatToken& t : tokens) {
        if (t.kind == FormatToken::Literal)
            appendLiteral(out, t.text);
        else
            out += t.text;
    }
    // Blanks left at either end, such as those before a removed zone, are trimmed.
    return out.trimmed();
}
} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale& locale) {
    TFormatSettings fs;
    const QString dec = locale.decimalPoint();
    if (!dec.isEmpty())
        fs.DecimalSeparator = dec[0];
    // none is passed for the long date, so that format neither takes nor changes a separator.
    std::optional<QChar> dateSeparator, timeSeparator, none;
    // e.g. a short date "dd.MM.yy" becomes "dd/mm/yy" with "." as its separator.
    fs.ShortDateFormat = convertFormat(locale.dateFormat(QLocale::ShortFormat), u'/', dateSeparator);
    fs.LongTimeFormat = convertFormat(locale.timeFormat(QLocale::LongFormat), u':', timeSeparator);
    // The separator of the long time, or of the short time when the long one has none (words between
    // hours and minutes, as in "14 นาฬิกา 07 นาที"); the short time keeps the long one's.
    fs.ShortTimeFormat = convertFormat(locale.timeFormat(QLocale::ShortFormat), u':', timeSeparator);
    fs.LongDateFormat = convertFormat(locale.dateFormat(QLocale::LongFormat), QChar(), none);
    // When no separator was found, the default DateSeparator and TimeSeparator stay.
    fs.DateSeparator = dateSeparator.value_or(fs.DateSeparator);
    fs.TimeSeparator = timeSeparator.value_or(fs.TimeSeparator);
    // Empty AM/PM texts keep the defaults; scanWord never matches an empty word.
    if (!locale.amText().isEmpty())
        fs.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.TimePMString = locale.pmText();
    // An empty conversion, such as that of a format holding only a zone, falls back to a fixed
    // default.
    if (fs.ShortDateFormat.isEmpty())
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (fs.LongTimeFormat.isEmpty())
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    if (fs.ShortTimeFormat.isEmpty())
        fs.ShortTimeFormat = QStringLiteral("hh:nn");
    if (fs.LongDateFormat.isEmpty())
        fs.LongDateFormat = QStringLiteral("dd mmmm yyyy");
    return fs;
}

TFormatSettings& FormatSettings() {
    // The system locale is read on the first call only; assignments through the returned reference
    // are seen by every later caller.
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}

// ---- Floating-point and date-time text ----

namespace {
// Parses an optionally signed decimal or hexadecimal ("$1F", "0x1F") integer into out when it lies
// in [lo, hi]; it returns false for trailing blanks, no digits, a wrong digit or a value out of
// range, leaving out untouched.
bool parseStrict(const QString& text, qint64 lo, qint64 hi, qint64& out) {
    // Leading blanks are accepted, trailing ones are not.
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == u' ')
        ++lead;
    const QString s = text.mid(lead);
    if (s.isEmpty())
        return false;
    bool neg = false;
    int i = 0;
    // The sign comes before the hex prefix, so "-$10" gives -16 while "$-10" fails the digit
    // check.
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        i = 1;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    bool ok = false;
    const QStringView digits = QStringView(s).mid(i);
    // Every remaining character must be a digit of the base, so trailing blanks or a second sign
    // fail here.
    for (QChar c : digits) {
        const bool dec = c >= u'0' && c <= u'9';
        const bool hex = dec || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (base == 10 ? !dec : !hex)
            return false;
    }
    // toULongLong clears ok when the digits exceed 64 bits.
    const qulonglong mag = digits.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (neg) {
        // -(lo + 1) + 1 is the size of lo computed without overflow; for INT32_MIN it is
        // 2147483648, so "-2147483648" gives lo exactly and "-2147483649" fails.
        if (mag > qulonglong(-(lo + 1)) + 1)
            return false;
        out = mag == qulonglong(-(lo + 1)) + 1 ? lo : -qint64(mag);
    } else {
        if (mag > qulonglong(hi))
            return false;
        out = qint64(mag);
    }
    return true;
}
} // namespace

// Throws EConvertError for any text parseStrict rejects, e.g. "12 " or "3000000000".
qint32 StrToInt(const QString& text) {
    qint64 v = 0;
    if (!parseStrict(text, INT32_MIN, INT32_MAX, v))
        raiseInvalidInteger(text);
    return qint32(v);
}

qint64 StrToInt64(const QString& text) {
    qint64 v = 0;
    if (!parseStrict(text, INT64_MIN, INT64_MAX, v))
        raiseInvalidInteger(text);
    return v;
}

// Reports failure by its result instead of throwing, leaving value unchanged.
bool TryStrToInt(const QString& text, qint32& value) {
    qint64 v = 0;
    if (!parseStrict(text, INT32_MIN, INT32_MAX, v))
        return false;
    value = qint32(v);
    return true;
}

// Prints at most 15 significant digits with trailing zeros dropped, using the current decimal
// separator; exponents of 15 or more, or below -4, use the form d.dddE followed by the exponent.
QString FloatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[40];
    // Rounding to 15 significant digits happens here; 0.1 prints as 1.00000000000000e-01, giving
    // digits "1" and exp -1, and ends as "0.1".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    QString digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += QLatin1Char(*p);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const QChar sep = FormatSettings().DecimalSeparator;
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // e.g. 1e20 gives "1E20" and 1.5e-5 gives "1.5E-5".
    if (exp >= 15 || exp < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += sep + digits.mid(1);
        out += u'E';
        out += QString::number(exp);
        return out;
    }
    if (exp >= 0) {
        const int intDigits = exp + 1;
        // e.g. 1200 has digits "12" and exp 3, so two zeros are appended; 12.5 has digits "125"
        // and exp 1 and gives "12.5".
        if (digits.size() <= intDigits) {
            out += digits + QString(intDigits - digits.size(), u'0');
        } else {
            out += digits.left(intDigits) + sep + digits.mid(intDigits);
        }
    } else {
        // e.g. 0.00123 has exp -3: "0", the separator, two zeros, then "123".
        out += u'0';
        out += sep;
        out += QString(-exp - 1, u'0');
        out += digits;
    }
    return out;
}

// Accepts blanks, a sign, digits with at most one decimalSeparator, an optional exponent, then
// blanks; the text is rebuilt with "." and read by the C locale, so "1,5" with separator "," gives
// 1.5. Hex, INF and NAN are refused.
bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    QString plain;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        plain += text[i++];
    int mantissaDigits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        plain += text[i++];
        ++mantissaDigits;
    }
    if (i < n && text[i] == decimalSeparator) {
        plain += u'.';
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            plain += text[i++];
            ++mantissaDigits;
        }
    }
    // At least one mantissa digit is needed, so "." alone and "e5" fail.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        plain += u'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            plain += text[i++];
        int expDigits = 0;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            plain += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    // An infinite or not-a-number result is refused, so a value too large for a double fails
    // rather than becoming infinity.
    if (!ok || std::isinf(v) || std::isnan(v))
        return false;
    value = v;
    return true;
}

// Uses the decimal separator in force at the call.
bool TryStrToFloat(const QString& text, double& value) {
    return TryStrToFloat(text, value, FormatSettings().DecimalSeparator);
}

double StrToFloat(const QString& text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        raiseInvalidFloat(text);
    return v;
}

namespace {
// A cursor over text for date and time parsing; each scan first skips blanks and then moves past a
// match only when it succeeds, so a failed scan can be followed by another at the same place.
class DateTimeScanner {
public:
    // Keeps a reference to text, so the scanner must not outlive it.
    explicit DateTimeScanner(const QString& text) : S(text) {}

    qsizetype pos = 0;

    void skipBlanks() {
        while (pos < S.size() && S[pos] == u' ')
            ++pos;
    }
    bool atEnd() {
        skipBlanks();
        return pos >= S.size();
    }
    bool scanChar(QChar c) {
        skipBlanks();
        if (pos < S.size() && S[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool scanNumber(int& value, int& digits) {
        skipBlanks();
        qsizetype j = pos;
        qint64 v = 0;
        // At most 9 digits are read so the value fits an int; a tenth digit makes the scan fail
        // rather than split the number, e.g. "1234567890".
        while (j < S.size() && S[j] >= u'0' && S[j] <= u'9' && j - pos < 9)
            v = v * 10 + (S[j++].unicode() - u'0');
        if (j == pos || (j < S.size() && S[j] >= u'0' && S[j] <= u'9'))
            return false;
        digits = int(j - pos);
        value = int(v);
        pos = j;
        return true;
    }
    bool scanWord(const QString& word) {
        skipBlanks();
        // A case-insensitive prefix match; an empty word never matches.
        if (word.isEmpty() || QStringView(S).mid(pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        pos += word.size();
        return true;
    }

    // Reads two or three numbers joined by DateSeparator and assigns them to day, month and year
    // by the first d, m or y in ShortDateFormat.
    bool scanDate(double& date) {
        const TFormatSettings& fs = FormatSettings();
        int n[3] = {0, 0, 0};
        int len[3] = {0, 0, 0};
        int count = 0;
        if (!scanNumber(n[0], len[0]))
            return false;
        count = 1;
        // Stops after a third number, so "1/2/3/4" leaves "/4" unread and the caller fails on it.
        while (count < 3 && scanChar(fs.DateSeparator)) {
            if (!scanNumber(n[count], len[count]))
                return false;
            ++count;
        }
        if (count < 2)
            return false;
        // With no d, m or y in the format, month-first order is assumed.
        QChar order = u'm';
        for (QChar c : fs.ShortDateFormat) {
            const QChar l = c.toLower();
            if (l == u'd' || l == u'm' || l == u'y') {
                order = l;
                break;
            }
        }
        int y, m, d, yearDigits;
        int currentYear, cm, cd, h, mi, s, ms;
        // The current year comes from Date(), so a fixed Now override also fixes the year used
        // here.
        DecodeDateTime(Date(), currentYear, cm, cd, h, mi, s, ms);
        // Two numbers are day then month when the format starts with d, otherwise month then day,
        // even for a year-first format; "25/12" under "dd/mm/yyyy" is 25 December of the current
        // year.
        if (count == 2) {
            y = currentYear;
            yearDigits = 4;
            if (order == u'd') {
                d = n[0];
                m = n[1];
            } else {
                m = n[0];
                d = n[1];
            }
        } else if (order == u'd') {
            d = n[0];
            m = n[1];
            y = n[2];
            yearDigits = len[2];
        } else if (order == u'y') {
            y = n[0];
            yearDigits = len[0];
            m = n[1];
            d = n[2];
        } else {
            m = n[0];
            d = n[1];
            y = n[2];
            yearDigits = len[2];
        }
        // A year of one or two digits goes into the 100-year window starting 50 years before the
        // current year: with current year 2024 the base is 1974, so 73 becomes 2073 and 74 becomes
        // 1974; "073" has three digits and stays year 73.
        if (yearDigits <= 2 && y < 100) {
            const int centuryBase = currentYear - 50;
            y += centuryBase / 100 * 100;
            if (y < centuryBase)
                y += 100;
        }
        // Impossible calendar dates such as 31/02 fail here instead of rolling over.
        if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
            return false;
        date = EncodeDate(y, m, d);
        return true;
    }

    // Reads h[:n[:s[.z]]] with the current separators and an optional AM/PM word; a bare hour
    // needs the word, so "3 PM" gives 15:00 while "3" alone fails.
    bool scanTime(double& time) {
        const TFormatSettings& fs = FormatSettings();
        int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
        if (!scanNumber(hour, digits))
            return false;
        bool hasMinutes = false;
        if (scanChar(fs.TimeSeparator)) {
            if (!scanNumber(minute, digits))
                return false;
            hasMinutes = true;
            if (scanChar(fs.TimeSeparator)) {
                if (!scanNumber(second, digits))
                    return false;
                // Milliseconds are read as a count, not a fraction: ":05.5" gives 5 seconds and 5
                // ms.
                if (scanChar(fs.DecimalSeparator)) {
                    if (!scanNumber(msec, digits))
                        return false;
                }
            }
        }
        int pm = -1;
        // The locale's words are tried before the English AM and PM, all without regard to case.
        if (scanWord(fs.TimeAMString) || scanWord(QStringLiteral("AM")))
            pm = 0;
        else if (scanWord(fs.TimePMString) || scanWord(QStringLiteral("PM")))
            pm = 1;
        if (!hasMinutes && pm < 0)
            return false;
        if (pm >= 0) {
            if (hour < 1 || hour > 12)
                return false;
            // 12 AM becomes hour 0 and 12 PM hour 12 (12 % 12 + 0 = 0, 12 % 12 + 12 = 12); hours 0
            // and 13 fail with AM/PM.
            hour = hour % 12 + (pm ? 12 : 0);
        }
        // The 24-hour range is checked after conversion, so "25:00" fails.
        if (hour > 23 || minute > 59 || second > 59 || msec > 999)
            return false;
        time = EncodeTime(hour, minute, second, msec);
        return true;
    }

private:
    const QString& S;
};
} // namespace

// Tries a date with an optional time after it, then a time alone on a fresh scanner; the whole
// text must be used either way, and value is set only on success.
bool TryStrToDateTime(const QString& text, double& value) {
    {
        DateTimeScanner sc(text);
        double date = 0, time = 0;
        if (sc.scanDate(date) && (sc.atEnd() || (sc.scanTime(time) && sc.atEnd()))) {
            // For negative dates the time is subtracted, as fromLocalMsecs does, so date -1 at
            // 06:00 gives -1.25.
            value = date < 0 ? date - time : date + time;
            return true;
        }
    }
    DateTimeScanner sc(text);
    double time = 0;
    if (sc.scanTime(time) && sc.atEnd()) {
        value = time;
        return true;
    }
    return false;
}
