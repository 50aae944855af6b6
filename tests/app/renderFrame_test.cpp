// labels: gui
#include "Application.h"
#include "Exceptions.h"
#include "Mouse.h"
#include "PrintQString.h"
#include "cxEdits.h"
#include "monitorDM.h"
#include "renderFrame.h"

#include <QAction>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A row with fixed texts, one font for all three, an optional background and hooks to make it fail.
class TestRow : public TInterfacedObject, public ITouchElementRowContent {
public:
    // Size defaults to 6 and style to 0, an empty style set, so rows made by makeCard measure far
    // lower than their minimum height. RowHeightsComeFromTheFontsOfTheirTexts passes sizes of 0
    // and -4 to reach the board's own font.
    TestRow(QString left, QString center, QString right, int minHeight, int size = 6, TFontStyles style = 0)
        : FLeft(std::move(left)), FCenter(std::move(center)), FRight(std::move(right)), FMinHeight(minHeight),
          FSize(size), FStyle(style) {}
    // Lets the board cast the row to ITouchElementRowContent. AnItemThatIsNoCardFailsTheRebuild
    // puts such a row into a card list, where the board's cast to a card fails.
    std::shared_ptr<void> queryInterface(const TGUID& iid) override {
        return queryImpl<ITouchElementRowContent>(this, iid);
    }
    // Only the left text can fail. With failTexts set, any layout or paint that reads this row
    // throws, which the error tests use to see where the board lets an exception out and where it
    // reports it instead.
    QString getLeftText() const override {
        if (failTexts)
            throw Exception(QStringLiteral("row failed"));
        return FLeft;
    }
    QString getRightText() const override { return FRight; }
    QString getCenterText() const override { return FCenter; }
    int getMinHeight() const override { return FMinHeight; }
    // Without a background the brush keeps what the board set, so the card's colour shows behind
    // the row. RowsDrawTheirBackground checks both cases.
    void prepareBackground(TBrush& brush) const override {
        if (background)
            brush.Color = *background;
    }
    // All three texts share one font setup, so a row's height depends only on its texts, FSize,
    // FStyle and FMinHeight.
    void prepareLeftFont(TFont& font) const override { prepare(font); }
    void prepareCenterFont(TFont& font) const override { prepare(font); }
    void prepareRightFont(TFont& font) const override { prepare(font); }

    // These public hooks are set by the tests after construction, often after the card is already
    // on the board, to make later reads fail, change colour or call back into the board.
    bool failTexts = false;
    std::optional<TColor> background;
    std::function<void()> onPrepare;

private:
    // onPrepare runs before the font is filled in, so ALayoutRequestedDuringALayoutIsIgnored can
    // send a re-layout event while the board is in the middle of measuring this row.
    void prepare(TFont& font) const {
        if (onPrepare)
            onPrepare();
        // The colour is forced to black on every call. Any colour the board set before asking is
        // therefore overwritten.
        font.Color = clBlack;
        font.Style = FStyle;
        font.Size = FSize;
    }
    QString FLeft, FCenter, FRight;
    int FMinHeight;
    int FSize;
    TFontStyles FStyle;
};

// A card whose rows, colour and focus are plain public fields. touches counts each touch() so the
// click tests can tell how often the board touched the card.
class TestCard : public TInterfacedObject, public ITouchElement {
public:
    TestCard(int id, int seqNo) : FId(id), FSeqNo(seqNo) {}
    std::shared_ptr<void> queryInterface(const TGUID& iid) override {
        return queryImpl<ITouchElement>(this, iid);
    }
    int getRowCount() const override { return int(rows.size()); }
    // An index outside [0, rows.size()) throws EListError rather than reading past the vector. A
    // board that stays within getRowCount never sees it.
    ITouchElementRowContentPtr getRow(int index) const override {
        if (index < 0 || index >= int(rows.size()))
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return rows[size_t(index)];
    }
    // The count goes up before the hook runs, so a hook that throws still leaves the touch
    // counted. AFailingTouchStillRestoresTheTimerAndRequestsAReload relies on that order.
    void touch() override {
        ++touches;
        if (onTouch)
            onTouch();
    }
    // Defaults to clSilver. The pixel tests expect that colour as QColor(192, 192, 192) in a
    // piece's border and behind rows without their own background.
    TColor getBackgroundColor() const override { return background; }
    int getSeqNo() const override { return FSeqNo; }
    bool isFocused() const override { return focused; }
    int getId() const override { return FId; }
    // The board sets focus through this call. Tests read and also write the plain focused field
    // directly to fake a focus the board did not set.
    void setFocused(bool value) override { focused = value; }

    std::vector<ITouchElementRowContentPtr> rows;
    TColor background = clSilver;
    bool focused = false;
    int touches = 0;
    std::function<void()> onTouch;

private:
    int FId;
    int FSeqNo;
};

using TestCardPtr = std::shared_ptr<TestCard>;

// Rows whose height is their minimum height: a text far lower than that.
TestCardPtr makeCard(const std::vector<int>& rowHeights, int id = 0, int seqNo = 0) {
    // The id and the sequence number are separate, so the digit tests can match on getSeqNo while
    // the reload tests match on getId.
    auto card = std::make_shared<TestCard>(id, seqNo);
    // Each row holds only the text "x" in the default 6-point font, so its height comes out as h
    // and takes h + 1 pixels in a piece.
    for (int h : rowHeights)
        card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("x"), QString(), QString(), h));
    return card;
}

// Hands each card over as its interface, in order. The board's card and column order follows this
// list order.
IInterfaceList listOf(const std::vector<TestCardPtr>& cards) {
    IInterfaceList list = newInterfaceList();
    for (const auto& card : cards)
        list->Add(card->asInterface());
    return list;
}

// The parent the board posts its reload requests to.
class Host : public QWidget {
public:
    int reloadRequests = 0;

protected:
    // Only WM_RENDER_REFRESH events are counted. Every other custom event is ignored.
    void customEvent(QEvent* event) override {
        if (event->type() == WM_RENDER_REFRESH)
            ++reloadRequests;
    }
};

// Records, at each paint of the content area, whether a card's pieces were white.
class PaintWatch : public QObject {
public:
    // Holds a card index rather than a pointer to a piece, because pieces are replaced on each
    // layout. The index is checked against cards().size() at each paint.
    PaintWatch(TrenderFr* board, size_t card) : FBoard(board), FCard(card) {}
    bool sawWhite = false;

protected:
    // Looks only at the first piece's colour at the moment the content area paints. This catches
    // the brief white flash during a touch, which is gone again by the time the click returns.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && FCard < FBoard->cards().size()) {
            const auto& pieces = FBoard->cards()[FCard]->pieces();
            if (!pieces.empty() && pieces.front()->color() == clWhite)
                sawWhite = true;
        }
        // Returning false lets the paint reach the content area as usual.
        return false;
    }

private:
    TrenderFr* FBoard;
    size_t FCard;
};

// The height the board takes above its content area and margins. setContent adds it so that its
// ASSERT_EQ on contentP's size holds.
constexpr int NavigationSpace = 79 + 2 * 3;

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Errors the board routes to the application's handler are collected in errors instead of
        // being shown. Tests compare that list to see an error reported exactly once.
        TApplication::setExceptionHandler([this](const Exception& e) { errors << e.message(); });
        host.resize(1400, 900);
        // The board is a child of host, so its posted reload requests reach Host::customEvent, and
        // deleting host deletes the board.
        board = new TrenderFr(&host);
        host.show();
        // Keys are sent to host with QTest::keyClick, so SetUp asserts the window is active before
        // any test presses Page Down or the arrow keys.
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // The handler captures this. Clearing it stops a later exception from writing into a fixture
    // that no longer exists.
    void TearDown() override { TApplication::setExceptionHandler({}); }

    // The content area of cw by ch pixels with the given margins.
    void setContent(int cw, int ch, int margin = 3) {
        // Example: setContent(468, 300) gives the board a size of 474 by 306 + NavigationSpace.
        // The assertion then confirms that contentP is exactly 468 by 300.
        board->setContentMargins(margin);
        board->setGeometry(0, 0, cw + 2 * margin, ch + 2 * margin + NavigationSpace);
        ASSERT_EQ(board->contentP->size(), QSize(cw, ch));
    }

    // at() is used on both levels, so a layout with fewer cards or pieces than expected fails with
    // an exception rather than reading out of range.
    const TTouchElementPiece& piece(size_t card, size_t index) const {
        return *board->cards().at(card)->pieces().at(index);
    }

    // Lets posted re-layout requests run.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    // Measures a text as the expected row height. It uses Tahoma, the board's face, with
    // mnemonics, so "&Left" measures like "Left", and with tabs expanded.
    int textHeight(const QString& text, int pointSize, bool bold = false) const {
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(pointSize);
        f.setBold(bold);
        return QFontMetrics(f, board->contentP)
            .boundingRect(QRect(0, 0, 100, 1000),
                          Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::AlignTop, text)
            .height();
    }

    Host host;
    TrenderFr* board = nullptr;
    QStringList errors;
};

