/*
 * Lays out and paints a board of cards in columns of equal width, splits a card's rows into pieces
 * across columns, scrolls by whole columns, and turns clicks, keys and typed numbers into focus
 * changes and touches. TrenderFr holds one TTouchElement per item of the loaded list. recreate
 * clears every card's pieces and passes one TLayoutCursor through all cards in list order, and
 * each card keeps adding pieces until TTouchElementPiece::layoutRows reports no more. drawRow both
 * measures (null painter) and paints, so the laid-out heights match what is drawn. While
 * FTouchDepth is above zero, freed cards and pieces are parked in retired lists until the
 * outermost endTouch.
 */
#include "renderFrame.h"

#include "Application.h"
#include "Exceptions.h"
#include "Fonts.h"
#include "Graphics.h"
#include "cfgDM.h"
#include "cxEdits.h"
#include "ifcobj.h"
#include "monitorDM.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace {

// Pixel height of the navigation strip along the board's bottom edge. NavigationMargin surrounds
// it, and layoutControls subtracts both before it sizes the content area.
constexpr int NavigationHeight = 79;
constexpr int NavigationMargin = 3;
// A height no row reaches. The measuring rectangle uses it, so the measured text height does not
// depend on the row rectangle's own height.
constexpr int MeasureHeight = 1 << 16;
// Shared by drawing and measuring. A single "&" in a row's text becomes an underline and is not
// drawn, and tabs are expanded.
constexpr int TextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs;

// Stops a timer for the length of a scope and puts it back into the state it had, also on an exception.
[[nodiscard]] auto pauseTimer(QTimer* timer) {
    const bool active = timer->isActive();
    timer->stop();
    // The guard is returned by value, so the timer stays stopped until the caller's variable
    // leaves scope. A timer that was inactive is stopped again, in case something started it in
    // the meantime.
    return qScopeGuard([timer, active] {
        if (active)
            timer->start();
        else
            timer->stop();
    });
}

} // namespace

// --- TTouchElementPiece

TTouchElementPiece::TTouchElementPiece(ITouchElementPtr touchElement, TrenderFr* board)
    : FTouchElement(std::move(touchElement)), FBoard(board) {
    // A piece starts by claiming all rows to the card's end, and layoutRows lowers FLastRow when
    // the column runs out. A card with no rows gets -1, and its loops draw nothing.
    FLastRow = FTouchElement->getRowCount() - 1;
}

// Sets this piece's row range and its height in FBounds. It starts after the card's previous piece
// and measures each row with drawRow in measuring mode. When a row would pass the content bottom,
// it either moves the whole piece to a new column (newColumn) or ends the piece early and sets
// more, so that the card creates another piece.
void TTouchElementPiece::layoutRows(const TTouchElement& card, bool& more, bool& newColumn) {
    const int mT = FBoard->FMargin;
    const int mB = FBoard->FMargin;
    const int usableBottom = FBoard->contentP->height() - mB;

    more = false;
    if (!card.pieces().empty())
        FFirstRow = card.pieces().back()->FLastRow + 1;
    // A piece that continues a card always starts at the top of a new column and draws the upward
    // wedge.
    FOpenBegin = newColumn = FFirstRow > 0;
    int y0 = newColumn ? mT : FBounds.y();

    const int left = FBounds.x() + 2;
    const int right = FBounds.x() + FBounds.width() - 2;
    // S is the height measured so far, with a 1-pixel gap after each row. h and hPrev are the
    // heights of the current and previous rows, kept so that a split can step back one row.
    int S = 0;
    int h = 0;
    int hPrev = 0;
    for (int i = FFirstRow; i <= FLastRow; ++i) {
        hPrev = h;
        h = drawRow(FTouchElement->getRow(i), left, y0 + S, right, y0 + S, i == FFirstRow, i == FLastRow,
                    nullptr);
        if (y0 + S + h + 1 > usableBottom) {
            // An overflow on row 0 or 1 would split the card's head. Instead, y0 moves to the
            // column top and measuring goes on with the rows already counted.
            if (i <= 1) {
                newColumn = true;
                y0 = mT;
            } else if (FLastRow - i >= 2 && i > FFirstRow) {
                // A piece keeps at least one row, so that every layout run ends even when a row is taller
                // than an empty column.
                FLastRow = i - 1;
                // Example: rows 0..9, overflow at i = 5. The piece keeps rows 0..4, with height S
                // + 6, and the next piece starts at row 5.
                FOpenEnd = true;
                more = true;
                FBounds.setHeight(S + 6);
                return;
            } else if (i - FFirstRow >= 3) {
                // Reached only when the overflowing row is one of the card's last two. Ending at i
                // - 2 leaves the next piece at least three rows: with FLastRow 10 and i 9, this
                // piece keeps rows up to 7 and hands on 8..10. S already holds row i - 1, so its
                // height hPrev is taken off.
                FLastRow = i - 2;
                FOpenEnd = true;
                more = true;
                FBounds.setHeight(S - hPrev + 6);
                return;
            } else {
                // Too few rows on either side of the overflow to split, so the whole piece moves
                // to a new column.
                newColumn = true;
                y0 = mT;
            }
        }
        S += h + 1;
    }
    int height = S + 4;
    // A piece of three rows or more that would end close to the bottom hands its last two rows on.
    if (mT + y0 + height + mB >= usableBottom && FLastRow - FFirstRow >= 2) {
        FLastRow -= 2;
        FOpenEnd = true;
        more = true;
        // The loop ran to FLastRow, so h and hPrev are the heights of exactly the two rows handed
        // on.
        height = height - h - hPrev + 1;
    }
    FBounds.setHeight(height);
}

