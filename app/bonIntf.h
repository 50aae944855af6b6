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
    virtual int getId() = 0;
    virtual QString getWaiterName() = 0;
    virtual int getInventId() = 0;
    virtual QString getInventName() = 0;
    virtual int getObjectId() = 0;
    virtual QString getObjectName() = 0;
    virtual TDateTime getBonDate() = 0;
    virtual QString getBonNumber() = 0;
    virtual QString getSmetkaNumber() = 0;
    virtual QString getTableNo() = 0;
    virtual TDateTime getBonStart() = 0;
    virtual bool isComplete() = 0;
    virtual bool isWarningCritical() = 0;
    virtual bool isWarning() = 0;
    virtual bool isVoid() = 0;
};

class IBonEditor : public virtual IBon {
public:
    static const TGUID IID;
    // Items offer IBonEditorLine and ITouchElement.
    virtual IInterfaceList getLines() = 0;
    virtual void completeAll() = 0;
};

class IBonEditorLine : public virtual IInterface {
public:
    static const TGUID IID;
    virtual void complete() = 0;
};

class IBonEditorRowLine : public virtual IInterface {
public:
    static const TGUID IID;
    virtual void setComplete(bool value) = 0;
};

using IBonPtr = std::shared_ptr<IBon>;
using IBonEditorPtr = std::shared_ptr<IBonEditor>;
