/*
 * Builds regional settings from a locale. The decimal point is taken as given, and the short date
 * and long time formats pass through convertFormat, which rewrites Qt codes into the platform's
 * codes and records the first separator character it meets. FormatSettings reads the system locale
 * once and hands out one shared, writable instance.
 */
#include "FormatSettings.h"

namespace {
// Turns a Qt date or time format into the platform's codes and finds its separator.
QString convertFormat(const QString& qt, QChar& separator, bool time) {
    QString out;
    bool sepFound = false;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // Quoted text in Qt formats is copied without the quotes.
            ++i;
            while (i < qt.size() && qt[i] != u'\'')
                out += qt[i++];
            continue;
        }
        if (c.isLetter()) {
            if (c == u'M')
                out += u'm';
            else if (c == u'm')
                out += u'n';
            else if (c == u'H')
                out += u'h';
            else if (c == u'A' || c == u'a' || c == u't')
                continue;
            else
                out += c;
            continue;
        }
        // The first non-blank, non-letter character outside quotes becomes the separator, and
        // every later occurrence becomes "/" or ":"; e.g. "dd.MM.yyyy" gives separator "." and
        // "dd/mm/yyyy".
        if (!sepFound && c != u' ') {
            separator = c;
            sepFound = true;
        }
        if (c == separator)
            out += time ? u':' : u'/';
        else
            out += c;
    }
    return out.trimmed();
}
} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale& locale) {
    TFormatSettings fs;
    const QString dec = locale.decimalPoint();
    if (!dec.isEmpty())
        fs.DecimalSeparator = dec[0];
    fs.ShortDateFormat = convertFormat(locale.dateFormat(QLocale::ShortFormat), fs.DateSeparator, false);
    fs.LongTimeFormat = convertFormat(locale.timeFormat(QLocale::LongFormat), fs.TimeSeparator, true);
    // An empty conversion falls back to the struct's default format.
    if (fs.ShortDateFormat.isEmpty())
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    if (fs.LongTimeFormat.isEmpty())
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

TFormatSettings& FormatSettings() {
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}
