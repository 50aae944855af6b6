#pragma once

#include "bon.h"

// The ticket opened in the editor, with one line card per ticket line.
class TBonEditor : public TBon, public IBonEditor {
public:
    // bonQuery stands on the ticket's row; linesQuery (may be null) is the lines query, run here.
    static std::shared_ptr<TBonEditor> create(int seqNo, TpFIBQuery& bonQuery, TpFIBQuery* linesQuery);
};