// --- Column width

struct ColumnCase {
    // The column width asked for in setColumnWidth, with expected as the pixel width that
    // getColumnPixelWidth should report.
    int contentWidth;
    int margin;
    int columnWidth;
    int expected;
    bool buttonsColumnWide = true; // else there is no room for both buttons of that width and the counter
};

TEST_F(BoardTest, ColumnWidthSplitsTheContentIntoEqualSlots) {
    // Expected widths follow slot = columnWidth + 2 * margin, n = contentWidth / slot and width =
    // contentWidth / n - 2 * margin. Example: 692 / 212 gives n = 3, then 692 / 3 - 12 = 218. When
    // n comes out 0 or the slot is not positive, one column is used: 300 - 6 = 294 for slots of 0
    // or -94.
    const ColumnCase cases[] = {
        {692, 6, 200, 218},       // n = 3
        {1066, 3, 150, 171},      // n = 6
        {468, 3, 150, 150},       // exactly three slots
        {100, 3, 150, 94, false}, // narrower than one slot: one column
        {300, 3, 0, 0},           // a slot of the margins alone
        {300, 3, -6, 294, false}, // no slot width at all: one column
        {300, 3, -100, 294, false},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contentWidth << " " << c.margin << " " << c.columnWidth);
        setContent(c.contentWidth, 300, c.margin);
        board->setColumnWidth(c.columnWidth);
        EXPECT_EQ(board->getColumnPixelWidth(), c.expected);
        // Every width lays cards out.
        board->refreshData(listOf({makeCard({30, 30}), makeCard({30})}));
        EXPECT_EQ(board->cards().size(), 2u);
        // In the narrow cases the navigation bar cannot fit Prev, the counter and Next at column
        // width, so Next ends up narrower than a column.
        if (c.buttonsColumnWide)
            EXPECT_EQ(board->ActionNextBtn->width(), c.expected);
        else
            EXPECT_LT(board->ActionNextBtn->width(), c.expected);
    }
}

TEST_F(BoardTest, SetColumnWidthWaitsForTheNextLayout) {
    setContent(468, 300);
    board->refreshData(listOf({makeCard({30})}));
    // The new width is stored but not applied: the existing piece keeps 150 until refreshData lays
    // out again. At 200 the layout gives 468 / 206 = 2 columns of 468 / 2 - 6 = 228.
    board->setColumnWidth(200);
    EXPECT_EQ(piece(0, 0).width(), 150);
    board->refreshData(listOf({makeCard({30})}));
    EXPECT_EQ(piece(0, 0).width(), 228);
}

// --- Cards cut into pieces (content area 468 by 300, margins 3: columns 150 wide at x = 3, 159, 315;
// rows of minimum height h take h + 1; the usable bottom is 297)

struct PieceExpect {
    size_t card;
    int left, top, height, firstRow, lastRow;
    bool openBegin, openEnd;
    int column;
};

struct LayoutCase {
    const char* name;
    std::vector<std::vector<int>> cards;
    std::vector<PieceExpect> pieces;
    int columnCount;
};

TEST_F(BoardTest, CardsAreCutIntoPiecesByTheColumnRules) {
    const std::vector<int> eight(8, 30);
    const std::vector<int> ten(10, 30);
    // Traced for the second case: eight rows of 30 give 8 * 31 + 4 = 252, from y = 3 to 255. The
    // next card would start at 255 + 6 = 261, and its second row would end at 261 + 2 + 21 + 31 =
    // 315, past 297. So the whole card moves to x = 159. A closed piece is its rows plus 4, and
    // the gap between pieces in a column is 6.
    const LayoutCase cases[] = {
        {"a card that fits, then a card without rows",
         {{30, 30, 30}, {}},
         {{0, 3, 3, 3 * 31 + 4, 0, 2, false, false, 0}, {1, 3, 3 + 3 + 97 + 3, 4, 0, -1, false, false, 0}},
         1},
        {"the second row passes the bottom",
         {eight, {20, 30}},
         {{0, 3, 3, 8 * 31 + 4, 0, 7, false, false, 0}, {1, 159, 3, 21 + 31 + 4, 0, 1, false, false, 1}},
         2},
        {"the first row passes the bottom",
         {eight, {40}},
         {{0, 3, 3, 252, 0, 7, false, false, 0}, {1, 159, 3, 45, 0, 0, false, false, 1}},
         2},
        {"the last of three rows passes the bottom: the whole card moves",
         {{200}, {30, 30, 30}},
         {{0, 3, 3, 205, 0, 0, false, false, 0}, {1, 159, 3, 97, 0, 2, false, false, 1}},
         2},
        {"ten rows, row 5 passes the bottom",
         {{120}, ten},
         {{0, 3, 3, 125, 0, 0, false, false, 0},
          {1, 3, 134, 5 * 31 + 6, 0, 4, false, true, 0},
          {1, 159, 3, 5 * 31 + 4, 5, 9, true, false, 1}},
         2},
        {"six rows, row 4 passes the bottom",
         {{150}, {30, 30, 30, 30, 30, 30}},
         {{0, 3, 3, 155, 0, 0, false, false, 0},
          {1, 3, 164, 3 * 31 + 7, 0, 2, false, true, 0},
          {1, 159, 3, 3 * 31 + 4, 3, 5, true, false, 1}},
         2},
        {"three rows ending within 10 pixels of the bottom",
         {{185}, {30, 30, 30}},
         {{0, 3, 3, 190, 0, 0, false, false, 0},
          {1, 3, 199, 31 + 7, 0, 0, false, true, 0},
          {1, 159, 3, 2 * 31 + 4, 1, 2, true, false, 1}},
         2},
        {"a row taller than an empty column",
         {{30, 30, 30, 1000, 30, 30, 30}},
         {{0, 3, 3, 3 * 31 + 6, 0, 2, false, true, 0},
          {0, 159, 3, 1001 + 6, 3, 3, true, true, 1},
          {0, 315, 3, 3 * 31 + 4, 4, 6, true, false, 2}},
         3},
    };
    setContent(468, 300);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TestCardPtr> cards;
        for (const auto& rows : c.cards)
            cards.push_back(makeCard(rows));
        board->refreshData(listOf(cards));
        // The total count first rules out extra pieces. The loop below then checks each expected
        // one in the order its card owns them.
        size_t total = 0;
        for (const auto& card : board->cards())
            total += card->pieces().size();
        EXPECT_EQ(total, c.pieces.size());
        // Tracks, for each card, the next of its pieces to compare. This lets the table list a
        // card's pieces interleaved with those of other cards.
        std::vector<size_t> next(cards.size(), 0);
        for (const PieceExpect& e : c.pieces) {
            const auto& pieces = board->cards().at(e.card)->pieces();
            ASSERT_LT(next[e.card], pieces.size());
            const TTouchElementPiece& p = *pieces[next[e.card]++];
            EXPECT_EQ(p.left(), e.left);
            EXPECT_EQ(p.top(), e.top);
            // Pieces are cut at x = 462, the content width less both margins. The third column,
            // starting at 315, is therefore 147 wide rather than 150.
            EXPECT_EQ(p.width(), std::min(150, 462 - e.left)); // the third column is narrowed
            EXPECT_EQ(p.height(), e.height);
            EXPECT_EQ(p.firstRow(), e.firstRow);
            EXPECT_EQ(p.lastRow(), e.lastRow);
            EXPECT_EQ(p.openBegin(), e.openBegin);
            EXPECT_EQ(p.openEnd(), e.openEnd);
            EXPECT_EQ(p.column(), e.column);
        }
        // columnCount counts every column used, including ones to the right of the visible area.
        // The last case needs three.
        EXPECT_EQ(board->columnCount(), c.columnCount);
    }
}

TEST_F(BoardTest, PiecesInTheCutOffColumnAreNarrowed) {
    // 400 / 156 gives n = 2 and W = 400 / 2 - 6 = 194. Columns step by W + 6 = 200, and the third
    // card lands in a column that lies wholly past the line, so its width is 0.
    setContent(400, 300); // n = 2, W = 194: the columns start at 3, 203 and 403; the line is at 394
    board->refreshData(listOf({makeCard({280}), makeCard({280}), makeCard({280})}));
    EXPECT_EQ(piece(1, 0).left(), 203);
    EXPECT_EQ(piece(1, 0).width(), 191); // 394 - 203
    EXPECT_EQ(piece(2, 0).width(), 0);
    // Only the two columns left of the line count as visible, while all three count towards
    // columnCount.
    EXPECT_EQ(board->visibleColumnCount(), 2);
    EXPECT_EQ(board->columnCount(), 3);
}

