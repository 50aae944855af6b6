/*
 * Converts a TColor to a QColor from its red, green and blue parts, and changes one palette role
 * of a widget.
 */
#include "Graphics.h"

#include <QWidget>

QColor toQColor(TColor color) {
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

void setPaletteColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}
