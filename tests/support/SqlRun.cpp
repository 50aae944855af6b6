#include "SqlRun.h"

#include "FIB.h"

void runCommitted(TpFIBTransaction& tr, TpFIBQuery& q) {
    tr.StartTransaction();
    try {
        q.ExecQuery();
        q.Close();
        tr.Commit();
    } catch (...) {
        q.Close();
        tr.Rollback();
        throw;
    }
}

QString firstValue(TpFIBTransaction& tr, TpFIBQuery& q) {
    QString value;
    tr.StartTransaction();
    try {
        q.ExecQuery();
        if (!q.Eof() && q.FieldCount() > 0)
            value = q.Fields(0).AsString();
        q.Close();
    } catch (...) {
        q.Close();
        tr.Rollback();
        throw;
    }
    tr.Rollback();
    return value;
}