TEST_F(BoardTest, RowHeightsComeFromTheFontsOfTheirTexts) {
    setContent(468, 300);
    auto card = std::make_shared<TestCard>(1, 1);
    card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("&Left"), QString(), QString(), 0, 10));
    card->rows.push_back(
        std::make_shared<TestRow>(QString(), QStringLiteral("Big"), QString(), 0, 14, fsBold));
    card->rows.push_back(std::make_shared<TestRow>(QString(), QString(), QStringLiteral("r\tx"), 0, 8));
    // Here the minimum height of 50 is above the text height, so h3 takes the larger of the two.
    card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("x"), QString(), QString(), 50, 8));
    // A size of 0 or less falls back to the board's font and still measures.
    card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("zero"), QString(), QString(), 0, 0));
    card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("neg"), QString(), QString(), 0, -4));
    board->refreshData(listOf({card}));

    const int h0 = textHeight(QStringLiteral("&Left"), 10);
    const int h1 = textHeight(QStringLiteral("Big"), 14, true);
    const int h2 = textHeight(QStringLiteral("r\tx"), 8);
    const int h3 = std::max(50, textHeight(QStringLiteral("x"), 8));
    QFont boardFont(QStringLiteral("Tahoma"));
    boardFont.setPixelSize(16);
    const int h4 = QFontMetrics(boardFont, board->contentP).height();
    ASSERT_GT(h4, 0);
    EXPECT_GT(h1, h0);
    // Each row takes its height plus 1, the two fallback rows take h4 + 1 each, and the piece adds
    // 4 for its edges.
    EXPECT_EQ(piece(0, 0).height(), (h0 + 1) + (h1 + 1) + (h2 + 1) + (h3 + 1) + 2 * (h4 + 1) + 4);
}

TEST_F(BoardTest, SeparatorsAreThinLinesInsideAndSmallGapsAtTheEdges) {
    setContent(468, 300);
    auto card = std::make_shared<TestCard>(1, 1);
    // A row with no text and no minimum height is 2 high at either end of a card and 10 high
    // between rows. A minimum height above that, such as 15, wins.
    card->rows.push_back(std::make_shared<TestRow>(QString(), QString(), QString(), 0)); // first: 2
    card->rows.push_back(std::make_shared<TestRow>(QStringLiteral("x"), QString(), QString(), 30));
    card->rows.push_back(std::make_shared<TestRow>(QString(), QString(), QString(), 0));  // middle: 10
    card->rows.push_back(std::make_shared<TestRow>(QString(), QString(), QString(), 15)); // middle: 15
    card->rows.push_back(std::make_shared<TestRow>(QString(), QString(), QString(), 0));  // last: 2
    board->refreshData(listOf({card}));
    const TTouchElementPiece& p = piece(0, 0);
    // Summing 2 + 1, 30 + 1, 10 + 1, 15 + 1 and 2 + 1, then adding 4 for the edges, gives 70.
    EXPECT_EQ(p.height(), 3 + 31 + 11 + 16 + 3 + 4);

    // grab() paints the content area into an image, so the pixel checks see what a paint actually
    // draws.
    const QImage image = board->contentP->grab().toImage();
    const QColor black(Qt::black);
    // The inner area starts 2 pixels inside the piece's left edge. innerRight is the first pixel
    // past the inner area on the right.
    const int innerLeft = p.left() + 2;
    const int innerRight = p.left() + p.width() - 2;
    // This is the top of the first middle separator row: the piece top, 2 for the edge, 3 for the
    // empty first row and 31 for the "x" row.
    const int middleTop = p.top() + 2 + 3 + 31;
    // The line runs from innerLeft + 10 to innerRight - 11 inclusive. The pixels just outside it,
    // at + 9 and at - 10, are not black.
    EXPECT_EQ(image.pixelColor(innerLeft + 10, middleTop + 5), black);
    EXPECT_EQ(image.pixelColor(innerRight - 11, middleTop + 5), black);
    EXPECT_NE(image.pixelColor(innerLeft + 9, middleTop + 5), black);
    EXPECT_NE(image.pixelColor(innerRight - 10, middleTop + 5), black);
    // The second middle separator starts 11 below the first. Its line is also found 5 pixels down.
    EXPECT_EQ(image.pixelColor(innerLeft + 10, middleTop + 11 + 5), black);
    // No line in the gaps at the top and the bottom.
    for (int x = innerLeft; x < innerRight; ++x) {
        // ASSERT rather than EXPECT stops at the first black pixel instead of reporting up to one
        // failure per column of pixels.
        ASSERT_NE(image.pixelColor(x, p.top() + 2), black) << x;
        ASSERT_NE(image.pixelColor(x, p.top() + p.height() - 3), black) << x;
    }
}

TEST_F(BoardTest, OpenEndsShowWedges) {
    setContent(468, 300);
    // The ten-row card splits exactly as in the "ten rows, row 5 passes the bottom" layout case.
    // Its first piece has an open end and its second an open beginning, while card 0 stays closed.
    board->refreshData(listOf({makeCard({120}), makeCard(std::vector<int>(10, 30))}));
    const QImage image = board->contentP->grab().toImage();
    const QColor black(Qt::black);
    // Checks one pixel row for a black run exactly half wide and centred in the piece. The pixels
    // just past each end of the run must not be black, so a wider run fails the check.
    const auto wedge = [&](const TTouchElementPiece& p, int y, int half) {
        const int w = p.width();
        return image.pixelColor(p.left() + (w - half) / 2, p.top() + y) == black &&
               image.pixelColor(p.left() + (w + half) / 2 - 1, p.top() + y) == black &&
               image.pixelColor(p.left() + (w - half) / 2 - 1, p.top() + y) != black &&
               image.pixelColor(p.left() + (w + half) / 2, p.top() + y) != black;
    };
    const TTouchElementPiece& closed = piece(0, 0);
    const TTouchElementPiece& first = piece(1, 0);
    const TTouchElementPiece& second = piece(1, 1);
    // The wedge widens by 16 pixels for each row it moves away from the open edge: 4, 20 and 36 at
    // 2, 3 and 4 from the bottom of the first piece.
    EXPECT_TRUE(wedge(first, first.height() - 2, 4));
    EXPECT_TRUE(wedge(first, first.height() - 3, 20));
    EXPECT_TRUE(wedge(first, first.height() - 4, 36));
    EXPECT_FALSE(wedge(first, 1, 4));
    // On an open beginning the same widths appear at 1, 2 and 3 from the top, pointing the other
    // way.
    EXPECT_TRUE(wedge(second, 1, 4));
    EXPECT_TRUE(wedge(second, 2, 20));
    EXPECT_TRUE(wedge(second, 3, 36));
    EXPECT_FALSE(wedge(second, second.height() - 2, 4));
    EXPECT_FALSE(wedge(closed, 1, 4));
    EXPECT_FALSE(wedge(closed, closed.height() - 2, 4));
    // The piece's colour shows in its border and behind its rows.
    EXPECT_EQ(image.pixelColor(closed.left(), closed.top()), QColor(192, 192, 192));
}

TEST_F(BoardTest, RowsDrawTheirBackground) {
    setContent(468, 300);
    auto card = makeCard({30, 30});
    // card->rows holds the base interface, so the cast back to TestRow is needed to set a field on
    // it.
    std::static_pointer_cast<TestRow>(card->rows[1])->background = clRed;
    board->refreshData(listOf({card}));
    const TTouchElementPiece& p = piece(0, 0);
    const QImage image = board->contentP->grab().toImage();
    // The first row sets no background, so at 5 pixels into it the card's own clSilver shows.
    EXPECT_EQ(image.pixelColor(p.left() + 100, p.top() + 2 + 5), QColor(192, 192, 192));
    // The last row's background reaches down to the inner bottom.
    EXPECT_EQ(image.pixelColor(p.left() + 100, p.top() + 2 + 31 + 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(p.left() + 100, p.top() + p.height() - 3), QColor(Qt::red));
    // The bottom pixel row belongs to the border, which stays in the card colour even under a
    // coloured last row.
    EXPECT_EQ(image.pixelColor(p.left() + 100, p.top() + p.height() - 1), QColor(192, 192, 192));
}

TEST_F(BoardTest, DegenerateSizesEndEveryLayout) {
    std::vector<TestCardPtr> cards;
    for (int i = 0; i < 5; ++i)
        cards.push_back(makeCard({30, 1000, 30, 30, 2000, 30}));
    // Areas of 5 by 5, 0 by 0 and 468 by 1 leave no row room to fit. Layout must still end, each
    // card must still get pieces, and with rows of 1000 and 2000 each piece is taller than its
    // column.
    for (QSize size : {QSize(5, 5), QSize(0, 0), QSize(468, 1)}) {
        SCOPED_TRACE(size.width());
        setContent(size.width(), size.height());
        board->refreshData(listOf(cards));
        for (const auto& card : board->cards()) {
            // Each card must be placed even when nothing fits, and its pieces must cover rows 0 to
            // 5 in order with no gap, overlap or empty range.
            ASSERT_FALSE(card->pieces().empty());
            int row = 0;
            for (const auto& p : card->pieces()) {
                EXPECT_EQ(p->firstRow(), row);
                EXPECT_GE(p->lastRow(), p->firstRow());
                row = p->lastRow() + 1;
            }
            EXPECT_EQ(row, 6);
        }
    }
}

TEST_F(BoardTest, AnEmptyListHidesTheNavigation) {
    setContent(468, 300);
    board->refreshData(newInterfaceList());
    EXPECT_EQ(board->columnCount(), 0);
    EXPECT_EQ(board->visibleColumnCount(), 0);
    EXPECT_FALSE(board->ActionPrevBtn->isEnabled());
    EXPECT_FALSE(board->ActionNextBtn->isEnabled());
    EXPECT_FALSE(board->colInfoL->isVisible());
    // The counter keeps a text while hidden. For an empty board that text is "1 : 0 / 0".
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("1 : 0 / 0"));
    // A null list is handled like an empty one rather than failing.
    board->refreshData(nullptr);
    EXPECT_EQ(board->columnCount(), 0);
    // Keys on an empty board do nothing.
    for (QAction* a :
         {board->ActionNextBon, board->ActionPrevBon, board->ActionNextColumn, board->ActionPrevColumn,
          board->ActionEditSelected, board->ActionScrollNext, board->ActionScrollPrev})
        a->trigger();
    EXPECT_TRUE(errors.isEmpty());
}

