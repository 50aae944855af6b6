/*
 * Declares the interfaces through which a ticket is reached, each keyed by its IID for
 * queryInterface lookups, plus the orders in which the board can sort tickets. IBonEditor extends
 * IBon, and both inherit virtually, so an editor object that also derives from TBon holds a single
 * IBon.
 */
#pragma once

#include "Interfaces.h"
#include "Types.h"

#include <QString>
#include <memory>

// The ticket as the board, the editor and the ticket source see it, and the orders the board can show.

enum TBonSort { bsTime, bsWaiter, bsTable, bsInvent };

class IBon : public virtual IInterface {
public:
    static const TGUID IID;
    virtual int getId() const = 0;
    virtual QString getWaiterName() const = 0;
    virtual int getInventId() const = 0;
    virtual QString getInventName() const = 0;
    virtual int getObjectId() const = 0;
    virtual QString getObjectName() const = 0;
    virtual TDateTime getBonDate() const = 0;
    virtual QString getBonNumber() const = 0;
    virtual QString getSmetkaNumber() const = 0;
    virtual QString getTableNo() const = 0;
    virtual TDateTime getBonStart() const = 0;
    virtual bool isComplete() const = 0;
    virtual bool isWarningCritical() const = 0;
    virtual bool isWarning() const = 0;
    virtual bool isVoid() const = 0;
};

class IBonEditor : public virtual IBon {
public:
    static const TGUID IID;
    // Items offer IBonEditorLine and ITouchElement.
    virtual IInterfaceList getLines() const = 0;
    virtual void completeAll() = 0;
};

class IBonEditorLine : public virtual IInterface {
public:
    static const TGUID IID;
    // Sets the line's completion to true; the editor's completeAll calls this for each of its
    // lines.
    virtual void complete() = 0;
};

class IBonEditorRowLine : public virtual IInterface {
public:
    static const TGUID IID;
    // Lets a line push its completion flag onto each of its text rows.
    virtual void setComplete(bool value) = 0;
};

using IBonPtr = std::shared_ptr<IBon>;
using IBonEditorPtr = std::shared_ptr<IBonEditor>;