// Returns the row's height: the tallest of its three texts, 2 or 10 pixels for a blank row, and
// never less than the row's minimum height. The background starts as the piece colour, and the row
// may change it through prepareBackground.
int TTouchElementPiece::drawRow(const ITouchElementRowContentPtr& row, int left, int top, int right,
                                int bottom, bool first, bool last, QPainter* painter) const {
    int height = 0;
    const QRect r(left, top, std::max(0, right - left), std::max(0, bottom - top));

    TBrush brush;
    brush.Color = FColor;
    row->prepareBackground(brush);
    if (painter)
        painter->fillRect(r, toQColor(brush.Color));

    // Each non-empty text gets the piece font, adjusted by the row through the given prepare
    // member, and raises the row height to the text's bounding height. An empty text adds nothing.
    const auto text = [&](const QString& value, void (ITouchElementRowContent::*prepare)(TFont&) const,
                          int align) {
        if (value.isEmpty())
            return;
        TFont font = FBoard->pieceFont();
        ((*row).*prepare)(font);
        const QFont qfont = FBoard->rowFont(font);
        const int flags = TextFlags | align | Qt::AlignTop;
        if (painter) {
            painter->setFont(qfont);
            painter->setPen(toQColor(font.Color));
            painter->drawText(r, flags, value);
        }
        // The same metrics and rectangle in both modes, so that measured and drawn rows agree.
        const QRect measure(r.x(), r.y(), r.width(), MeasureHeight);
        height = std::max(height,
                          QFontMetrics(qfont, FBoard->contentP).boundingRect(measure, flags, value).height());
    };

    const QString leftText = row->getLeftText();
    const QString centerText = row->getCenterText();
    const QString rightText = row->getRightText();
    text(leftText, &ITouchElementRowContent::prepareLeftFont, Qt::AlignLeft);
    text(centerText, &ITouchElementRowContent::prepareCenterFont, Qt::AlignHCenter);
    text(rightText, &ITouchElementRowContent::prepareRightFont, Qt::AlignRight);

    if (leftText.isEmpty() && centerText.isEmpty() && rightText.isEmpty()) {
        // A blank first or last row is 2 pixels high. A blank row in between is 10 pixels high
        // and, when painting, carries a separator line.
        height = (first || last) ? 2 : 10;
        if (painter && !first && !last) {
            // A 2-pixel line 10 pixels in from either edge, through y = top + 5.
            const int x1 = left + 10;
            const int x2 = right - 10;
            if (x2 > x1)
                painter->fillRect(QRect(x1, top + 4, x2 - x1, 2), toQColor(TcfgDMF::getFontColorDefault()));
        }
    }
    return std::max(height, row->getMinHeight());
}

// Draws rows from the top, 2 pixels inside the bounds, under a clip to FBounds. Once the rows pass
// the bottom, bottom is kept 1 pixel below top, so each row rectangle keeps a positive height and
// the clip hides the overflow.
void TTouchElementPiece::paint(QPainter& painter) const {
    if (FBounds.width() <= 0 || FBounds.height() <= 0)
        return;
    painter.save();
    const auto restore = qScopeGuard([&painter] { painter.restore(); });
    painter.setClipRect(FBounds);
    painter.fillRect(FBounds, toQColor(FColor));

    const int left = FBounds.x() + 2;
    const int right = FBounds.x() + FBounds.width() - 2;
    int top = FBounds.y() + 2;
    int bottom = FBounds.y() + FBounds.height() - 2;
    for (int i = FFirstRow; i <= FLastRow; ++i) {
        const int h = drawRow(FTouchElement->getRow(i), left, top, right, bottom, i == FFirstRow,
                              i == FLastRow, &painter);
        top += h + 1;
        bottom = std::max(bottom, top + 1);
    }

    // Wedges: the card goes on above (pointing up at the top) or below (pointing down at the bottom).
    const int w = FBounds.width();
    const int H = FBounds.height();
    const QColor black = toQColor(TcfgDMF::getFontColorDefault());
    const auto line = [&](int half, int y) {
        const int x1 = (w - half) / 2;
        const int x2 = (w + half) / 2;
        if (x2 > x1)
            painter.fillRect(QRect(FBounds.x() + x1, FBounds.y() + y, x2 - x1, 1), black);
    };
    if (FOpenBegin) {
        line(4, 1);
        line(20, 2);
        line(36, 3);
    }
    if (FOpenEnd) {
        line(4, H - 2);
        line(20, H - 3);
        line(36, H - 4);
    }
}