// --- Paging (one card per column; three of them in view)

std::vector<TestCardPtr> columnCards(int count, int firstId = 1) {
    std::vector<TestCardPtr> cards;
    // A row of minimum height 280 takes 281 + 4 = 285, from y = 3 to 288. No second card fits
    // below it, so card i lands in column i.
    for (int i = 0; i < count; ++i)
        cards.push_back(makeCard({280}, firstId + i, firstId + i));
    return cards;
}

TEST_F(BoardTest, PagingMovesByOneColumnAndShowsTheCounter) {
    setContent(468, 300);
    board->refreshData(listOf(columnCards(3)));
    // Three cards fill the three visible columns exactly, so both buttons are disabled and the
    // counter is hidden.
    EXPECT_FALSE(board->ActionPrevBtn->isEnabled());
    EXPECT_FALSE(board->ActionNextBtn->isEnabled());
    EXPECT_FALSE(board->colInfoL->isVisible());

    board->refreshData(listOf(columnCards(5)));
    EXPECT_EQ(board->columnCount(), 5);
    // The counter reads first visible column : last visible column / column count, counted from 1.
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("1 : 3 / 5"));
    EXPECT_TRUE(board->colInfoL->isVisible());
    EXPECT_FALSE(board->ActionPrevBtn->isEnabled());
    EXPECT_TRUE(board->ActionNextBtn->isEnabled());

    // Page Up at the first column leaves the board where it was.
    QTest::keyClick(&host, Qt::Key_PageUp);
    EXPECT_EQ(board->firstVisibleColumn(), 0);
    QTest::keyClick(&host, Qt::Key_PageDown);
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("2 : 4 / 5"));
    // After one Page Down, column 1 is drawn where column 0 was, at x = 3.
    EXPECT_EQ(piece(1, 0).left(), 3);
    QTest::mouseClick(board->ActionNextBtn, Qt::LeftButton);
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("3 : 5 / 5"));
    EXPECT_TRUE(board->ActionPrevBtn->isEnabled());
    EXPECT_FALSE(board->ActionNextBtn->isEnabled());
    QTest::keyClick(&host, Qt::Key_PageDown);
    EXPECT_EQ(board->firstVisibleColumn(), 2);
    // The first visible column is shifted to x = 3. Column 0 therefore sits 2 * 156 to the left,
    // at x = -309, where 156 is the width plus both margins.
    EXPECT_EQ(piece(0, 0).left(), 3 - 2 * 156);

    // A resize keeps the first visible column.
    setContent(624, 300);
    EXPECT_EQ(board->firstVisibleColumn(), 2);
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("3 : 5 / 5"));

    QTest::mouseClick(board->ActionPrevBtn, Qt::LeftButton);
    QTest::keyClick(&host, Qt::Key_PageUp);
    // Prev and then Page Up each move back one column: from 2 to 1 and then to 0, showing columns
    // 1 to 4 of 5.
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("1 : 4 / 5"));
    EXPECT_FALSE(board->ActionPrevBtn->isEnabled());
}

TEST_F(BoardTest, AColumnWiderThanHalfTheBarLeavesPrevTheCounterAndNextSideBySide) {
    struct Case {
        int barWidth;
        int columnWidth;
        bool columnWide; // the buttons stay as wide as a column
    };
    const Case cases[] = {
        {1024, 2000, false}, {1024, 600, false}, {1280, 2000, false}, {1280, 150, true}, {1024, 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.barWidth << " " << c.columnWidth);
        board->setColumnWidth(c.columnWidth);
        // With a 3-pixel margin on each side, the content area is the bar width less 6.
        setContent(c.barWidth - 6, 300); // the bar is as wide as the content area
        // Twelve one-column cards ensure that Next is enabled at every width. The first Next then
        // makes Prev enabled too.
        board->refreshData(listOf(columnCards(12)));
        board->ActionScrollNext->trigger();
        ASSERT_EQ(board->firstVisibleColumn(), 1);

        // Maps a control's rectangle into navigationP coordinates, so the three controls can be
        // compared with each other and with the bar's own rect.
        const auto onBar = [this](QWidget* control) {
            return QRect(control->mapTo(board->navigationP, QPoint(0, 0)), control->size());
        };
        const QRect prev = onBar(board->ActionPrevBtn);
        const QRect counter = onBar(board->colInfoL);
        const QRect next = onBar(board->ActionNextBtn);
        for (QWidget* control :
             std::initializer_list<QWidget*>{board->ActionPrevBtn, board->colInfoL, board->ActionNextBtn}) {
            EXPECT_TRUE(control->isVisible()) << control->objectName().toStdString();
            EXPECT_TRUE(board->navigationP->rect().contains(onBar(control)))
                << control->objectName().toStdString();
        }
        EXPECT_LT(prev.right(), counter.left());
        EXPECT_LT(counter.right(), next.left());
        // The counter must never be squeezed below the width its text needs.
        EXPECT_GE(counter.width(), board->colInfoL->sizeHint().width());
        EXPECT_EQ(prev.width(), next.width());
        if (c.columnWide)
            EXPECT_EQ(next.width(), board->getColumnPixelWidth());
        else
            EXPECT_LT(next.width(), board->getColumnPixelWidth());

        mouse::click(board->ActionPrevBtn, board->ActionPrevBtn->rect().center());
        EXPECT_EQ(board->firstVisibleColumn(), 0);
        // A touch at the bar's left end is one on Prev, never on Next.
        board->ActionScrollNext->trigger();
        // x = 5 is at the left end of the bar. After moving to column 1 again, a touch there must
        // act as Prev and bring the board back to column 0.
        mouse::click(board->navigationP, QPoint(5, board->navigationP->height() / 2));
        EXPECT_EQ(board->firstVisibleColumn(), 0);
    }
}

TEST_F(BoardTest, AReloadReturnsToTheFirstColumnOnlyWhenAllCardsAreScrolledAway) {
    setContent(468, 300);
    board->refreshData(listOf(columnCards(6)));
    for (int i = 0; i < 3; ++i)
        board->ActionScrollNext->trigger();
    ASSERT_EQ(board->firstVisibleColumn(), 3);
    ASSERT_EQ(board->colInfoL->text(), QStringLiteral("4 : 6 / 6"));

    // Column 3 still exists among four, so the board keeps its place, and the counter becomes "4 :
    // 4 / 4" with only one column in view.
    board->refreshData(listOf(columnCards(4)));
    EXPECT_EQ(board->firstVisibleColumn(), 3);
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("4 : 4 / 4"));
    EXPECT_TRUE(board->ActionPrevBtn->isEnabled());

    // Two columns leave column 3 with nothing in it, so the board goes back to column 0 and the
    // cards are drawn from x = 3 again.
    board->refreshData(listOf(columnCards(2)));
    EXPECT_EQ(board->firstVisibleColumn(), 0);
    EXPECT_EQ(piece(0, 0).left(), 3);
    EXPECT_FALSE(board->colInfoL->isVisible());

    board->refreshData(listOf(columnCards(6)));
    board->ActionScrollNext->trigger();
    ASSERT_EQ(board->firstVisibleColumn(), 1);
    // An empty list also resets the board to column 0, even though it was on column 1.
    board->refreshData(newInterfaceList());
    EXPECT_EQ(board->firstVisibleColumn(), 0);
}

