#pragma once

#include "FIB.h"
#include "monitorDM.h"
#include "touchElement.h"

// One kitchen ticket and its card.
class TBon : public TInterfacedObject, public ITouchElement, public IBon {
public:
    // bonQuery stands on the ticket's row; contentQuery (may be null) is the content query, run here.
    static std::shared_ptr<TBon> create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* contentQuery, bool fullContent);
};