// --- TTouchElement

TTouchElement::TTouchElement(ITouchElementPtr touchElement, TrenderFr* owner)
    : FTouchElement(std::move(touchElement)), FOwner(owner) {}

TTouchElement::~TTouchElement() = default;

// Every card gets at least one piece, because more starts true. Colours are applied only after all
// pieces exist, so each piece gets the card's colour and is queued for repaint.
void TTouchElement::layoutPieces(TLayoutCursor& cursor) {
    bool more = true;
    while (more)
        FPieces.push_back(createPiece(cursor, more));
    applyColors();
}

// Places a new piece at the cursor's column, shifted left by scrollOffset, so columns before the
// first visible one land at negative x. When layoutRows asks for a new column, the cursor moves
// one column slot (mL + W + mR) to the right. That column counts as visible only when its x lies
// in (0, CW - 2*mR].
TTouchElementPiecePtr TTouchElement::createPiece(TLayoutCursor& cursor, bool& more) {
    TrenderFr* board = FOwner;
    const int mL = board->FMargin;
    const int mT = board->FMargin;
    const int mR = board->FMargin;
    const int mB = board->FMargin;
    const int CW = board->contentP->width();
    const int W = board->getColumnPixelWidth();

    auto piece = std::make_unique<TTouchElementPiece>(FTouchElement, board);
    piece->FBounds = QRect(cursor.columnLeft - cursor.scrollOffset, cursor.nextTop, W, 0);

    bool newColumn = false;
    piece->layoutRows(*this, more, newColumn);
    if (newColumn) {
        cursor.nextTop = mT;
        ++cursor.columnCount;
        ++cursor.columnNumber;
        cursor.columnLeft += mL + W + mR;
        const int x = cursor.columnLeft - cursor.scrollOffset;
        piece->FBounds.moveTo(x, mT);
        if (x > 0 && x <= CW - 2 * mR)
            ++cursor.visibleColumnCount;
    }
    piece->FColumn = cursor.columnNumber;
    // The next piece starts below this one, with mT + mB pixels between them.
    cursor.nextTop = piece->top() + mT + piece->height() + mB;
    // The last, partly visible column is narrowed.
    if (piece->left() + piece->width() > CW - 2 * mR)
        piece->FBounds.setWidth(std::max(0, CW - 2 * mR - piece->left()));
    return piece;
}

// During a touch, pieces are moved to the board's retired list instead of being destroyed, so they
// outlive the touch until endTouch.
void TTouchElement::clearPieces() {
    if (FOwner->FTouchDepth > 0) {
        for (auto& piece : FPieces)
            FOwner->FRetiredPieces.push_back(std::move(piece));
    }
    FPieces.clear();
}

// Each of these returns -1 for a card without pieces. selectNextColumn and selectPrevColumn
// compare these screen coordinates.
int TTouchElement::firstPieceLeft() const {
    return FPieces.empty() ? -1 : FPieces.front()->left();
}
int TTouchElement::firstPieceTop() const {
    return FPieces.empty() ? -1 : FPieces.front()->top();
}
int TTouchElement::firstPieceBottom() const {
    return FPieces.empty() ? -1 : FPieces.front()->bottom();
}
int TTouchElement::lastPieceLeft() const {
    return FPieces.empty() ? -1 : FPieces.back()->left();
}
int TTouchElement::lastPieceTop() const {
    return FPieces.empty() ? -1 : FPieces.back()->top();
}
int TTouchElement::lastPieceBottom() const {
    return FPieces.empty() ? -1 : FPieces.back()->bottom();
}

void TTouchElement::click() {
    // A modal dialog opened by the touch may lay the board out again or reload it; the board keeps what
    // that frees until the touch returns, and nothing below uses this card after the touch.
    TrenderFr* board = FOwner;
    // Read into locals first. After the flash, the code uses only board and card, never this,
    // which may be retired during the touch.
    const ITouchElementPtr card = FTouchElement;
    board->beginTouch();
    // Scope guards run in reverse order. The timer guard, declared later, restores the timer
    // first, and then this guard posts a refresh and ends the touch, also when touch() throws.
    const auto finish = qScopeGuard([board] {
        board->requestRefresh();
        board->endTouch();
    });
    const auto timer = pauseTimer(board->refreshTimer);
    setFocused(true);
    // Flash: the pieces turn white and are repainted at once, not queued. The 50 ms sleep keeps
    // the white visible before the colours return and the card is touched.
    QRegion flashed;
    for (auto& piece : FPieces) {
        piece->FColor = clWhite;
        flashed += piece->bounds();
    }
    board->contentP->repaint(flashed);
    QThread::msleep(50);
    applyColors();
    card->touch();
}

