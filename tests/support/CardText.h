/*
 * Flattens a card into one "left|centre|right" string per row, so a test can compare a whole card
 * against a single string list.
 */
#pragma once

#include "touchElement.h"

#include <QStringList>

// "left|centre|right" of every row of a card.
inline QStringList rowsOf(const ITouchElement& card) {
    QStringList rows;
    for (int i = 0; i < card.getRowCount(); ++i) {
        const auto row = card.getRow(i);
        rows << row->getLeftText() + QLatin1Char('|') + row->getCenterText() + QLatin1Char('|') +
                    row->getRightText();
    }
    return rows;
}
