#pragma once

#include "Graphics.h"
#include "Interfaces.h"
#include "cfgSettings.h"
#include "touchElement.h"

#include <QEvent>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPainter;
class QTimer;
class TActionButton;
class TTouchElement;
class TrenderFr;

// Message 1555: to the board's parent, a reload request; to the board itself, lay the cards out again.
constexpr QEvent::Type WM_RENDER_REFRESH = QEvent::Type(1555);

// Where the next piece goes while one layout run places the cards.
struct TLayoutCursor {
    int nextTop = 0;
    int columnLeft = 0;
    int columnNumber = 0;
    int columnCount = 0;
    int visibleColumnCount = 0;
    int scrollOffset = 0;
};

// A run of consecutive rows of one card in one column. It has no widget of its own: the board's content
// area draws it and turns a press on it into its card's click.
class TTouchElementPiece {
public:
    TTouchElementPiece(ITouchElementPtr touchElement, TrenderFr* board);

    // Chooses the piece's rows and height. card: the card the piece belongs to, with the pieces it has so
    // far. more: another piece is needed; newColumn: the piece starts at the top of the next column.
    void layoutRows(const TTouchElement& card, bool& more, bool& newColumn);
    // Measures (painter null) or draws one row in r (left, top, right, bottom, exclusive); its height.
    int drawRow(const ITouchElementRowContentPtr& row, int left, int top, int right, int bottom, bool first,
                bool last, QPainter* painter) const;
    // Draws the piece; what the card's rows raise passes on.
    void paint(QPainter& painter) const;

    // In the content area's coordinates.
    const QRect& bounds() const { return FBounds; }
    int left() const { return FBounds.x(); }
    int top() const { return FBounds.y(); }
    int width() const { return FBounds.width(); }
    int height() const { return FBounds.height(); }
    int bottom() const { return FBounds.y() + FBounds.height(); }
    int column() const { return FColumn; }
    int firstRow() const { return FFirstRow; }
    int lastRow() const { return FLastRow; }
    bool openBegin() const { return FOpenBegin; }
    bool openEnd() const { return FOpenEnd; }
    TColor color() const { return FColor; }

private:
    friend class TTouchElement;

    int FColumn = 0;
    ITouchElementPtr FTouchElement;
    int FFirstRow = 0;
    int FLastRow = -1;
    bool FOpenBegin = false;
    bool FOpenEnd = false;
    TrenderFr* FBoard;
    QRect FBounds;
    TColor FColor = clWhite;
};

using TTouchElementPiecePtr = std::unique_ptr<TTouchElementPiece>;

// One card of the board: its card interface and the pieces it is cut into.
class TTouchElement {
public:
    TTouchElement(ITouchElementPtr touchElement, TrenderFr* owner);
    ~TTouchElement();
    TTouchElement(const TTouchElement&) = delete;
    TTouchElement& operator=(const TTouchElement&) = delete;

    // Places every piece of the card, starting where the cursor stands; at least one piece.
    void layoutPieces(TLayoutCursor& cursor);
    // Makes and places one piece; more: another piece is needed.
    TTouchElementPiecePtr createPiece(TLayoutCursor& cursor, bool& more);
    void clearPieces();

    // In the content area's coordinates; -1 without pieces.
    int firstPieceLeft() const;
    int firstPieceTop() const;
    int firstPieceBottom() const;
    int lastPieceLeft() const;
    int lastPieceTop() const;
    int lastPieceBottom() const;

    // A touch: focus, a short white flash, the card's touch, then a reload request; the reload timer is set
    // back on every path. What the touch raises passes on.
    void click();
    // intoView: a card that gains the focus is scrolled into view.
    void setFocused(bool value, bool intoView = true);
    // Brings the card onto the page; one wider than the page from its first column.
    void scrollIntoView();
    // Some piece of the card lies in a column in view.
    bool inView() const;
    void applyColors();

    const ITouchElementPtr& touchElement() const { return FTouchElement; }
    const std::vector<TTouchElementPiecePtr>& pieces() const { return FPieces; }

private:
    ITouchElementPtr FTouchElement;
    std::vector<TTouchElementPiecePtr> FPieces;
    TrenderFr* FOwner;
};

using TTouchElementPtr = std::unique_ptr<TTouchElement>;

// The board's content area: draws the pieces of every card and turns a click on a piece (left press and
// release on the same card) into its card's click.
class TrenderContentP : public QWidget {
    Q_OBJECT
public:
    explicit TrenderContentP(TrenderFr* board);
    // The colour between the cards (unset: the parent's colour shows).
    void setColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The card under pos when it is the one the left button went down on, else null.
    TTouchElement* pressedCardAt(const QPoint& pos) const;

    TrenderFr* FBoard;
    // The card the left button went down on (its id: none without a press). Pieces and cards may be
    // replaced before the release: the card interface is not held, and a card of another reload counts as
    // the same by its id.
    std::weak_ptr<ITouchElement> FPressed;
    std::optional<int> FPressedId;
};

