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
    virtual int getRowCount() const = 0;
    // Raises EListError for an index outside 0 .. getRowCount() - 1.
    virtual std::shared_ptr<ITouchElementRowContent> getRow(int index) const = 0;
    virtual void touch() = 0;
    virtual TColor getBackgroundColor() const = 0;
    virtual int getSeqNo() const = 0;
    virtual bool isFocused() const = 0;
    virtual int getId() const = 0;
    virtual void setFocused(bool value) = 0;
};

// One single-line row of a card; a row with three empty texts is a separator.
class ITouchElementRowContent : public virtual IInterface {
public:
    static const TGUID IID;
    virtual QString getLeftText() const = 0;
    virtual QString getRightText() const = 0;
    virtual QString getCenterText() const = 0;
    virtual int getMinHeight() const = 0;
    virtual void prepareBackground(TBrush& brush) const = 0;
    virtual void prepareLeftFont(TFont& font) const = 0;
    virtual void prepareCenterFont(TFont& font) const = 0;
    virtual void prepareRightFont(TFont& font) const = 0;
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

    QString getLeftText() const override { return FLeftText; }
    QString getRightText() const override { return FRightText; }
    QString getCenterText() const override { return FCenterText; }
    int getMinHeight() const override { return FMinHeight; }
    void prepareBackground(TBrush& brush) const override;
    void prepareLeftFont(TFont& font) const override;
    void prepareCenterFont(TFont& font) const override;
    void prepareRightFont(TFont& font) const override;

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
