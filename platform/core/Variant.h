#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// The general value: empty (an invalid QVariant), null, text, numbers, date, boolean, or an array
// (QVariantList, low bound 0 unless made with VarArray).
using Variant = QVariant;

Variant varNull();
bool varIsNull(const Variant& v);
bool varIsEmpty(const Variant& v);
// The variant's own conversion to text: null and empty give the empty text.
QString varToStr(const Variant& v);

// An array with explicit bounds, as the platform's variant arrays have them.
struct VarArrayBounds {
    int low = 0;
    int high = -1;
    int dimensions = 1;
};
Variant VarArray(const QVariantList& items, int lowBound = 0);
Variant VarArray2D(int rows, int cols);
bool varIsArray(const Variant& v);
// The bounds of the last dimension.
VarArrayBounds varArrayBounds(const Variant& v);
// The element at one position of a one-dimensional array; raises EVariantError for other arrays.
Variant varArrayGet(const Variant& v, int index);
