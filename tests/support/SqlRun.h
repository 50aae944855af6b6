#pragma once

#include <QString>

class TpFIBQuery;
class TpFIBTransaction;

// Runs q in a transaction of its own on tr (which must be idle) and commits; on failure rolls back and
// raises.
void runCommitted(TpFIBTransaction& tr, TpFIBQuery& q);
// Runs q in a transaction of its own on tr, rolled back afterwards: the first column of its first row as
// text, empty when there is none.
QString firstValue(TpFIBTransaction& tr, TpFIBQuery& q);