TEST_F(BoardTest, AReloadKeepsTheFocusById) {
    setContent(468, 300);
    auto first = columnCards(6);
    board->refreshData(listOf(first));
    // The focus change only posts a re-layout. settle runs it, and that run scrolls the sixth
    // card's column 5 into view as the last visible one, at first column 3.
    board->cards()[5]->setFocused(true);
    settle();
    EXPECT_EQ(board->firstVisibleColumn(), 3);

    // The same ticket, now in column 1, is focused again and scrolled into view.
    auto second = columnCards(6, 10);
    // The new card with id 6 stands in column 1. Focus follows the id, not the position or the
    // object, and the board scrolls left so that column 1 becomes the first visible.
    second[1] = makeCard({280}, 6, 6);
    board->refreshData(listOf(second));
    settle();
    EXPECT_TRUE(second[1]->focused);
    EXPECT_EQ(board->firstVisibleColumn(), 1);
    // The focused card's piece is drawn in clLime rather than its own colour.
    EXPECT_EQ(piece(1, 0).color(), clLime);
    for (size_t i = 0; i < second.size(); ++i) {
        if (i != 1) {
            EXPECT_FALSE(second[i]->focused) << i;
        }
    }

    // Gone: nothing is focused.
    auto third = columnCards(6, 20);
    board->refreshData(listOf(third));
    for (const auto& c : third)
        EXPECT_FALSE(c->focused);
}

// Cards that fill `columns` whole columns of a content area 300 high: three rows of 90 a column.
using Spans = std::vector<std::pair<int, int>>; // id, columns

// Three rows of 90 take 3 * 91 + 4 = 277 of a 300-high column and a fourth does not fit. A card of
// 3 * columns rows therefore fills exactly that many columns.
std::vector<TestCardPtr> spanning(const Spans& spans) {
    std::vector<TestCardPtr> cards;
    for (const auto& [id, columns] : spans)
        cards.push_back(makeCard(std::vector<int>(size_t(3 * columns), 90), id, id));
    return cards;
}

// One column each.
Spans singles(std::initializer_list<int> ids) {
    Spans spans;
    for (int id : ids)
        spans.emplace_back(id, 1);
    return spans;
}

// A reload follows the focused card only where it took the card off the page it stood on: a page the cook
// turned to stays, also where it shows a later part of the card. A card wider than the page shows its head.
TEST_F(BoardTest, AReloadScrollsTheFocusedCardIntoViewOnlyWhereItWasInView) {
    enum class Focus { Set, Down, Click };
    const struct Case {
        const char* name;
        int contentWidth = 468; // three columns in view; 156: one
        int columnWidth = 150;
        Spans before = singles({1, 2, 3, 4, 5, 6});
        int pagedBefore = 0; // Page Down before the focus
        Spans shrunk = {};   // a reload before the focus
        int focusedId = 1;
        Focus focus = Focus::Set;
        // Which of the focused card's pieces is clicked when focus is Focus::Click. The pieces are
        // counted from the card's head.
        size_t piece = 0;                             // the piece clicked
        int focusedAt = 0;                            // the first visible column after the focus
        int pagedTo = 0;                              // and after the pages turned then
        Spans reloaded = singles({1, 2, 3, 4, 5, 6}); // at both reloads
        // Expected after both reloads. It shows where the board stands, so a case can see that the
        // page was kept or that the board followed the card.
        const char* counter = "1 : 3 / 6";            // after each
        int focusedAfter = 1;                         // 0: none
    } cases[] = {
        {.name = "in view", .focusedId = 2, .focusedAfter = 2},
        {.name = "in view, moved by the reload",
         .focusedId = 2,
         .reloaded = singles({10, 11, 12, 13, 14, 2}),
         .counter = "4 : 6 / 6",
         .focusedAfter = 2},
        {.name = "paged out of view", .pagedTo = 2, .counter = "3 : 5 / 6"},
        {.name = "paged out of view, moved by the reload",
         .pagedTo = 2,
         .reloaded = singles({10, 11, 12, 13, 14, 1}),
         .counter = "3 : 5 / 6"},
        {.name = "gone",
         .pagedTo = 2,
         .reloaded = singles({10, 11, 12, 13, 14, 15}),
         .counter = "3 : 5 / 6",
         .focusedAfter = 0},
        {.name = "in the first column in view, moved by the reload",
         .focusedId = 2,
         .pagedTo = 1,
         .reloaded = singles({10, 11, 12, 13, 14, 2}),
         .counter = "4 : 6 / 6",
         .focusedAfter = 2},
        {.name = "in the last column in view, moved by the reload",
         .focusedId = 4,
         .focusedAt = 1,
         .pagedTo = 1,
         .reloaded = singles({4, 10, 11, 12, 13, 14}),
         .counter = "1 : 3 / 6",
         .focusedAfter = 4},
        {.name = "just before the first column in view, moved by the reload",
         .pagedTo = 1,
         .reloaded = singles({10, 11, 12, 13, 14, 1}),
         .counter = "2 : 4 / 6"},
        {.name = "just after the last column in view, moved by the reload",
         .focusedId = 4,
         .focusedAt = 1,
         .pagedTo = 0,
         .reloaded = singles({10, 11, 12, 13, 14, 4}),
         .counter = "1 : 3 / 6",
         .focusedAfter = 4},
        {.name = "two pieces, paged to the second",
         .before = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         .pagedTo = 1,
         .reloaded = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         .counter = "2 : 4 / 6"},
        {.name = "two pieces, paged to the second, moved by the reload",
         .before = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
         .pagedTo = 1,
         .reloaded = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 2}},
         .counter = "4 : 6 / 6"},
        {.name = "one column a page, in view, moved by the reload",
         .contentWidth = 156,
         .before = singles({1, 2, 3, 4}),
         .focusedId = 2,
         .focusedAt = 1,
         .pagedTo = 1,
         .reloaded = singles({1, 3, 4, 2}),
         .counter = "4 : 4 / 4",
         .focusedAfter = 2},
        {.name = "one column a page, just before it, moved by the reload",
         .contentWidth = 156,
         .before = singles({1, 2, 3, 4}),
         .focusedId = 2,
         .focusedAt = 1,
         .pagedTo = 2,
         .reloaded = singles({1, 3, 4, 2}),
         .counter = "3 : 3 / 4",
         .focusedAfter = 2},
        {.name = "one column a page, just after it, moved by the reload",
         .contentWidth = 156,
         .before = singles({1, 2, 3, 4}),
         .focusedId = 2,
         .focusedAt = 1,
         .pagedTo = 0,
         .reloaded = singles({1, 3, 4, 2}),
         .counter = "1 : 1 / 4",
         .focusedAfter = 2},
        {.name = "wider than the page, touched on its head",
         .columnWidth = 2000,
         .before = {{1, 4}, {2, 1}},
         .focus = Focus::Click,
         .reloaded = {{1, 4}, {2, 1}},
         .counter = "1 : 1 / 5"},
        {.name = "wider than the page, touched on a later piece",
         .contentWidth = 156,
         .before = {{1, 4}, {2, 1}},
         .pagedBefore = 2,
         .focus = Focus::Click,
         .piece = 2,
         .reloaded = {{1, 4}, {2, 1}},
         .counter = "1 : 1 / 5"},
        {.name = "wider than the page, focused from a partly empty last page",
         .before = {{1, 4}, {2, 1}, {3, 1}},
         .pagedBefore = 3,
         .shrunk = {{1, 4}, {2, 1}},
         .focus = Focus::Down,
         .reloaded = {{1, 4}, {2, 1}},
         .counter = "1 : 3 / 5"},
    };
    // From the cases, focusing scrolls just far enough to show the card's head: column 3 seen from
    // columns 0 to 2 gives first column 1. A reload then scrolls again only if the focused card
    // was in view before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty list brings the board back to column 0 and drops the previous case's cards
        // before the new column width is set.
        board->refreshData(newInterfaceList());
        board->setColumnWidth(c.columnWidth);
        setContent(c.contentWidth, 300);
        board->refreshData(listOf(spanning(c.before)));
        for (int i = 0; i < c.pagedBefore; ++i)
            QTest::keyClick(&host, Qt::Key_PageDown);
        ASSERT_EQ(board->firstVisibleColumn(), c.pagedBefore);
        // The shrinking reload must not move the board. The later Down key then starts from a
        // partly empty last page.
        if (!c.shrunk.empty()) {
            board->refreshData(listOf(spanning(c.shrunk)));
            ASSERT_EQ(board->firstVisibleColumn(), c.pagedBefore);
        }
        // Each before list puts id k at index k - 1, so the id gives the card's index.
        const size_t focused = size_t(c.focusedId - 1);
        switch (c.focus) {
        case Focus::Set:
            board->cards()[focused]->setFocused(true);
            break;
        case Focus::Down:
            QTest::keyClick(&host, Qt::Key_Down);
            break;
        case Focus::Click:
            // Clicks the centre of the chosen piece, which both touches and focuses the card, like
            // the touch tests.
            mouse::click(board->contentP, piece(focused, c.piece).bounds().center());
            break;
        }
        // Scrolling to the focused card is posted, so it only shows after the posted events have
        // run.
        settle();
        ASSERT_TRUE(board->cards()[focused]->touchElement()->isFocused());
        ASSERT_EQ(board->firstVisibleColumn(), c.focusedAt);
        // At most five page keys are sent each way, so a board that never reaches pagedTo fails
        // the assertion below instead of looping forever.
        for (int i = 0; i < 5 && board->firstVisibleColumn() < c.pagedTo; ++i)
            QTest::keyClick(&host, Qt::Key_PageDown);
        for (int i = 0; i < 5 && board->firstVisibleColumn() > c.pagedTo; ++i)
            QTest::keyClick(&host, Qt::Key_PageUp);
        ASSERT_EQ(board->firstVisibleColumn(), c.pagedTo);

        // A second reload with the same list checks that the state after the first one holds.
        // Example: the board must not keep scrolling after the card has been followed once.
        for (int reload = 0; reload < 2; ++reload) {
            SCOPED_TRACE(reload);
            const std::vector<TestCardPtr> reloaded = spanning(c.reloaded);
            board->refreshData(listOf(reloaded));
            settle();
            EXPECT_EQ(board->colInfoL->text(), QString::fromLatin1(c.counter));
            for (const TestCardPtr& r : reloaded)
                EXPECT_EQ(r->focused, r->getId() == c.focusedAfter) << r->getId();
        }
        // Without a focused card Up would move focus to the last card, which this check is not
        // about.
        if (c.focusedAfter == 0)
            continue;
        // An arrow key moves the focus on from the card and shows the head of the card it went to.
        QTest::keyClick(&host, Qt::Key_Up);
        settle();
        const auto& cards = board->cards();
        const auto next = std::find_if(cards.begin(), cards.end(), [](const TTouchElementPtr& card) {
            return card->touchElement()->isFocused();
        });
        ASSERT_NE(next, cards.end());
        // A card may span several columns, so the check is on the column of its first piece, the
        // head. It must lie within the visible columns, with at least one counted when none is
        // visible.
        const int head = (*next)->pieces().front()->column();
        EXPECT_GE(head, board->firstVisibleColumn());
        EXPECT_LT(head, board->firstVisibleColumn() + std::max(1, board->visibleColumnCount()));
    }
}

