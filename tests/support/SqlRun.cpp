/*
 * Each helper opens a scope for one transaction on tr and closes q on every way out, including
 * when ExecQuery raises; only runCommitted commits.
 */
#include "SqlRun.h"

#include "FIB.h"

#include <QScopeGuard>

void runCommitted(TpFIBTransaction& tr, TpFIBQuery& q) {
    TFIBTransactionScope write(tr);
    const auto close = qScopeGuard([&q] { q.Close(); });
    q.ExecQuery();
    q.Close();
    write.commit();
}

QString firstValue(TpFIBTransaction& tr, TpFIBQuery& q) {
    TFIBTransactionScope read(tr);
    const auto close = qScopeGuard([&q] { q.Close(); });
    q.ExecQuery();
    // Empty both when there is no row and when the result has no columns.
    return !q.Eof() && q.FieldCount() > 0 ? q.Fields(0).AsString() : QString();
}
