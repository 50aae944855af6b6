#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QtGlobal>

// The regional settings in force: read once from the locale at the first use; tests assign them.
struct TFormatSettings {
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
    // Platform format codes: "d", "m", "y" date parts, "h", "n", "s" time parts, "/" and ":" separators.
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongDateFormat = QStringLiteral("dd mmmm yyyy");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");

    // The date separator from the short date format, the time separator from the long time format (or the
    // short one): punctuation or a symbol standing alone between two fields; "/" and ":" when there is none.
    static TFormatSettings fromLocale(const QLocale& locale);
};

TFormatSettings& FormatSettings();

// Strict 32-bit conversion: leading blanks, an optional sign and decimal digits (or "$" or "0x" and hex
// digits), nothing after them; raises otherwise.
qint32 StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
// True and the value when the text is a strict whole number in 32-bit range.
bool TryStrToInt(const QString& text, qint32& value);
// The platform's general floating-point text: up to 15 significant digits, the decimal separator in force,
// no thousands separator; scientific ("1E20", "1.5E-7") beyond 15 integer digits or below 0.0001.
QString FloatToStr(double value);
// Optional blanks and sign, digits with one optional decimal separator (the one in force unless given),
// an optional exponent ("E", sign, digits), optional trailing blanks. False for anything else or overflow.
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator);
// As TryStrToFloat; raises EConvertError "'x' is not a valid floating point value".
double StrToFloat(const QString& text);
// A date, a date and a time, or a time alone, read by the regional settings in force: the order of day,
// month and year as ShortDateFormat has it, DateSeparator, TimeSeparator, optional seconds and
// milliseconds, optional AM/PM; two-digit years lie within 50 years before or after the current year.
bool TryStrToDateTime(const QString& text, double& value);