// Does nothing when the focus state is unchanged. Focusing a card first unfocuses every other
// card, so through this method one card at a time holds focus.
void TTouchElement::setFocused(bool value, bool intoView) {
    if (FTouchElement->isFocused() == value)
        return;
    if (value) {
        for (auto& other : FOwner->FTouchElementPieces)
            if (other.get() != this)
                other->setFocused(false);
    }
    FTouchElement->setFocused(value);
    if (value && intoView)
        scrollIntoView();
    applyColors();
}

// True when any piece lies in the columns shown. Example: first 2 and columnsInView 3 give columns
// 2..4.
bool TTouchElement::inView() const {
    const int first = FOwner->FFirstVisibleColumn;
    const int last = first + FOwner->columnsInView() - 1;
    return std::any_of(FPieces.begin(), FPieces.end(), [&](const TTouchElementPiecePtr& piece) {
        return piece->FColumn >= first && piece->FColumn <= last;
    });
}

// Changes FFirstVisibleColumn and posts WM_RENDER_REFRESH to the board, so the new layout happens
// later in customEvent, not here.
void TTouchElement::scrollIntoView() {
    if (FPieces.empty())
        return;
    TrenderFr* board = FOwner;
    const int visible = board->columnsInView();
    if (FPieces.front()->FColumn < board->FFirstVisibleColumn) {
        board->FFirstVisibleColumn = FPieces.front()->FColumn;
        QCoreApplication::postEvent(board, new QEvent(WM_RENDER_REFRESH));
    }
    if (FPieces.back()->FColumn > board->FFirstVisibleColumn + visible - 1) {
        // A card wider than the page shows its head: its number, time and waiter.
        board->FFirstVisibleColumn =
            std::min(FPieces.back()->FColumn - visible + 1, FPieces.front()->FColumn);
        QCoreApplication::postEvent(board, new QEvent(WM_RENDER_REFRESH));
    }
}

// The focus colour overrides the card's own background. Only the pieces' rectangles are queued for
// repaint.
void TTouchElement::applyColors() {
    const TColor color =
        FTouchElement->isFocused() ? TcfgDMF::getBackgroundFocused() : FTouchElement->getBackgroundColor();
    QRegion changed;
    for (auto& piece : FPieces) {
        piece->FColor = color;
        changed += piece->bounds();
    }
    if (!changed.isEmpty())
        FOwner->contentP->update(changed);
}

// --- TrenderContentP

TrenderContentP::TrenderContentP(TrenderFr* board) : QWidget(board), FBoard(board) {
    setObjectName(QStringLiteral("contentP"));
    // Mouse tracking lets mouseMoveEvent change the cursor without a button held. StrongFocus lets
    // the content area take keyboard focus.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void TrenderContentP::setColor(TColor color) {
    setPaletteColor(this, QPalette::Window, toQColor(color));
    setAutoFillBackground(true);
}

void TrenderContentP::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // An error of a card's rows must not leave the paint event.
    TApplication::guarded([&] { FBoard->paintPieces(painter, event->rect()); });
}

void TrenderContentP::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    TApplication::guarded([this] { FBoard->contentPResize(); });
}

void TrenderContentP::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Both are cleared first, so a press outside every card leaves no pending click. The id is
    // kept beside the element so that a reload between press and release can still be matched.
    FPressed.reset();
    FPressedId.reset();
    TApplication::guarded([this, event] {
        if (TTouchElement* card = FBoard->cardAt(event->position().toPoint())) {
            FPressedId = card->touchElement()->getId();
            FPressed = card->touchElement();
        }
    });
}

void TrenderContentP::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    TApplication::guarded([this, event] {
        TTouchElement* card = pressedCardAt(event->position().toPoint());
        FPressed.reset();
        FPressedId.reset();
        if (card)
            card->click();
    });
}

void TrenderContentP::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is no new press: the first press and release made the click.
    if (event->button() == Qt::LeftButton)
        return;
    QWidget::mouseDoubleClickEvent(event);
}

// The card under the release point counts only if it holds the pressed element. If the pressed
// element still sits on the board in another card, the release moved off it and there is no click.
// If it is gone or cannot be locked, the ids are compared instead.
TTouchElement* TrenderContentP::pressedCardAt(const QPoint& pos) const {
    if (!FPressedId)
        return nullptr;
    TTouchElement* card = FBoard->cardAt(pos);
    if (!card)
        return nullptr;
    const ITouchElementPtr pressed = FPressed.lock();
    if (pressed) {
        if (card->touchElement() == pressed)
            return card;
        for (const auto& other : FBoard->cards())
            if (other->touchElement() == pressed)
                return nullptr;
    }
    // A reload replaced the pressed card: the same ticket or line has the same id.
    return card->touchElement()->getId() == *FPressedId ? card : nullptr;
}

