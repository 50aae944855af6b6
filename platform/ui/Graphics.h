#pragma once

#include "Types.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font as the card rows prepare it: colour, style, point size and face. Height (pixels, when > 0) wins
// over Size where a control asks for a character height, as the board's own font does.
struct TFont {
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    int Size = 8;
    int Height = 0;
    QString Name = QStringLiteral("Tahoma");
    bool operator==(const TFont&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    bool operator==(const TBrush&) const = default;
};

QColor toQColor(TColor color);

// Sets one colour role of the widget's palette, leaving the others as they are.
void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color);
