// Conversions of one database value between the types that callers ask for.
#include "FIB.h"
#include "FIBClient.h"
#include "FormatSettings.h"

#include <QDateTime>
#include <cmath>
#include <limits>

using fibclient::pow10i;
using fibclient::rescale;

namespace {

// A scaled integer as decimal text with "." and without trailing zeros: 2000 at scale -3 gives "2".
QString scaledToText(qint64 v, int scale) {
    // A scale of zero or more is brought to scale 0 by rescale, so 5 at scale 2 gives "500"; a
    // result that does not fit raises the server's overflow error.
    if (scale >= 0)
        return QString::number(rescale(v, scale, 0));
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic so that the most negative qint64 can be
    // negated without overflow.
    const quint64 mag = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    QString digits = QString::number(mag);
    const int decimals = -scale;
    // Left zeros are added until there is at least one integer digit: 5 at scale -3 becomes
    // "0005", then "0" and "005", giving "0.005".
    if (digits.size() <= decimals)
        digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
    QString intPart = digits.left(digits.size() - decimals);
    QString frac = digits.right(decimals);
    while (!frac.isEmpty() && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString r = intPart;
    if (!frac.isEmpty())
        r += QLatin1Char('.') + frac;
    if (negative && (intPart != QLatin1String("0") || !frac.isEmpty()))
        r.prepend(QLatin1Char('-'));
    return r;
}

QString floatToText(double v) {
    // Whole values below 1e15 print with no fraction or exponent, so 3.0 gives "3". Every other
    // value prints with 15 significant digits.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

QString dateTimeToText(TDateTime v, TFIBValue::DateKind dk) {
    // Milliseconds are shown only when they are nonzero. A value of unknown kind is written as a
    // full timestamp.
    const QDateTime dt = dateTimeToQDateTime(v);
    switch (dk) {
    case TFIBValue::dkDate:
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    case TFIBValue::dkTime:
        return dt.time().toString(dt.time().msec() ? QStringLiteral("HH:mm:ss.zzz")
                                                   : QStringLiteral("HH:mm:ss"));
    case TFIBValue::dkTimestamp:
        break;
    }
    return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 floatToInt64(double v, const QString& text) {
    // Rounding is half away from zero. The ±9.2e18 bound stays inside the qint64 range, so the
    // cast below is always defined. The error carries the caller's text.
    const double r = std::round(v);
    if (!std::isfinite(r) || r < -9.2e18 || r > 9.2e18)
        raiseInvalidInteger(text);
    return static_cast<qint64>(r);
}

} // namespace

QString TFIBValue::AsString() const {
    // A null value gives an empty string whatever its kind.
    if (FNull)
        return QString();
    switch (FKind) {
    case kText:
        return FText;
    case kInt:
        return scaledToText(FInt, FScale);
    case kFloat:
        return floatToText(FFloat);
    case kDateTime:
        return dateTimeToText(FFloat, FDateKind);
    case kNull:
        break;
    }
    return QString();
}

qint64 TFIBValue::AsInt64() const {
    if (FNull)
        return 0;
    switch (FKind) {
    case kText:
        return StrToInt64(FText.trimmed());
    case kInt:
        // rescale rounds to a whole number, so 2500 at scale -3 gives 3.
        return rescale(FInt, FScale, 0);
    case kFloat:
        // The error text is this value's own text form.
        return floatToInt64(FFloat, AsString());
    case kDateTime:
        // A date and time gives the whole part of its stored number, with the fraction dropped.
        return static_cast<qint64>(std::trunc(FFloat));
    case kNull:
        break;
    }
    return 0;
}

qint32 TFIBValue::AsInteger() const {
    if (FNull)
        return 0;
    // Text is parsed as a 32-bit integer directly and does not go through AsInt64.
    if (FKind == kText)
        return StrToInt(FText.trimmed());
    const qint64 v = AsInt64();
    // Values outside the qint32 range raise with the value's text form.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        raiseInvalidInteger(AsString());
    return static_cast<qint32>(v);
}

double TFIBValue::AsFloat() const {
    if (FNull)
        return 0;
    switch (FKind) {
    case kText: {
        bool ok = false;
        const double v = FText.trimmed().toDouble(&ok);
        if (!ok)
            raiseInvalidFloat(FText);
        return v;
    }
    case kInt:
        // A negative scale divides in floating point, so 12345 at scale -2 gives 123.45. A scale
        // of zero or more multiplies as integers before the conversion.
        return FScale < 0 ? static_cast<double>(FInt) / static_cast<double>(pow10i(-FScale))
                          : static_cast<double>(FInt * pow10i(FScale));
    case kFloat:
    case kDateTime:
        return FFloat;
    case kNull:
        break;
    }
    return 0;
}

TDateTime TFIBValue::AsDateTime() const {
    if (FNull)
        return 0;
    switch (FKind) {
    case kText: {
        const QString t = FText.trimmed();
        // Formats are tried in this order: ISO with milliseconds, space-separated with and without
        // milliseconds, then a date alone at midnight. If none parses, EConvertError is raised.
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(FText));
        return dateTimeFromQDateTime(dt);
    }
    case kInt:
    case kFloat:
    case kDateTime:
        // An integer goes through AsFloat so that its scale applies. Float and date-time values
        // are returned as stored.
        return FKind == kInt ? AsFloat() : FFloat;
    case kNull:
        break;
    }
    return 0;
}

void TFIBValue::setAsString(const QString& v) {
    // Every setter clears the null flag.
    FNull = false;
    FKind = kText;
    FText = v;
}

void TFIBValue::setAsInteger(qint32 v) {
    assignInt(v, 0);
}
void TFIBValue::setAsInt64(qint64 v) {
    assignInt(v, 0);
}
void TFIBValue::setAsFloat(double v) {
    assignFloat(v);
}
void TFIBValue::setAsDateTime(TDateTime v) {
    assignDateTime(v, dkTimestamp);
}
void TFIBValue::setNull() {
    // The kind and any number stay as they were; only the text is dropped.
    FNull = true;
    FText.clear();
}