TEST_F(BoardTest, FocusingScrollsTheCardIntoView) {
    setContent(468, 300);
    board->refreshData(listOf(columnCards(6)));
    // With nothing focused, Up goes to the last card, in column 5, and scrolls so that column is
    // the last visible: first 3 of columns 0 to 5.
    QTest::keyClick(&host, Qt::Key_Up); // no focus: the last card
    settle();
    EXPECT_EQ(board->firstVisibleColumn(), 3);
    EXPECT_EQ(board->colInfoL->text(), QStringLiteral("4 : 6 / 6"));
    // Down from the last card wraps to the first, and the board scrolls back to column 0.
    QTest::keyClick(&host, Qt::Key_Down); // the last card: the first one
    settle();
    EXPECT_EQ(board->firstVisibleColumn(), 0);
    EXPECT_EQ(piece(0, 0).color(), clLime);
    EXPECT_EQ(piece(5, 0).color(), clSilver);
}

// --- Focus moves. Column 0: A0 (3..98), A1 (104..199), A2 (205..300); column 1: B0 (3..104), which only
// touches A1.

class FocusTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        setContent(468, 300);
        // Rows of 90 give pieces 95 high at y = 3, 104 and 205. Card 4's piece is 101 high and
        // would start at 306, so it goes to column 1 at y = 3 to 104.
        cards = {makeCard({90}, 1), makeCard({90}, 2), makeCard({90}, 3), makeCard({96}, 4)};
        board->refreshData(listOf(cards));
        ASSERT_EQ(piece(3, 0).left(), 159);
        // The assertion confirms that B0 ends exactly where A1 begins, so the two touch without
        // overlapping. RightAndLeftNeedAVerticalOverlap depends on this.
        ASSERT_EQ(piece(3, 0).bottom(), piece(1, 0).top());
    }
    // Reads the fields, not the board, and fails the test if more than one card is focused. It
    // returns -1 for none.
    int focused() const {
        int result = -1;
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i]->focused) {
                EXPECT_EQ(result, -1) << "two cards focused";
                result = int(i);
            }
        return result;
    }
    // Sends the key to host, runs the posted re-layout and returns the index of the card focused
    // afterwards.
    int press(Qt::Key key) {
        QTest::keyClick(&host, key);
        settle();
        return focused();
    }
    std::vector<TestCardPtr> cards;
};

TEST_F(FocusTest, UpAndDownWrapAround) {
    EXPECT_EQ(press(Qt::Key_Down), 0);
    EXPECT_EQ(press(Qt::Key_Down), 1);
    EXPECT_EQ(press(Qt::Key_Up), 0);
    // Up from the first card wraps to the last, card 3.
    EXPECT_EQ(press(Qt::Key_Up), 3);
    EXPECT_EQ(press(Qt::Key_Down), 0);
    // Colours are checked after the moves, so the board must have redrawn card 3 back to clSilver
    // when focus left it.
    EXPECT_EQ(piece(0, 0).color(), clLime);
    EXPECT_EQ(piece(3, 0).color(), clSilver);
}

TEST_F(FocusTest, RightAndLeftNeedAVerticalOverlap) {
    EXPECT_EQ(press(Qt::Key_Right), 0); // no focus: the first card
    EXPECT_EQ(press(Qt::Key_Right), 3); // A0 overlaps B0
    EXPECT_EQ(press(Qt::Key_Right), 0); // nothing right of the last column
    // Moves focus to A1 by writing the fields directly, without a layout. The next key press reads
    // this state from the cards.
    cards[1]->focused = true;
    cards[0]->focused = false;
    // Right from A1 finds no overlapping card in column 1, since B0 only touches it, and falls
    // back to the first card.
    EXPECT_EQ(press(Qt::Key_Right), 0); // B0 only touches A1
    EXPECT_EQ(press(Qt::Key_Left), 3);  // nothing left of column 0: the last card
    EXPECT_EQ(press(Qt::Key_Left), 0);  // A2 and A1 do not overlap B0, A0 does
    for (auto& c : cards)
        c->focused = false;
    EXPECT_EQ(press(Qt::Key_Left), 3); // no focus: the last card
    // None of the arrow keys touched a card, whether it moved focus or fell back.
    EXPECT_EQ(cards[0]->touches + cards[1]->touches + cards[2]->touches + cards[3]->touches, 0);
}

TEST_F(FocusTest, EnterAndSpaceTouchTheFocusedCard) {
    // With no card focused, Return touches nothing and raises no error.
    QTest::keyClick(&host, Qt::Key_Return); // no focus: nothing
    EXPECT_EQ(cards[0]->touches, 0);
    press(Qt::Key_Down);
    QTest::keyClick(&host, Qt::Key_Return);
    QTest::keyClick(&host, Qt::Key_Space);
    // Return and Space each touch the focused card once, so there are two touches.
    EXPECT_EQ(cards[0]->touches, 2);
    EXPECT_EQ(host.reloadRequests, 0); // posted, not sent
    settle();
    // Each touch posts one reload request to the parent. Both arrive only once the posted events
    // are processed.
    EXPECT_EQ(host.reloadRequests, 2);
}

// --- Touch

TEST_F(BoardTest, ATouchFlashesTouchesAndRequestsAReload) {
    setContent(468, 300);
    auto cards = columnCards(2);
    board->refreshData(listOf(cards));
    // Watches card 1 at each paint of the content area, so the white flash is seen although the
    // card is lime again once the click returns.
    PaintWatch watch(board, 1);
    board->contentP->installEventFilter(&watch);
    bool timerDuringTouch = true;
    // Records whether the reload timer was running while the card was being touched. The board
    // stops the timer for the touch and starts it again afterwards.
    cards[1]->onTouch = [&] { timerDuringTouch = board->refreshTimer->isActive(); };

    const QPoint center = piece(1, 0).bounds().center();
    QTest::mouseMove(board->contentP, center);
    // The cursor becomes a pointing hand over any piece, as the mouse move over card 1 shows.
    EXPECT_EQ(board->contentP->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(board->contentP, Qt::LeftButton, {}, center);
    EXPECT_EQ(cards[1]->touches, 1);
    EXPECT_TRUE(cards[1]->focused);
    // The card was painted white at least once during the click, between press and release.
    EXPECT_TRUE(watch.sawWhite);
    EXPECT_FALSE(timerDuringTouch);
    EXPECT_TRUE(board->refreshTimer->isActive());
    EXPECT_EQ(piece(1, 0).color(), clLime);
    settle();
    EXPECT_EQ(host.reloadRequests, 1);

    // Outside every piece: nothing.
    QTest::mouseMove(board->contentP, QPoint(400, 295));
    // The point (400, 295) lies below the piece in column 2, at no card, so the cursor is not a
    // hand there and a click touches nothing.
    EXPECT_NE(board->contentP->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(board->contentP, Qt::LeftButton, {}, QPoint(400, 295));
    EXPECT_EQ(cards[0]->touches + cards[1]->touches, 1);

    // A stopped reload timer stays stopped.
    board->refreshTimer->stop();
    // The timer is restored to how it was before the touch. Having been stopped, it stays stopped
    // after card 0 is touched.
    QTest::mouseClick(board->contentP, Qt::LeftButton, {}, piece(0, 0).bounds().center());
    EXPECT_EQ(cards[0]->touches, 1);
    EXPECT_FALSE(board->refreshTimer->isActive());
    // Touching card 0 took the focus from card 1.
    EXPECT_FALSE(cards[1]->focused);

    // Back to the state it had, also when the touch itself started it.
    cards[0]->onTouch = [&] { board->refreshTimer->start(); };
    // Even when the touched card starts the timer itself, the board puts it back to stopped, the
    // state it had when the touch began.
    QTest::mouseClick(board->contentP, Qt::LeftButton, {}, piece(0, 0).bounds().center());
    EXPECT_EQ(cards[0]->touches, 2);
    EXPECT_FALSE(board->refreshTimer->isActive());
    board->contentP->removeEventFilter(&watch);
}

// Two cards side by side, one per column; below them (y 290) lies no card.
class ClickTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        setContent(468, 300);
        cards = columnCards(2);
        board->refreshData(listOf(cards));
    }
    // The centre of the card's only piece. Each column card has one piece in this layout.
    QPoint on(size_t card) const { return piece(card, 0).bounds().center(); }
    std::vector<int> touches() const { return {cards[0]->touches, cards[1]->touches}; }
    std::vector<TestCardPtr> cards;
};