void TrenderContentP::mouseMoveEvent(QMouseEvent* event) {
    if (FBoard->cardAt(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

// --- TrenderFr

TrenderFr::TrenderFr(QWidget* parent) : QWidget(parent) {
    // The board font is Tahoma at 16 pixels, and the navigation buttons use a bold copy of it.
    registerTahoma();
    QFont boardFont(QStringLiteral("Tahoma"));
    boardFont.setPixelSize(16);
    setFont(boardFont);
    QFont buttonFont = boardFont;
    buttonFont.setBold(true);

    navigationP = new QWidget(this);
    navigationP->setObjectName(QStringLiteral("navigationP"));

    // The scroll actions are created before the buttons that take them through setAction.
    ActionScrollNext = addBoardAction(QStringLiteral("Next (Page Down)"), {Qt::Key_PageDown},
                                      &TrenderFr::ActionScrollNextExecute);
    ActionScrollPrev = addBoardAction(QStringLiteral("Prev (Page Up)"), {Qt::Key_PageUp},
                                      &TrenderFr::ActionScrollPrevExecute);

    ActionPrevBtn = new TActionButton(navigationP);
    ActionPrevBtn->setObjectName(QStringLiteral("ActionPrevBtn"));
    ActionPrevBtn->setFont(buttonFont);
    ActionPrevBtn->setFocusPolicy(Qt::NoFocus);
    ActionPrevBtn->setAction(ActionScrollPrev);
    ActionNextBtn = new TActionButton(navigationP);
    ActionNextBtn->setObjectName(QStringLiteral("ActionNextBtn"));
    ActionNextBtn->setFont(buttonFont);
    ActionNextBtn->setFocusPolicy(Qt::NoFocus);
    ActionNextBtn->setAction(ActionScrollNext);

    contentP = new TrenderContentP(this);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setInterval(5000);
    // Every 5 seconds the timer asks the parent to reload, through requestRefresh.
    connect(refreshTimer, &QTimer::timeout, this, TApplication::guardedSlot([this] { refreshTimerTimer(); }));

    ActionPrevBon =
        addBoardAction(QStringLiteral("Prev Bon"), {Qt::Key_Up}, &TrenderFr::ActionPrevBonExecute);
    ActionNextBon =
        addBoardAction(QStringLiteral("Next Bon"), {Qt::Key_Down}, &TrenderFr::ActionNextBonExecute);
    ActionEditSelected =
        addBoardAction(QStringLiteral("Edit"), {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter},
                       &TrenderFr::ActionEditSelectedExecute);
    ActionNextColumn = addBoardAction(QStringLiteral("ActionNextColumn"), {Qt::Key_Right},
                                      &TrenderFr::ActionNextColumnExecute);
    ActionPrevColumn = addBoardAction(QStringLiteral("ActionPrevColumn"), {Qt::Key_Left},
                                      &TrenderFr::ActionPrevColumnExecute);

    colInfoL = new QLabel(navigationP);
    colInfoL->setObjectName(QStringLiteral("colInfoL"));
    colInfoL->setAlignment(Qt::AlignCenter);

    kbTimer = new QTimer(this);
    kbTimer->setObjectName(QStringLiteral("kbTimer"));
    // The typed digits gather until no digit has come for 500 ms, and then kbTimerTimer acts on
    // them once.
    kbTimer->setInterval(500);
    kbTimer->setSingleShot(true);
    connect(kbTimer, &QTimer::timeout, this, TApplication::guardedSlot([this] { kbTimerTimer(); }));

    FInRecreate = false;
    FFirstVisibleColumn = 0;
    FColumnCount = 0;
    FVisibleColumnCount = 0;
    FColumnWidth = cfg::columnWidth.defaultValue();
    FTouchElements = newInterfaceList();
    FKbNumberSelected.clear();

    // Runs last: updateNavigation and layoutControls use the actions, the label and contentP
    // created above.
    updateNavigation();
    layoutControls();
    refreshTimer->start();
}

// Drops the live cards, then the retired cards, then the retired pieces. All of this happens in
// the body, while contentP and the other child widgets still exist.
TrenderFr::~TrenderFr() {
    FTouchElementPieces.clear();
    FRetiredCards.clear();
    FRetiredPieces.clear();
}

QAction* TrenderFr::addBoardAction(const QString& caption, const QList<int>& keys,
                                   void (TrenderFr::*handler)()) {
    auto* action = new QAction(caption, this);
    QList<QKeySequence> shortcuts;
    for (int key : keys)
        shortcuts.append(QKeySequence(key));
    action->setShortcuts(shortcuts);
    // Keys of the whole window the board sits in.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this,
            TApplication::guardedSlot([this, handler] { (this->*handler)(); }));
    return action;
}

void TrenderFr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

// Places the navigation strip at the bottom and the content area FMargin in from the top and
// sides, ending FMargin above the strip. Example: height 768 and FMargin 5 give contentBottom 678
// and a content height of 673. Every size is clamped at zero.
void TrenderFr::layoutControls() {
    const int w = width();
    const int h = height();
    navigationP->setGeometry(NavigationMargin, h - NavigationMargin - NavigationHeight,
                             std::max(0, w - 2 * NavigationMargin), NavigationHeight);
    const int contentBottom = h - NavigationHeight - 2 * NavigationMargin - FMargin;
    contentP->setGeometry(FMargin, FMargin, std::max(0, w - 2 * FMargin),
                          std::max(0, contentBottom - FMargin));
    layoutNavigation();
}

void TrenderFr::layoutNavigation() {
    const int m = 3;
    const int w = navigationP->width();
    const int h = navigationP->height();
    // The buttons are as wide as a column where that leaves the counter its room between them; a wider
    // column narrows them, so that Next never covers Prev.
    const int room = std::max(0, (w - 4 * m - colInfoL->sizeHint().width()) / 2);
    const int bw = std::clamp(FButtonWidth, 0, room);
    ActionPrevBtn->setGeometry(m, m, bw, std::max(0, h - 2 * m));
    ActionNextBtn->setGeometry(w - m - bw, m, bw, std::max(0, h - 2 * m));
    const int labelLeft = 2 * m + bw;
    colInfoL->setGeometry(labelLeft, 0, std::max(0, w - 2 * m - bw - labelLeft), h);
}

void TrenderFr::customEvent(QEvent* event) {
    if (event->type() == WM_RENDER_REFRESH) {
        TApplication::guarded([this] { WMRenderRefresh(); });
        return;
    }
    QWidget::customEvent(event);
}

// Resizing contentP leads to a resize event and so to recreate. When the size stays the same, no
// such event comes, so recreate is called here.
void TrenderFr::setContentMargins(int margin) {
    FMargin = margin;
    const QSize before = contentP->size();
    layoutControls();
    // A margin change that leaves the content area's size alone still changes the columns.
    if (contentP->size() == before)
        recreate();
}

void TrenderFr::setColumnWidth(int value) {
    // Only stored. It takes effect at the next recreate.
    FColumnWidth = value;
}

// Fits as many slots of FColumnWidth plus both margins as the content width allows, at least one,
// and stretches them to fill. Example: CW 1100, FMargin 5 and FColumnWidth 240 give slot 250, n 4
// and a width of 275 - 10 = 265.
int TrenderFr::getColumnPixelWidth() const {
    const int mL = FMargin;
    const int mR = FMargin;
    const int CW = contentP->width();
    const int slot = mL + FColumnWidth + mR;
    int n = slot > 0 ? CW / slot : 1;
    if (n < 1)
        n = 1;
    return std::max(0, CW / n - mL - mR);
}

// Searches a list of at most 32 cached fonts linearly. Once the list is full, new fonts are built
// each time but not cached. A pixel Height wins over a point Size, and anything unset keeps the
// board font.
QFont TrenderFr::rowFont(const TFont& font) const {
    // The colour plays no part in the font.
    for (const auto& [key, cached] : FRowFonts)
        if (key.Style == font.Style && key.Size == font.Size && key.Height == font.Height &&
            key.Name == font.Name)
            return cached;
    QFont result = this->font();
    if (!font.Name.isEmpty())
        result.setFamily(font.Name);
    if (font.Height > 0)
        result.setPixelSize(font.Height);
    else if (font.Size > 0)
        result.setPointSize(font.Size);
    result.setBold(font.Style & fsBold);
    result.setItalic(font.Style & fsItalic);
    result.setUnderline(font.Style & fsUnderline);
    result.setStrikeOut(font.Style & fsStrikeOut);
    if (FRowFonts.size() < 32)
        FRowFonts.emplace_back(font, result);
    return result;
}

// Built once from the board font and cached until a FontChange clears the cache.
TFont TrenderFr::pieceFont() const {
    if (FPieceFont)
        return *FPieceFont;
    const QFont f = font();
    TFont result;
    result.Name = f.family();
    result.Color = clWindowText;
    result.Style = 0;
    if (f.bold())
        result.Style |= fsBold;
    if (f.italic())
        result.Style |= fsItalic;
    if (f.underline())
        result.Style |= fsUnderline;
    if (f.strikeOut())
        result.Style |= fsStrikeOut;
    // A size, not a height, so that a row's size takes effect.
    result.Size = QFontInfo(f).pointSize();
    result.Height = 0;
    FPieceFont = result;
    return result;
}

void TrenderFr::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        FPieceFont.reset();
        FRowFonts.clear();
    }
    QWidget::changeEvent(event);
}

