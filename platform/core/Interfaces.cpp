/*
 * Converts interface identifiers between their braced text form and their four numeric fields, and
 * bounds-checks lookups in the shared list of interface references.
 */
#include "Interfaces.h"

#include "Exceptions.h"

const TGUID IInterface::IID = TGUID::fromString("{00000000-0000-0000-C000-000000000046}");

namespace {
// Reads digits characters into one value, most significant first; a character that is not a hex
// digit adds a zero nibble.
quint64 hexValue(const char* p, int digits) {
    quint64 v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = p[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= quint64(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= quint64(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= quint64(c - 'A' + 10);
    }
    return v;
}
} // namespace

TGUID TGUID::fromString(const char* text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    TGUID g;
    // Offsets count from just past the opening brace: D1 at 0, D2 at 9, D3 at 14, the two D4 bytes
    // before the last dash at 19 and 21, and the six after it from 24.
    const char* p = text + 1;
    g.D1 = quint32(hexValue(p, 8));
    g.D2 = quint16(hexValue(p + 9, 4));
    g.D3 = quint16(hexValue(p + 14, 4));
    g.D4[0] = quint8(hexValue(p + 19, 2));
    g.D4[1] = quint8(hexValue(p + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.D4[2 + i] = quint8(hexValue(p + 24 + 2 * i, 2));
    return g;
}

QString TGUID::toString() const {
    auto hex = [](quint64 v, int width) {
        return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
    };
    QString tail;
    for (int i = 2; i < 8; ++i)
        tail += hex(D4[i], 2);
    return QStringLiteral("{%1-%2-%3-%4%5-%6}")
        .arg(hex(D1, 8), hex(D2, 4), hex(D3, 4), hex(D4[0], 2), hex(D4[1], 2), tail);
}

const IInterfacePtr& TInterfaceList::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return FItems[size_t(index)];
}
