#pragma once
// What a text leaves on the screen: black text drawn on white, its dark pixels counted and bounded.
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <gtest/gtest.h>

// The text in the font, black on white, with a margin of white around it.
inline QImage drawnText(const QFont& font, const QString& text) {
    const QRect box = QFontMetrics(font).boundingRect(text).adjusted(-8, -8, 8, 8);
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(-box.topLeft(), text);
    painter.end();
    return image;
}

inline bool isDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// The number of dark pixels within the area (the whole image when the area is empty).
inline int darkPixels(const QImage& image, QRect area = QRect()) {
    area = area.isEmpty() ? image.rect() : area & image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += isDark(image.pixel(x, y));
    return count;
}

// The smallest rectangle that holds every dark pixel of the area.
inline QRect darkBounds(const QImage& image, QRect area = QRect()) {
    area = area.isEmpty() ? image.rect() : area & image.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isDark(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The text in the font draws with clearly more ink than in the same font not bold.
inline ::testing::AssertionResult drawsBolder(const QFont& font, const QString& text) {
    QFont regular = font;
    regular.setBold(false);
    const int bold = darkPixels(drawnText(font, text));
    const int plain = darkPixels(drawnText(regular, text));
    if (plain > 0 && bold * 4 >= plain * 5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << '"' << text.toStdString() << "\" in " << font.toString().toStdString() << ": " << bold
           << " dark pixels bold, " << plain << " regular";
}