void TrenderFr::contentPResize() {
    recreate();
}

// Same retirement rule as clearPieces: during a touch, cards are parked, not destroyed.
void TrenderFr::freeCards() {
    if (FTouchDepth > 0) {
        for (auto& card : FTouchElementPieces)
            FRetiredCards.push_back(std::move(card));
    }
    FTouchElementPieces.clear();
}

// Only the outermost endTouch frees the retired cards and pieces. The depth is set back to zero if
// it drops below.
void TrenderFr::endTouch() {
    if (--FTouchDepth > 0)
        return;
    FTouchDepth = 0;
    FRetiredPieces.clear();
    FRetiredCards.clear();
}

// Before the rebuild, remembers the focused card's id and whether it was in view. It then builds
// one card per item, treating a null list as empty, lays them out, and restores focus by id.
void TrenderFr::refreshData(const IInterfaceList& touchElements) {
    const auto timer = pauseTimer(refreshTimer);

    int focusedId = 0;
    bool hasFocused = false;
    bool focusedInView = false;
    for (auto& card : FTouchElementPieces) {
        if (card->touchElement()->isFocused()) {
            focusedId = card->touchElement()->getId();
            hasFocused = true;
            focusedInView = card->inView();
            break;
        }
    }

    freeCards();
    FColumnCount = 0;
    FVisibleColumnCount = 0;
    contentP->update();

    FTouchElements = touchElements ? touchElements : newInterfaceList();
    for (const IInterfacePtr& item : *FTouchElements) {
        ITouchElementPtr touchElement;
        castInterface(item, ITouchElement::IID, touchElement);
        FTouchElementPieces.push_back(std::make_unique<TTouchElement>(touchElement, this));
    }

    recreate();

    if (FFirstVisibleColumn > 0) {
        // The scroll position passed beyond the new content, with no cards or the last piece at or
        // left of x = 0, so the board returns to column 0 and lays out again.
        if (FTouchElementPieces.empty() || FTouchElementPieces.back()->lastPieceLeft() <= 0) {
            FFirstVisibleColumn = 0;
            recreate();
        }
    }

    if (hasFocused) {
        for (auto& card : FTouchElementPieces) {
            if (card->touchElement()->getId() == focusedId) {
                // Followed only when the reload took it off the page it stood on; a page the cook turned
                // to stays, also where it shows a later part of the card.
                card->setFocused(true, focusedInView && !card->inView());
                break;
            }
        }
    }
}

