#include "Exceptions.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

void Abort() {
    throw EAbort();
}

void raiseInvalidInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void raiseInvalidFloat(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

namespace {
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
    for (QChar c : digits) {
        const bool dec = c >= u'0' && c <= u'9';
        const bool hex = dec || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (base == 10 ? !dec : !hex)
            return false;
    }
    const qulonglong mag = digits.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (neg) {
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

bool TryStrToInt(const QString& text, qint32& value) {
    qint64 v = 0;
    if (!parseStrict(text, INT32_MIN, INT32_MAX, v))
        return false;
    value = qint32(v);
    return true;
}