TEST_F(ClickTest, APressAndAReleaseOnTheSameCardTouchItOnce) {
    QWidget* content = board->contentP;
    // Pieces end at y = 288, so y = 290 in card 0's column lies on no card.
    const QPoint gap(on(0).x(), 290);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> expected;
    };
    // A card is touched only when the left button is pressed and released over the same card.
    // Pressing or releasing elsewhere touches nothing, and so do other buttons. A double click
    // counts as one touch.
    const std::vector<Case> cases = {
        {"click", [&] { mouse::click(content, on(0)); }, {1, 0}},
        {"moved within the card",
         [&] {
             mouse::press(content, on(0));
             mouse::release(content, on(0) + QPoint(30, 100));
         },
         {1, 0}},
        {"double click", [&] { mouse::doubleClick(content, on(1)); }, {0, 1}},
        {"released off every card",
         [&] {
             mouse::press(content, on(0));
             mouse::release(content, gap);
         },
         {0, 0}},
        {"released outside the board",
         [&] {
             mouse::press(content, on(0));
             mouse::release(content, QPoint(board->width() + 50, 20));
         },
         {0, 0}},
        {"released on another card",
         [&] {
             mouse::press(content, on(0));
             mouse::release(content, on(1));
         },
         {0, 0}},
        {"pressed off every card",
         [&] {
             mouse::press(content, gap);
             mouse::release(content, on(0));
         },
         {0, 0}},
        {"right button", [&] { mouse::click(content, on(0), Qt::RightButton); }, {0, 0}},
        {"middle button", [&] { mouse::click(content, on(0), Qt::MiddleButton); }, {0, 0}},
        {"right double click", [&] { mouse::doubleClick(content, on(0), Qt::RightButton); }, {0, 0}},
    };
    // The counters are reset before each case, so one case's touches never count in the next.
    for (const Case& c : cases) {
        for (auto& card : cards)
            card->touches = 0;
        c.act();
        EXPECT_EQ(touches(), c.expected) << c.name;
    }
    // The hand cursor stays over the cards.
    QTest::mouseMove(content, on(1));
    EXPECT_EQ(content->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ClickTest, APressHeldOverARebuildTouchesTheSameCard) {
    QWidget* content = board->contentP;
    // The pieces are laid out again: the card is the same.
    mouse::press(content, on(0));
    // A posted WM_RENDER_REFRESH rebuilds the pieces while the button is still down. Once settled,
    // the release must still match the same card.
    QCoreApplication::postEvent(board, new QEvent(WM_RENDER_REFRESH));
    settle();
    mouse::release(content, on(0));
    EXPECT_EQ(touches(), (std::vector<int>{1, 0}));

    // A reload makes new cards: the one with the pressed card's id counts as the pressed one.
    auto reloaded = columnCards(2);
    mouse::press(content, on(1));
    // The reload replaces the pressed card with a new object carrying the same id. The release
    // over it touches the new card, not the old one.
    board->refreshData(listOf(reloaded));
    mouse::release(content, on(1));
    EXPECT_EQ(reloaded[1]->touches, 1);
    EXPECT_EQ(reloaded[0]->touches + cards[1]->touches, 0);

    // After the reload another ticket lies where the pressed one was.
    auto swapped = std::vector<TestCardPtr>{makeCard({280}, 2, 2), makeCard({280}, 1, 1)};
    // The card pressed had id 1. After the swap, id 2 lies under the release, so nothing is
    // touched.
    mouse::press(content, on(0));
    board->refreshData(listOf(swapped));
    mouse::release(content, on(0));
    EXPECT_EQ(swapped[0]->touches + swapped[1]->touches, 0);

    // Cards that share an id are still told apart while the pressed one is on the board.
    auto twins = std::vector<TestCardPtr>{makeCard({280}, 7, 1), makeCard({280}, 7, 2)};
    // Both cards have id 7. The pressed card is still on the board, so releasing over the other
    // twin does not count as releasing over the pressed one.
    board->refreshData(listOf(twins));
    mouse::press(content, on(0));
    mouse::release(content, on(1));
    EXPECT_EQ(twins[0]->touches + twins[1]->touches, 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(BoardTest, AFailingTouchStillRestoresTheTimerAndRequestsAReload) {
    setContent(468, 300);
    auto cards = columnCards(1);
    // The hook throws after the touch is counted.
    cards[0]->onTouch = [] { throw Exception(QStringLiteral("touch failed")); };
    board->refreshData(listOf(cards));
    try {
        // click() called directly passes the exception on to its caller, unlike a mouse press.
        board->cards()[0]->click();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("touch failed"));
    }
    // The timer is running again, the card keeps its focus and a reload request is still posted
    // despite the exception.
    EXPECT_TRUE(board->refreshTimer->isActive());
    EXPECT_TRUE(cards[0]->focused);
    settle();
    EXPECT_EQ(host.reloadRequests, 1);

    // From a press, the error goes to the application's handling.
    QTest::mouseClick(board->contentP, Qt::LeftButton, {}, piece(0, 0).bounds().center());
    // The same exception raised from a mouse click goes to the handler set in SetUp, exactly once.
    EXPECT_EQ(errors, QStringList{QStringLiteral("touch failed")});
}

TEST_F(BoardTest, ALayoutInsideAModalTouchKeepsThePiecesUntilTheTouchReturns) {
    setContent(468, 300);
    auto cards = columnCards(6);
    auto replacement = columnCards(3, 40);
    int relayouts = 0;
    const TTouchElementPiece* touchedPiece = nullptr;
    int touchedRow = -1;
    // The touch opens a modal dialog. Its exec runs a nested event loop, so posted re-layouts and
    // reloads run before the touch returns.
    cards[5]->onTouch = [&] {
        QDialog dialog(&host);
        // Runs inside the dialog's loop. By then the posted re-layout from focusing card 5 has run
        // and scrolled the board to column 3, which is stored in relayouts.
        QTimer::singleShot(0, &dialog, [&] {
            // The re-layout the focus change posted has run inside this loop by now and replaced the
            // touched piece, which is still there to read.
            relayouts = board->firstVisibleColumn();
            // The board now shows a new piece for card 5. The old one, saved before the click,
            // must still be readable and report row 0 as its last.
            EXPECT_NE(&piece(5, 0), touchedPiece);
            touchedRow = touchedPiece->lastRow();
            // A reload and a further re-layout are started inside the modal loop before it closes.
            // The next posted call closes the dialog.
            board->refreshData(listOf(replacement));
            QCoreApplication::postEvent(board, new QEvent(WM_RENDER_REFRESH));
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        });
        dialog.exec();
    };
    board->refreshData(listOf(cards));
    // Saves the address of the piece that is about to be touched, so the nested loop can read it
    // after the pieces have been rebuilt.
    touchedPiece = &piece(5, 0);
    board->cards()[5]->click();
    EXPECT_EQ(relayouts, 3);
    EXPECT_EQ(touchedRow, 0);
    EXPECT_EQ(cards[5]->touches, 1);
    // Once the touch has returned and the events have run, the three replacement cards are on the
    // board from column 0. Of the parent, one reload request arrived.
    settle();
    ASSERT_EQ(board->cards().size(), 3u);
    EXPECT_EQ(board->cards()[0]->touchElement()->getId(), 40);
    EXPECT_EQ(board->firstVisibleColumn(), 0);
    EXPECT_EQ(host.reloadRequests, 1);
}

// --- Digit entry

TEST_F(BoardTest, TypedDigitsTouchTheCardWithThatNumberAfterAPause) {
    setContent(468, 300);
    // Two cards share sequence number 12. The one earlier in the list, cards[1], is expected to
    // win.
    auto cards = std::vector<TestCardPtr>{makeCard({30}, 1, 1), makeCard({30}, 2, 12), makeCard({30}, 3, 7),
                                          makeCard({30}, 4, 12)};
    board->refreshData(listOf(cards));
    // The pause is 500 ms. Each digit goes into kbNumberSelected and the touch waits for the timer
    // to fire.
    EXPECT_EQ(board->kbTimer->interval(), 500);
    EXPECT_FALSE(board->kbTimer->isActive());

    board->numberCharPresssed(QLatin1Char('1'));
    board->numberCharPresssed(QLatin1Char('2'));
    // Digits append in typed order, so '1' then '2' gives "12" and nothing is touched yet.
    EXPECT_EQ(board->kbNumberSelected(), QStringLiteral("12"));
    EXPECT_EQ(cards[1]->touches, 0);
    // Waits up to 5 s for the timer. Then the first card with sequence number 12 is touched and
    // focused, and the typed text is emptied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards[1]->touches == 1; }, 5000));
    EXPECT_EQ(cards[0]->touches, 0);
    EXPECT_EQ(cards[3]->touches, 0); // the first card with the number
    EXPECT_TRUE(board->kbNumberSelected().isEmpty());
    EXPECT_TRUE(cards[1]->focused);

    // No leading zeros: 0 then 7 matches nothing.
    board->numberCharPresssed(QLatin1Char('0'));
    // "07" is not read as 7, so card 2, whose sequence number is 7, is not touched and the text is
    // still emptied.
    board->numberCharPresssed(QLatin1Char('7'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !board->kbTimer->isActive(); }, 5000));
    EXPECT_EQ(cards[2]->touches, 0);
    EXPECT_TRUE(board->kbNumberSelected().isEmpty());

    // A failing touch: the typed text is emptied all the same and the error is reported.
    cards[2]->onTouch = [] { throw Exception(QStringLiteral("seven failed")); };
    // The single digit '7' reaches card 2. Its hook throws, yet the text is emptied and the
    // message is reported once.
    board->numberCharPresssed(QLatin1Char('7'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards[2]->touches == 1; }, 5000));
    EXPECT_TRUE(board->kbNumberSelected().isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("seven failed")});
}