void TrenderFr::recreate() {
    // A resize or a focus change during layout could call recreate again. The flag makes such a
    // nested call a no-op until the rollback clears it.
    if (FInRecreate)
        return;
    const QScopedValueRollback running(FInRecreate, true);
    // The pieces change whatever happens below.
    contentP->update();

    FColumnCount = 0;
    FVisibleColumnCount = 0;
    for (auto& card : FTouchElementPieces)
        card->clearPieces();

    const int mL = FMargin;
    const int mT = FMargin;
    const int mR = FMargin;
    const int W = getColumnPixelWidth();
    TLayoutCursor cursor;
    cursor.nextTop = mT;
    cursor.columnLeft = mL;
    // Example: W 240, margins 5 and first visible column 2 give an offset of 500, so column 2
    // lands at x = mL.
    cursor.scrollOffset = (W + mL + mR) * FFirstVisibleColumn;
    cursor.columnCount = 1;
    cursor.visibleColumnCount = 1;
    cursor.columnNumber = 0;

    for (auto& card : FTouchElementPieces)
        card->layoutPieces(cursor);

    if (FTouchElementPieces.empty())
        cursor.columnCount = 0;
    // The cursor counted column 0 as visible from the start. When scrolled, column 0 is off
    // screen, and the first visible column was counted when it was crossed.
    if (FFirstVisibleColumn > 0)
        --cursor.visibleColumnCount;
    if (FTouchElementPieces.empty())
        cursor.visibleColumnCount = 0;

    // The navigation buttons get the column width, and layoutNavigation narrows them if needed.
    FButtonWidth = W;
    FColumnCount = cursor.columnCount;
    FVisibleColumnCount = cursor.visibleColumnCount;
    updateNavigation();
}

void TrenderFr::updateNavigation() {
    ActionScrollPrev->setEnabled(FFirstVisibleColumn > 0);
    ActionScrollNext->setEnabled(FFirstVisibleColumn + FVisibleColumnCount < FColumnCount);
    // 1-based "first : last / total". Example: first 2, 3 visible and 7 in all show "3 : 5 / 7".
    colInfoL->setText(QString::asprintf("%d : %d / %d", FFirstVisibleColumn + 1,
                                        FFirstVisibleColumn + FVisibleColumnCount, FColumnCount));
    colInfoL->setVisible(ActionScrollPrev->isEnabled() || ActionScrollNext->isEnabled());
    // The counter's text decides how far the buttons narrow.
    layoutNavigation();
}

void TrenderFr::checkNewBons() {
    TmonitorDMF::checkNewBons(FTouchElements);
}

void TrenderFr::numberCharPresssed(QChar ch) {
    // The digits were typed for this board: a dialog that opens before their time is up drops them.
    window()->installEventFilter(this);
    kbTimer->stop();
    kbTimer->start();
    FKbNumberSelected += ch;
}

bool TrenderFr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowBlocked && watched == window()) {
        kbTimer->stop();
        FKbNumberSelected.clear();
    }
    return QWidget::eventFilter(watched, event);
}

