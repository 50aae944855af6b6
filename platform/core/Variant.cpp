/*
 * Builds and reads variant arrays, tests variants for null and empty, and turns them into text. An
 * array made here is a QVariantMap with a marker key, its items as one list, its low bound and its
 * dimension count. A plain QVariantList also counts as an array with low bound 0. varArrayBounds
 * reads either form, and varArrayGet uses it to check an index before reading.
 */
#include "Variant.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <QDateTime>

namespace {
// An array is stored as a map with its bounds beside the items.
const char* kItems = "items";
const char* kLow = "low";
const char* kDims = "dims";
// Element count of the last dimension of a multi-dimensional array.
const char* kLast = "last";
const char* kMarker = "$vararray";
} // namespace

Variant varNull() {
    return QVariant::fromValue(nullptr);
}

bool varIsNull(const Variant& v) {
    // Null is a valid variant of type std::nullptr_t, as varNull makes it; an invalid variant is
    // empty, not null.
    return v.isValid() && v.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool varIsEmpty(const Variant& v) {
    return !v.isValid();
}

bool varIsArray(const Variant& v) {
    if (v.metaType() == QMetaType::fromType<QVariantList>())
        return true;
    // A map counts as an array only when it carries the marker key.
    return v.metaType() == QMetaType::fromType<QVariantMap>() &&
           v.toMap().contains(QString::fromLatin1(kMarker));
}

Variant VarArray(const QVariantList& items, int lowBound) {
    QVariantMap m;
    m.insert(QString::fromLatin1(kMarker), true);
    m.insert(QString::fromLatin1(kItems), items);
    m.insert(QString::fromLatin1(kLow), lowBound);
    m.insert(QString::fromLatin1(kDims), 1);
    return m;
}

Variant VarArray2D(int rows, int cols) {
    QVariantList items;
    // A two-dimensional array keeps rows * cols empty items in one flat list and stores its count
    // of columns separately: 2 by 3 gives six items and bounds 0 to 2.
    for (int i = 0; i < rows * cols; ++i)
        items.append(QVariant());
    QVariantMap m;
    m.insert(QString::fromLatin1(kMarker), true);
    m.insert(QString::fromLatin1(kItems), items);
    m.insert(QString::fromLatin1(kLow), 0);
    m.insert(QString::fromLatin1(kDims), 2);
    m.insert(QString::fromLatin1(kLast), cols);
    return m;
}

VarArrayBounds varArrayBounds(const Variant& v) {
    VarArrayBounds b;
    if (v.metaType() == QMetaType::fromType<QVariantList>()) {
        b.high = int(v.toList().size()) - 1;
        return b;
    }
    const QVariantMap m = v.toMap();
    b.low = m.value(QString::fromLatin1(kLow)).toInt();
    b.dimensions = m.value(QString::fromLatin1(kDims)).toInt();
    const int count = b.dimensions > 1 ? m.value(QString::fromLatin1(kLast)).toInt()
                                       : int(m.value(QString::fromLatin1(kItems)).toList().size());
    b.high = b.low + count - 1;
    return b;
}

Variant varArrayGet(const Variant& v, int index) {
    const VarArrayBounds b = varArrayBounds(v);
    if (b.dimensions != 1)
        throw EVariantError(QStringLiteral("Variant array index out of bounds"));
    // Example: VarArray of three items with low bound 5 has bounds 5 to 7, and index 6 reads item
    // 1 of the stored list.
    if (index < b.low || index > b.high)
        throw EVariantError(QStringLiteral("Variant array index out of bounds"));
    if (v.metaType() == QMetaType::fromType<QVariantList>())
        return v.toList().at(index);
    return v.toMap().value(QString::fromLatin1(kItems)).toList().at(index - b.low);
}

QString varToStr(const Variant& v) {
    if (!v.isValid() || varIsNull(v))
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // Booleans read True or False; floating-point values go through FloatToStr and so use the
        // decimal separator in force.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(v.toDouble());
    default:
        return v.toString();
    }
}