// --- Timers, messages, errors

TEST_F(BoardTest, TheReloadTimerAsksTheParentForAReload) {
    // The reload timer runs every 5000 ms from the start, without a call to start it.
    EXPECT_EQ(board->refreshTimer->interval(), 5000);
    EXPECT_TRUE(board->refreshTimer->isActive());
    // At 1 ms, at least two requests arrive within the wait, so each firing of the timer posts
    // one.
    board->refreshTimer->setInterval(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.reloadRequests >= 2; }, 5000));
    // Stopped while the board rebuilds, then set back.
    board->refreshData(newInterfaceList());
    // refreshData stops the timer while it rebuilds and starts it again only if it was running
    // before, as the stopped case after it shows.
    EXPECT_TRUE(board->refreshTimer->isActive());
    board->refreshTimer->stop();
    board->refreshData(newInterfaceList());
    EXPECT_FALSE(board->refreshTimer->isActive());
}

TEST_F(BoardTest, AnItemThatIsNoCardFailsTheRebuild) {
    setContent(468, 300);
    IInterfaceList list = listOf({makeCard({30})});
    // The row's interface is added to the list as an extra item. It is not a card, so the board's
    // cast fails while the list is rebuilt.
    list->Add(std::make_shared<TestRow>(QString(), QString(), QString(), 0)->asInterface());
    try {
        board->refreshData(list);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message names the interface id that the board's cast asked for.
        EXPECT_EQ(e.message(), QStringLiteral("Invalid cast to {66D5A37A-3A9A-4847-B941-67743A91F4E6}"));
    }
    // The timer is restored on the failing path too.
    EXPECT_TRUE(board->refreshTimer->isActive());
    ASSERT_EQ(board->cards().size(), 1u);
    // The card that came before the bad item is kept but has no pieces, because the failure came
    // before any layout.
    EXPECT_TRUE(board->cards()[0]->pieces().empty());
}

TEST_F(BoardTest, RowErrorsPassToTheCallerOfALayoutAndNeverLeaveAPaint) {
    setContent(468, 300);
    auto card = makeCard({30, 30});
    auto row = std::static_pointer_cast<TestRow>(card->rows[1]);
    row->failTexts = true;
    // A failing row during refreshData reaches the caller. The board is no longer rebuilding
    // afterwards and holds no columns.
    EXPECT_THROW(board->refreshData(listOf({card})), Exception);
    EXPECT_FALSE(board->inRecreate());
    EXPECT_EQ(board->columnCount(), 0);

    row->failTexts = false;
    // Once the row works again, a posted re-layout builds the card into one column with one piece.
    QCoreApplication::postEvent(board, new QEvent(WM_RENDER_REFRESH));
    settle();
    EXPECT_EQ(board->columnCount(), 1);
    ASSERT_EQ(board->cards()[0]->pieces().size(), 1u);

    row->failTexts = true;
    // A failing row during a paint does not throw out of repaint. The error goes to the handler,
    // once.
    board->contentP->repaint();
    EXPECT_EQ(errors, QStringList{QStringLiteral("row failed")});
}

TEST_F(BoardTest, ACardThatCannotDrawItselfLeavesTheOthersDrawnAndIsReportedOncePerPaint) {
    setContent(468, 300);
    auto cards = columnCards(3);
    board->refreshData(listOf(cards));
    std::static_pointer_cast<TestRow>(cards[0]->rows[0])->failTexts = true;
    std::static_pointer_cast<TestRow>(cards[1]->rows[0])->failTexts = true;

    // Two cards fail while one paint is done, yet only one error is reported for that paint.
    const QImage image = board->contentP->grab().toImage();
    EXPECT_EQ(errors, QStringList{QStringLiteral("row failed")});
    // Four pixels inside the third card's bottom-right corner still show its colour, so the cards
    // after a failing one are drawn.
    const QPoint inLastCard = piece(2, 0).bounds().bottomRight() - QPoint(4, 4);
    EXPECT_EQ(image.pixelColor(inLastCard), QColor(192, 192, 192));
}

TEST_F(BoardTest, ALayoutRequestedDuringALayoutIsIgnored) {
    setContent(468, 300);
    auto cards = columnCards(4);
    int nested = 0;
    // While card 2's font is being prepared, a re-layout event is sent straight to the board and
    // handled at once, in the middle of the running layout.
    std::static_pointer_cast<TestRow>(cards[2]->rows[0])->onPrepare = [&] {
        QEvent relayout(WM_RENDER_REFRESH);
        QCoreApplication::sendEvent(board, &relayout);
        ++nested;
    };
    board->refreshData(listOf(cards));
    // The hook is removed before anything else can lay out again, so only the first layout sees
    // nested requests.
    std::static_pointer_cast<TestRow>(cards[2]->rows[0])->onPrepare = nullptr;
    EXPECT_GT(nested, 0);
    // The nested requests changed nothing: all four cards got one column and one piece each.
    EXPECT_EQ(board->columnCount(), 4);
    for (size_t i = 0; i < cards.size(); ++i)
        EXPECT_EQ(board->cards()[i]->pieces().size(), 1u) << i;
}

TEST_F(BoardTest, CheckNewBonsHandsTheWholeListToTheTicketSource) {
    // A TmonitorDMF exists while checkNewBons runs.
    TmonitorDMF monitor;
    board->refreshData(listOf(columnCards(1)));
    // The fixture cards are no tickets: the ticket source's cast tells that it got them.
    try {
        // Column cards are not IBon objects, so the failing cast is what shows that the list
        // reached the ticket source.
        board->checkNewBons();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid cast to ") + IBon::IID.toString());
    }
}

TEST_F(BoardTest, TheBoardUsesTahoma) {
    // QFontInfo reports the family that was actually resolved, not only the one requested.
    EXPECT_EQ(QFontInfo(board->font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(board->font().pixelSize(), 16);
    EXPECT_TRUE(board->ActionNextBtn->font().bold());
    EXPECT_EQ(board->ActionNextBtn->text(), QStringLiteral("Next (Page Down)"));
    EXPECT_EQ(board->ActionPrevBtn->text(), QStringLiteral("Prev (Page Up)"));
    // Space is the second shortcut of the action for the selected card. This matches
    // EnterAndSpaceTouchTheFocusedCard, where Space touches the focused card.
    EXPECT_EQ(board->ActionEditSelected->shortcuts().value(1), QKeySequence(Qt::Key_Space));
}

} // namespace