void TrenderFr::kbTimerTimer() {
    kbTimer->stop();
    const auto clear = qScopeGuard([this] { FKbNumberSelected.clear(); });
    if (FKbNumberSelected.isEmpty())
        return;
    for (auto& card : FTouchElementPieces) {
        // The digits must equal the whole decimal sequence number. "12" selects sequence number 12
        // and not 120, and the first match in board order is clicked.
        if (QString::number(card->touchElement()->getSeqNo()) == FKbNumberSelected) {
            card->click();
            return;
        }
    }
}

void TrenderFr::refreshTimerTimer() {
    requestRefresh();
}

void TrenderFr::requestRefresh() {
    // Posts to the parent, not to the board. The board's own customEvent handles only the
    // WM_RENDER_REFRESH that scrollIntoView posts.
    if (QWidget* parent = parentWidget())
        QCoreApplication::postEvent(parent, new QEvent(WM_RENDER_REFRESH));
}

void TrenderFr::ActionScrollNextExecute() {
    if (FFirstVisibleColumn + FVisibleColumnCount < FColumnCount) {
        ++FFirstVisibleColumn;
        recreate();
    }
}

void TrenderFr::ActionScrollPrevExecute() {
    if (FFirstVisibleColumn > 0) {
        --FFirstVisibleColumn;
        recreate();
    }
}

int TrenderFr::focusedIndex() const {
    for (size_t i = 0; i < FTouchElementPieces.size(); ++i)
        if (FTouchElementPieces[i]->touchElement()->isFocused())
            return int(i);
    return -1;
}

void TrenderFr::editSelected() {
    const int f = focusedIndex();
    if (f >= 0)
        FTouchElementPieces[size_t(f)]->click();
}

void TrenderFr::selectNextBon() {
    if (FTouchElementPieces.empty())
        return;
    const int f = focusedIndex();
    // With no focused card, or the last one focused, the first card takes focus.
    const int next = (f < 0 || f + 1 >= int(FTouchElementPieces.size())) ? 0 : f + 1;
    FTouchElementPieces[size_t(next)]->setFocused(true);
}

void TrenderFr::selectPrevBon() {
    if (FTouchElementPieces.empty())
        return;
    const int f = focusedIndex();
    // With no focused card, or the first one focused, the last card takes focus.
    const int prev = f <= 0 ? int(FTouchElementPieces.size()) - 1 : f - 1;
    FTouchElementPieces[size_t(prev)]->setFocused(true);
}

void TrenderFr::selectNextColumn() {
    if (FTouchElementPieces.empty())
        return;
    const int f = focusedIndex();
    if (f >= 0) {
        const TTouchElement& F = *FTouchElementPieces[size_t(f)];
        // Searches forward for the first card that starts right of the focused card's last piece
        // and overlaps its vertical span. When none exists, focus goes to the first card.
        for (size_t i = size_t(f) + 1; i < FTouchElementPieces.size(); ++i) {
            TTouchElement& C = *FTouchElementPieces[i];
            if (C.firstPieceLeft() > F.lastPieceLeft() && C.firstPieceBottom() > F.lastPieceTop() &&
                C.firstPieceTop() < F.lastPieceBottom()) {
                C.setFocused(true);
                return;
            }
        }
    }
    FTouchElementPieces.front()->setFocused(true);
}

void TrenderFr::selectPrevColumn() {
    if (FTouchElementPieces.empty())
        return;
    const int f = focusedIndex();
    if (f >= 0) {
        const TTouchElement& F = *FTouchElementPieces[size_t(f)];
        // The mirror of selectNextColumn: searches backward for a card ending left of the focused
        // card's first piece. When none exists, focus goes to the last card.
        for (int i = f - 1; i >= 0; --i) {
            TTouchElement& C = *FTouchElementPieces[size_t(i)];
            if (C.lastPieceLeft() < F.firstPieceLeft() && C.firstPieceBottom() > F.lastPieceTop() &&
                C.firstPieceTop() < F.lastPieceBottom()) {
                C.setFocused(true);
                return;
            }
        }
    }
    FTouchElementPieces.back()->setFocused(true);
}

TTouchElement* TrenderFr::cardAt(const QPoint& pos) const {
    for (auto& card : FTouchElementPieces)
        for (auto& piece : card->pieces())
            if (piece->width() > 0 && piece->bounds().contains(pos))
                return card.get();
    return nullptr;
}

void TrenderFr::paintPieces(QPainter& painter, const QRect& exposed) const {
    // A card that cannot draw itself leaves the others drawn; its first error is reported once per paint.
    std::exception_ptr firstError;
    for (auto& card : FTouchElementPieces)
        for (auto& piece : card->pieces())
            if (piece->bounds().intersects(exposed)) {
                try {
                    piece->paint(painter);
                } catch (...) {
                    if (!firstError)
                        firstError = std::current_exception();
                }
            }
    // The rethrow reaches TApplication::guarded in TrenderContentP::paintEvent, after every other
    // intersecting piece was painted.
    if (firstError)
        std::rethrow_exception(firstError);
}