// The ticket board: cards laid out top-down in columns above a navigation bar.
class TrenderFr : public QWidget {
    Q_OBJECT
public:
    explicit TrenderFr(QWidget* parent = nullptr);
    ~TrenderFr() override;

    // Replaces the content; every item must support ITouchElement.
    void refreshData(const IInterfaceList& touchElements);
    // The minimum column width for the next layout.
    void setColumnWidth(int value);
    // The new-ticket check over every ticket the board holds.
    void checkNewBons();
    // One typed character of a sequence number.
    void numberCharPresssed(QChar ch);
    // The margins of the content area (3 in the board's own form).
    void setContentMargins(int margin);

    // The width of one column for the content area's present width.
    int getColumnPixelWidth() const;

    // Read-only state.
    int firstVisibleColumn() const { return FFirstVisibleColumn; }
    int columnCount() const { return FColumnCount; }
    int visibleColumnCount() const { return FVisibleColumnCount; }
    int columnWidth() const { return FColumnWidth; }
    int contentMargin() const { return FMargin; }
    bool inRecreate() const { return FInRecreate; }
    const QString& kbNumberSelected() const { return FKbNumberSelected; }
    const IInterfaceList& touchElements() const { return FTouchElements; }
    const std::vector<TTouchElementPtr>& cards() const { return FTouchElementPieces; }
    // The card whose piece lies at the point of the content area, or null.
    TTouchElement* cardAt(const QPoint& pos) const;

    // The font a row's TFont stands for on this board, and the font a row prepares from.
    QFont rowFont(const TFont& font) const;
    TFont pieceFont() const;

    QWidget* navigationP = nullptr;
    TActionButton* ActionPrevBtn = nullptr;
    TActionButton* ActionNextBtn = nullptr;
    QAction* ActionScrollNext = nullptr;
    QAction* ActionScrollPrev = nullptr;
    TrenderContentP* contentP = nullptr;
    QTimer* refreshTimer = nullptr; // 5000 ms, running from creation
    QAction* ActionPrevBon = nullptr;
    QAction* ActionNextBon = nullptr;
    QAction* ActionEditSelected = nullptr;
    QAction* ActionNextColumn = nullptr;
    QAction* ActionPrevColumn = nullptr;
    QLabel* colInfoL = nullptr;
    QTimer* kbTimer = nullptr; // 500 ms after the latest typed character

protected:
    void resizeEvent(QResizeEvent* event) override;
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TTouchElement;
    friend class TTouchElementPiece;
    friend class TrenderContentP;

    void contentPResize();
    void refreshTimerTimer();
    void kbTimerTimer();
    void ActionScrollNextExecute();
    void ActionScrollPrevExecute();
    void ActionPrevBonExecute() { selectPrevBon(); }
    void ActionNextBonExecute() { selectNextBon(); }
    void ActionEditSelectedExecute() { editSelected(); }
    void ActionNextColumnExecute() { selectNextColumn(); }
    void ActionPrevColumnExecute() { selectPrevColumn(); }
    void WMRenderRefresh() { recreate(); }
    // The columns a card is kept in: with none counted as visible, the card's own column is shown.
    int columnsInView() const { return std::max(1, FVisibleColumnCount); }

    void updateNavigation();
    void editSelected();
    void selectNextBon();
    void selectPrevBon();
    void selectNextColumn();
    void selectPrevColumn();
    void recreate();
    void requestRefresh();

    QAction* addBoardAction(const QString& caption, const QList<int>& keys, void (TrenderFr::*handler)());
    void layoutControls();
    void layoutNavigation();
    int focusedIndex() const;
    void freeCards();
    void paintPieces(QPainter& painter, const QRect& exposed) const;
    // A touch in progress keeps what a layout frees until it returns.
    void beginTouch() { ++FTouchDepth; }
    void endTouch();

    int FFirstVisibleColumn = 0;
    int FColumnCount = 0;
    int FVisibleColumnCount = 0;
    std::vector<TTouchElementPtr> FTouchElementPieces;
    IInterfaceList FTouchElements;
    int FColumnWidth = cfg::columnWidth.defaultValue();
    bool FInRecreate = false;
    QString FKbNumberSelected;

    int FMargin = 3;
    // The piece font as rows see it, worked out once per board font.
    mutable std::optional<TFont> FPieceFont;
    // The fonts rows have asked for, made once per board font: a fresh QFont looks its font engine up
    // again for every text measured or drawn.
    mutable std::vector<std::pair<TFont, QFont>> FRowFonts;
    int FButtonWidth = 0;
    int FTouchDepth = 0;
    std::vector<TTouchElementPiecePtr> FRetiredPieces;
    std::vector<TTouchElementPtr> FRetiredCards;
};
