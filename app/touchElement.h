#pragma once

// The card interfaces through which the board and the ticket model meet, and the row base class.

#include "Graphics.h"
#include "Interfaces.h"

#include <QString>

class ITouchElementRowContent;

// One card as the board sees it.
class ITouchElement : public virtual IInterface {
public:
    static const TGUID IID;
    virtual int getRowCount() = 0;
    // Raises EListError for an index outside 0 .. getRowCount() - 1.
    virtual std::shared_ptr<ITouchElementRowContent> getRow(int index) = 0;
    virtual void touch() = 0;
    virtual TColor getBackgroundColor() = 0;
    virtual int getSeqNo() = 0;
    virtual bool isFocused() = 0;
    virtual int getId() = 0;
    virtual void setFocused(bool value) = 0;
};

// One single-line row of a card; a row with three empty texts is a separator.
class ITouchElementRowContent : public virtual IInterface {
public:
    static const TGUID IID;
    virtual QString getLeftText() = 0;
    virtual QString getRightText() = 0;
    virtual QString getCenterText() = 0;
    virtual int getMinHeight() = 0;
    virtual void prepareBackground(TBrush& brush) = 0;
    virtual void prepareLeftFont(TFont& font) = 0;
    virtual void prepareCenterFont(TFont& font) = 0;
    virtual void prepareRightFont(TFont& font) = 0;
};

using ITouchElementPtr = std::shared_ptr<ITouchElement>;
using ITouchElementRowContentPtr = std::shared_ptr<ITouchElementRowContent>;

// The row base class: fixed texts and minimum height; fonts in the default state of card text (black, no
// style, "default.font.size" points, 10 when that is empty or not a whole number).
class TTouchElementRowContent : public TInterfacedObject, public ITouchElementRowContent {
public:
    TTouchElementRowContent(const QString& leftText, const QString& centerText, const QString& rightText,
                            int minHeight);
    std::shared_ptr<void> queryInterface(const TGUID& iid) override;

    QString getLeftText() override { return FLeftText; }
    QString getRightText() override { return FRightText; }
    QString getCenterText() override { return FCenterText; }
    int getMinHeight() override { return FMinHeight; }
    void prepareBackground(TBrush& brush) override;
    void prepareLeftFont(TFont& font) override;
    void prepareCenterFont(TFont& font) override;
    void prepareRightFont(TFont& font) override;

    // The base size of card text.
    static int baseFontSize();
    // The default state of card text.
    static void prepareDefaultFont(TFont& font);

protected:
    QString FLeftText;
    QString FRightText;
    QString FCenterText;
    int FMinHeight;
};
