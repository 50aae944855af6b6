#pragma once

// The rows of a ticket card.

#include "FIB.h"
#include "bonIntf.h"
#include "touchElement.h"

// A quantity as the cards show it: a blank, at least one integer digit, the locale's decimal separator and
// two decimals, rounded half away from zero; no thousands separator.
QString formatQuantity(double value);

// The grey band with the card's sequence number.
class TBonHeaderSeqNo : public TTouchElementRowContent {
public:
    explicit TBonHeaderSeqNo(int seqNo);
    void prepareBackground(TBrush& brush) const override;
    void prepareCenterFont(TFont& font) const override;
};

// A header row of fixed texts; red while its ticket was void when the row was made.
class TBonHeader : public TTouchElementRowContent {
public:
    TBonHeader(const IBon& bon, const QString& leftText, const QString& centerText, const QString& rightText);
    void prepareLeftFont(TFont& font) const override;
    void prepareCenterFont(TFont& font) const override;
    void prepareRightFont(TFont& font) const override;

protected:
    bool FVoid;
};

// The production point and sales object header, in grey; its texts follow "show_object" and
// "selected_invents" as they are when the row is made.
class TBonHeaderInvent : public TBonHeader {
public:
    explicit TBonHeaderInvent(const IBon& bon);
    void prepareLeftFont(TFont& font) const override;
    void prepareCenterFont(TFont& font) const override;
    void prepareRightFont(TFont& font) const override;

    // "selected_invents" holds more than one production point.
    static bool severalInvents();
    // "show_object" is exactly "1".
    static bool showObject();

private:
    struct Texts {
        QString left, center, right;
        bool shown; // one of the cases that shows something
    };
    static Texts textsFor(const IBon& bon);
    TBonHeaderInvent(const IBon& bon, const Texts& texts);
};

// The time elapsed since the ticket's start, worked out at each request, coloured by the warning tests.
// Refers to its ticket without owning it.
class TBonRowTime : public TTouchElementRowContent {
public:
    explicit TBonRowTime(const std::shared_ptr<IBon>& bon);
    QString getCenterText() const override;
    void prepareCenterFont(TFont& font) const override;

    // The time elapsed from start to Now(): whole days (when above 0), eight blanks, "hh:nn".
    static QString elapsedSince(TDateTime start);

private:
    std::weak_ptr<const IBon> FBon;
};

// The font of a ticket line's row, on the card and in the editor: a complete line in the complete colour,
// an open line's quantity in the quantity colour, and a void line of a ticket that is not void struck out.
struct TLineFontRule {
    bool complete;
    bool isVoid;
    bool voidBon;

    void prepareText(TFont& font) const;
    void prepareQuantity(TFont& font) const;
};

// One row of the content query: a ticket line or one of its modifiers.
class TBonRowLine : public TTouchElementRowContent {
public:
    // Where the columns stand in one run of the content query.
    struct Columns {
        int groupName, stockName, qty, isComplete, isVoid, isVoidBon;
        // Raises the query's unknown-field error for a column it lacks.
        static Columns of(const TpFIBQuery& query);
    };

    // Reads the current row of the query; the query is not moved.
    explicit TBonRowLine(const TpFIBQuery& query);
    TBonRowLine(const TpFIBQuery& query, const Columns& columns);
    void prepareLeftFont(TFont& font) const override;
    void prepareRightFont(TFont& font) const override;

private:
    TLineFontRule FRule;
};

// The names of a line group's modifiers, above the group's lines.
class TBonRowLineGroup : public TTouchElementRowContent {
public:
    explicit TBonRowLineGroup(const QString& groupName);
    void prepareLeftFont(TFont& font) const override;
};
