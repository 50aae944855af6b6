// labels: gui
// The fonts the board makes for card rows: each row font follows its own face, size and style, and the
// board's font as it is now, also after it changed.
#include "Ink.h"
#include "PrintQString.h"
#include "cxEdits.h"
#include "renderFrame.h"

#include <QFont>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

TFont rowFont(TFontStyles style, int size, const QString& name = QString(), TColor color = clBlack) {
    TFont f;
    f.Color = color;
    f.Style = style;
    f.Size = size;
    f.Height = 0;
    f.Name = name;
    return f;
}

} // namespace

TEST(BoardRowFonts, eachRowFontKeepsItsOwnFaceSizeAndStyle) {
    TrenderFr board;
    // Asked twice in a row and in between, so that a font made for one request never serves another.
    const struct {
        TFont font;
        bool bold;
        bool strikeOut;
        int pointSize;
    } cases[] = {
        {rowFont(0, 10), false, false, 10},
        {rowFont(fsBold, 10), true, false, 10},
        {rowFont(0, 13), false, false, 13},
        {rowFont(fsStrikeOut, 10, QString(), clGray), false, true, 10},
        {rowFont(0, 10, QString(), clRed), false, false, 10},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            const QFont f = board.rowFont(c.font);
            EXPECT_EQ(f.bold(), c.bold) << pass << " size " << c.font.Size;
            EXPECT_EQ(f.strikeOut(), c.strikeOut) << pass << " size " << c.font.Size;
            EXPECT_EQ(f.pointSize(), c.pointSize) << pass;
        }
    }
    const TFont named = rowFont(0, 10, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(board.rowFont(named).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(board.rowFont(rowFont(0, 10)).family(), board.font().family());
}

TEST(BoardRowFonts, aNewBoardFontReachesTheRowsAtOnce) {
    TrenderFr board;
    const TFont plain = rowFont(0, 10);
    EXPECT_EQ(board.rowFont(plain).family(), board.font().family());
    EXPECT_FALSE(board.rowFont(plain).italic());

    QFont other(QStringLiteral("DejaVu Serif"));
    other.setPixelSize(16);
    other.setItalic(true);
    board.setFont(other);
    const QFont f = board.rowFont(plain);
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Serif"));
    // The row's own style rules: not italic, as before the change.
    EXPECT_FALSE(f.italic());
    EXPECT_EQ(f.pointSize(), 10);
    EXPECT_EQ(board.pieceFont().Name, QStringLiteral("DejaVu Serif"));
}

TEST(BoardRowFonts, boldFacesDrawBolder) {
    TrenderFr board;
    board.show();
    EXPECT_TRUE(drawsBolder(board.ActionPrevBtn->font(), board.ActionPrevBtn->text()));
    EXPECT_TRUE(drawsBolder(board.ActionNextBtn->font(), board.ActionNextBtn->text()));
    // Bold card rows at the sizes the cards use.
    for (const int size : {10, 12, 13})
        EXPECT_TRUE(drawsBolder(board.rowFont(rowFont(fsBold, size)), QStringLiteral("2 x Soup 14:05")))
            << size;
}
