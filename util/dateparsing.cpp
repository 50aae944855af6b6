/*
 * Turns a TDateTime into text through a format string of letter codes, and picks a shorter or
 * longer format by how close a value is to today. A Formatter decodes the value once into Parts.
 * append then walks the format from left to right, takes each run of one code letter and adds its
 * text to one shared output buffer. The named formats (ddddd, dddddd, c, t, tt) call append again
 * with the regional settings' own formats, up to a fixed depth. Quoted text is copied as written,
 * and "/" and ":" become the settings' separators.
 */
#include "dateparsing.h"

#include "Clock.h"
#include "FormatSettings.h"

#include <QLocale>
#include <cmath>

namespace {

struct Parts {
    int year, month, day, hour, minute, second, msec;
    int dayOfWeek; // 1 = Monday .. 7 = Sunday
};

// The day of the week comes from QDate, which numbers Monday 1 through Sunday 7. That is the index
// QLocale::dayName takes later.
Parts decode(TDateTime value) {
    Parts p{};
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.minute, p.second, p.msec);
    p.dayOfWeek = QDate(p.year, p.month, p.day).dayOfWeek();
    return p;
}

QString pad(int value, int width) {
    // Zero-fills to at least width digits, so pad(7, 2) gives "07". A wider value is not cut:
    // pad(12345, 4) stays "12345".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Only the ASCII letters are codes, in either case.
QChar asciiUpper(QChar c) {
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
}

// Matches what at position at, ignoring case. It returns false rather than read past the end when
// too little of fmt is left.
bool startsWithText(const QString& fmt, qsizetype at, QLatin1StringView what) {
    if (at + what.size() > fmt.size())
        return false;
    for (qsizetype k = 0; k < what.size(); ++k)
        if (asciiUpper(fmt[at + k]) != asciiUpper(QLatin1Char(what[k])))
            return false;
    return true;
}

class Formatter {
public:
    explicit Formatter(TDateTime value) : FParts(decode(value)) {}

    void append(const QString& fmt, int nesting) {
        // Nested named formats ("ddddd", "c", "t") cannot loop, but cap them anyway.
        if (nesting > 2)
            return;
        // Starts as a non-letter so that a leading "m" means the month. Only letters update it, so
        // in "hh:mm" the ':' does not break the hour-minute pairing and "mm" becomes minutes (N).
        QChar lastToken = u' ';
        const TFormatSettings& fs = FormatSettings();
        const QLocale locale = QLocale::system();
        // Worked out for this level's format only; a nested time format decides its own clock when
        // append runs on it.
        const bool twelveHours = hasAmPm(fmt);
        qsizetype i = 0;
        const qsizetype n = fmt.size();
        while (i < n) {
            const QChar starter = fmt[i];
            QChar token = asciiUpper(starter);
            if (token >= u'A' && token <= u'Z') {
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            // Takes the run of the exact starter character, case included, and returns its length.
            // In "yyyy" c is 4, but "yY" gives two runs of 1.
            auto count = [&]() {
                qsizetype j = i + 1;
                while (j < n && fmt[j] == starter)
                    ++j;
                const qsizetype c = j - i;
                i = j;
                return int(c);
            };
            switch (token.unicode()) {
            case u'Y': {
                const int c = count();
                // One or two letters give two digits (2024 gives "24"); three or more give the
                // full year.
                FOut += c <= 2 ? pad(FParts.year % 100, 2) : pad(FParts.year, 4);
                break;
            }
            case u'M': {
                // One letter gives the plain number, two a zero-padded number, three the short
                // locale name, and four or more the long name.
                const int c = count();
                if (c == 1)
                    FOut += QString::number(FParts.month);
                else if (c == 2)
                    FOut += pad(FParts.month, 2);
                else
                    FOut +=
                        locale.monthName(FParts.month, c == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                break;
            }
            case u'D': {
                // Five d's expand the short date format and six or more the long one, one nesting
                // level deeper.
                const int c = count();
                if (c == 1)
                    FOut += QString::number(FParts.day);
                else if (c == 2)
                    FOut += pad(FParts.day, 2);
                else if (c == 3 || c == 4)
                    FOut +=
                        locale.dayName(FParts.dayOfWeek, c == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                else
                    append(c == 5 ? fs.ShortDateFormat : fs.LongDateFormat, nesting + 1);
                break;
            }
            case u'E':
            case u'G':
                count(); // era codes: no era is shown
                break;
            case u'H': {
                const int c = count();
                int hour = FParts.hour;
                // The 12-hour mapping turns 0 into 12 and 13 into 1; 12 stays 12.
                if (twelveHours) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                FOut += c == 1 ? QString::number(hour) : pad(hour, 2);
                break;
            }
            case u'N': {
                const int c = count();
                FOut += c == 1 ? QString::number(FParts.minute) : pad(FParts.minute, 2);
                break;
            }
            case u'S': {
                const int c = count();
                FOut += c == 1 ? QString::number(FParts.second) : pad(FParts.second, 2);
                break;
            }
            case u'Z': {
                const int c = count();
                // Two or more z's always give three digits, so 5 ms gives "005".
                FOut += c == 1 ? QString::number(FParts.msec) : pad(FParts.msec, 3);
                break;
            }
            case u'T': {
                const int c = count();
                append(c == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, nesting + 1);
                break;
            }
            case u'C':
                count();
                append(fs.ShortDateFormat, nesting + 1);
                // The time is added only when the value is not exactly midnight, so a bare date
                // prints without a time.
                if (FParts.hour != 0 || FParts.minute != 0 || FParts.second != 0 || FParts.msec != 0) {
                    FOut += u' ';
                    append(fs.LongTimeFormat, nesting + 1);
                }
                break;
            case u'A': {
                const bool pm = FParts.hour >= 12;
                if (startsWithText(fmt, i, QLatin1StringView("am/pm"))) {
                    // Copies the format's own letters, so "AM/PM" yields "AM" or "PM" and "am/pm"
                    // yields lower case. The offsets 0 and 3 pick the two halves.
                    FOut += fmt.mid(i + (pm ? 3 : 0), 2);
                    i += 5;
                } else if (startsWithText(fmt, i, QLatin1StringView("a/p"))) {
                    // Offset 0 or 2 picks the letter before or after the slash, in the case the
                    // format wrote it.
                    FOut += fmt[i + (pm ? 2 : 0)];
                    i += 3;
                } else if (startsWithText(fmt, i, QLatin1StringView("ampm"))) {
                    FOut += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else if (startsWithText(fmt, i, QLatin1StringView("aaaa"))) {
                    count();
                    FOut += locale.dayName(FParts.dayOfWeek, QLocale::LongFormat);
                } else if (startsWithText(fmt, i, QLatin1StringView("aaa"))) {
                    count();
                    FOut += locale.dayName(FParts.dayOfWeek, QLocale::ShortFormat);
                } else {
                    // A lone "a" that starts none of the codes is copied as literal text.
                    FOut += starter;
                    ++i;
                }
                break;
            }
            case u'/':
                FOut += fs.DateSeparator;
                ++i;
                break;
            case u':':
                FOut += fs.TimeSeparator;
                ++i;
                break;
            case u'\'':
            case u'"': {
                qsizetype j = i + 1;
                while (j < n && fmt[j] != starter)
                    FOut += fmt[j++];
                // Steps past the closing quote; an unclosed quote has already copied the rest of
                // the format.
                i = j < n ? j + 1 : j;
                break;
            }
            default:
                // Any other character is copied as it stands, including letters with no code, such
                // as "x".
                FOut += starter;
                ++i;
                break;
            }
        }
    }

    // A reference into this Formatter; formatDateTimeText returns a copy of it.
    const QString& text() const { return FOut; }

private:
    // A 12-hour clock is used when the format has an am/pm code, before the hour (as some locales write
    // it) or after.
    static bool hasAmPm(const QString& fmt) {
        for (qsizetype k = 0; k < fmt.size(); ++k) {
            const QChar c = fmt[k];
            if (c == u'\'' || c == u'"') {
                // Quoted text never counts. An unclosed quote ends the search with false, because
                // append copies the rest as literal text.
                const qsizetype close = fmt.indexOf(c, k + 1);
                if (close < 0)
                    return false;
                k = close;
                continue;
            }
            if ((c == u'a' || c == u'A') && (startsWithText(fmt, k, QLatin1StringView("am/pm")) ||
                                             startsWithText(fmt, k, QLatin1StringView("a/p")) ||
                                             startsWithText(fmt, k, QLatin1StringView("ampm"))))
                return true;
        }
        return false;
    }

    // Decoded once in the constructor and shared by every nested append, all of which add to FOut.
    Parts FParts;
    QString FOut;
};

} // namespace

QString formatDateTimeText(const QString& fmt, TDateTime value) {
    Formatter f(value);
    // An empty format falls back to "c": the short date, plus the long time when the value is not
    // midnight.
    if (fmt.isEmpty())
        f.append(QStringLiteral("c"), 0);
    else
        f.append(fmt, 0);
    return f.text();
}

QString formatRelativeDateTime(TDateTime value, TDateTime today) {
    // A zero value gives empty text before any decoding.
    if (value == 0)
        return QString();
    // Equal whole-day parts mean the same calendar day. In "HH:MM" the second M follows H and so
    // prints minutes.
    if (std::trunc(value) == std::trunc(today))
        return formatDateTimeText(QStringLiteral("HH:MM"), value);
    // Within the same year the year is left out. In "dd/MM" the M stays the month because D comes
    // before it.
    if (decode(value).year == decode(today).year)
        return formatDateTimeText(QStringLiteral("dd/MM  HH:MM"), value);
    return formatDateTimeText(QStringLiteral("dd/MM/yy  HH:MM"), value);
}

QString formatRelativeToToday(TDateTime value) {
    // Only the whole-day part and the year of Date() affect the choice of format.
    return formatRelativeDateTime(value, Date());
}
