#pragma once

#include "bon.h"

// The ticket opened in the editor, with one line card per ticket line.
class TBonEditor : public TBon, public IBonEditor {
public:
    // bonQuery stands on the ticket's row; linesQuery (may be null) is the lines query, run here.
    static std::shared_ptr<TBonEditor> create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* linesQuery);

    TBonEditor(Private, int seqNo, const TpFIBQuery& bonQuery);

    std::shared_ptr<void> queryInterface(const TGUID& iid) override;

    // The very list the editor holds; its items offer IBonEditorLine and ITouchElement.
    IInterfaceList getLines() const override { return FLines; }
    // Writes every line complete, in list order, each in its own write; stops at the first failure.
    void completeAll() override;

private:
    void readLines(TpFIBQuery& linesQuery);

    IInterfaceList FLines;
};

// One ticket line as a card: the band, the line's row, a row per modifier, a spacer.
class TBonEditorLine : public TInterfacedObject, public IBonEditorLine, public ITouchElement {
public:
    // query stands on the line's first row; consumes the line's rows and leaves the query on the next
    // line's first row or at its end.
    TBonEditorLine(int seqNo, TpFIBQuery& query);

    std::shared_ptr<void> queryInterface(const TGUID& iid) override;

    // IBonEditorLine
    void complete() override;
    void uncomplete();

    // ITouchElement
    int getRowCount() const override;
    std::shared_ptr<ITouchElementRowContent> getRow(int index) const override;
    // Toggles the line's completion in the database.
    void touch() override;
    TColor getBackgroundColor() const override { return clSilver; }
    int getSeqNo() const override { return FSeqNo; }
    bool isFocused() const override { return FFocused; }
    int getId() const override { return FId; }
    void setFocused(bool value) override { FFocused = value; }

    bool isComplete() const { return FComplete; }

private:
    // Writes first; the flag and the rows change only once the write has committed.
    void setComplete(bool value);

    qint32 FId;
    IInterfaceList FContentRows;
    bool FComplete;
    bool FVoid;
    bool FVoidBon;
    qint32 FSeqNo;
    bool FFocused = false;
};

// One text row of a line card: the line itself or one of its modifiers.
class TBonEditorRowLine : public TTouchElementRowContent, public IBonEditorRowLine {
public:
    // Reads the query's current row; the query is not moved.
    explicit TBonEditorRowLine(const TpFIBQuery& query);

    std::shared_ptr<void> queryInterface(const TGUID& iid) override;

    void setComplete(bool value) override { FRule.complete = value; }
    void prepareLeftFont(TFont& font) const override;
    void prepareRightFont(TFont& font) const override;

    bool isComplete() const { return FRule.complete; }

private:
    TLineFontRule FRule;
};
