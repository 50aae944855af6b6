// The history view's reload, getBons(full content, completed too, by time), over 100, 1,000 and 10,000
// tickets of five lines each, against its floor: the same statements run through the database layer alone
// (the ticket query, then per ticket the content query, every field read once).
#include "BenchSupport.h"

#include "FIB.h"
#include "MonitorFixture.h"

namespace {

// Runs the reload's statements with its own connection and transaction: the ticket statement with
// the same macros, then per ticket the content statement, reading every field of every row.
class BareReload {
public:
    // trivial: per ticket a statement that reads nothing (the cost of the round trips alone).
    BareReload(const QString& dsn, int invent, bool trivial = false)
        : FTr(&FDb), FBons(&FDb, &FTr), FContent(&FDb, &FTr) {
        TestServer& server = TestServer::instance();
        FDb.DatabaseName = dsn;
        FDb.UserName = server.posUser();
        FDb.Password = server.posPassword();
        FDb.Open();
        // ORDER and INVENTS are filled for the single invent given, so the ticket query lists only
        // that invent's tickets.
        FBons.setSQL(TmonitorDMF::statementText(TmonitorDMF::stBons));
        FBons.setMacro(QStringLiteral("ORDER"), QStringLiteral("ST.TRANS_END,"));
        FBons.setMacro(QStringLiteral("INVENTS"), TmonitorDMF::idListMacro(QString::number(invent)));
        FContent.setSQL(trivial ? QStringLiteral("select cast(:ID_SMETKA_BON as integer) from rdb$database")
                                : TmonitorDMF::statementText(TmonitorDMF::stBonContent));
        FContent.setMacro(QStringLiteral("GROUP_MODIFIERS"), TmonitorDMF::idListMacro(QString()));
    }

    // One reload; the number of tickets read.
    int run() {
        int tickets = 0;
        // Started per run and rolled back at its end, so each run reads in a new transaction and
        // keeps nothing.
        FTr.StartTransaction();
        FBons.ExecQuery();
        // Looked up once per run, not per row.
        const int idField = FBons.FieldIndex(QStringLiteral("ID_SMETKA_INVENT"));
        // Fetched once; each ticket sets it from that ticket's ID_SMETKA_INVENT field before the
        // content query runs.
        TFIBParam& bonParam = FContent.ParamByName(QStringLiteral("ID_SMETKA_BON"));
        for (; !FBons.Eof(); FBons.Next()) {
            readAll(FBons);
            bonParam.setAsInteger(FBons.Fields(idField).AsInteger());
            FContent.ExecQuery();
            for (; !FContent.Eof(); FContent.Next())
                readAll(FContent);
            // Closed so it can be executed again for the next ticket.
            FContent.Close();
            ++tickets;
        }
        FBons.Close();
        FTr.Rollback();
        return tickets;
    }

    // Printed beside the count of statements the application prepared again during its timed
    // reloads.
    quint64 prepares() const { return FBons.prepareCount() + FContent.prepareCount(); }
    // Every field read adds into this, so no read is discarded.
    qint64 sink = 0;

private:
    // Text counts its length, integers their raw value, floats and date-times their truncated
    // value; nulls add nothing.
    void readAll(const TpFIBQuery& q) {
        const int n = q.FieldCount();
        for (int i = 0; i < n; ++i) {
            const TFIBField& f = q.Fields(i);
            switch (f.kind()) {
            case TFIBValue::kText:
                sink += f.AsString().size();
                break;
            case TFIBValue::kInt:
                sink += f.rawInt();
                break;
            case TFIBValue::kFloat:
            case TFIBValue::kDateTime:
                sink += qint64(f.AsFloat());
                break;
            case TFIBValue::kNull:
                break;
            }
        }
    }

    // Declared before the transaction and queries, so it is constructed before the initializer
    // list hands its address to them.
    TpFIBDatabase FDb;
    TpFIBTransaction FTr;
    TpFIBQuery FBons;
    TpFIBQuery FContent;
};

int body(const QStringList& args) {
    const bench::Options options(args, {100, 1000, 10000});
    std::printf("Reload of the history view: getBons(true, true, bsTime), tickets of %d lines each\n",
                bench::PosRows::linesPerTicket);
    std::printf("floor: the ticket query and per ticket the content query through TpFIBQuery, fields read\n");
    std::printf(
        "trips: the same with a content query that reads nothing (round trips and execution alone)\n\n");
    std::printf("%7s %4s | %9s %8s %8s %8s | %9s %8s %8s | %8s | %5s %5s | %8s\n", "tickets", "runs",
                "reload ms", "min ms", "us/tkt", "cpu us/t", "floor ms", "us/tkt", "cpu us/t", "trips us",
                "ratio", "cpu r", "prepares");
    int failures = 0;
    for (int n : options.sizes) {
        bench::Session session(n);
        const int runs = options.runsOf(n);

        // The first load acknowledges and records every ticket; the timed runs are the later reloads.
        int listed = TmonitorDMF::getBons(true, true, bsTime)->Count();
        // The prepare counters before and after the timed reloads give the number of statements
        // prepared during them.
        const quint64 preparesBefore = TmonitorDMFProbe::bonsPrepares() + TmonitorDMFProbe::contentPrepares();
        // A measurement not asked for in the options gets 0 runs.
        const bench::Samples app = bench::measure(options.wants("app") ? runs : 0, 1, [&] {
            listed = TmonitorDMF::getBons(true, true, bsTime)->Count();
        });
        const quint64 preparesAfter = TmonitorDMFProbe::bonsPrepares() + TmonitorDMFProbe::contentPrepares();

        BareReload bare(session.dsn(), session.rows().grill);
        // Starts at n so that a skipped floor raises no count mismatch.
        int read = n;
        const bench::Samples floor =
            bench::measure(options.wants("floor") ? runs : 0, 1, [&] { read = bare.run(); });
        BareReload trivial(session.dsn(), session.rows().grill, true);
        const bench::Samples trips =
            bench::measure(options.wants("trips") ? runs : 0, 1, [&] { trivial.run(); });

        if (listed != n || read != n) {
            std::printf("count mismatch: %d tickets made, %d listed, %d read bare\n", n, listed, read);
            ++failures;
        }
        const double ms = app.median();
        const double floorMs = floor.median();
        const double cpu = app.cpuMedian();
        const double floorCpu = floor.cpuMedian();
        // Milliseconds to microseconds per ticket: 50 ms over 1,000 tickets is 50 us.
        const auto perTicket = [n](double v) { return 1000.0 * v / n; };
        std::printf(
            "%7d %4d | %9.2f %8.2f %8.1f %8.1f | %9.2f %8.1f %8.1f | %8.1f | %5.2f %5.2f | %3llu/%llu\n", n,
            runs, ms, app.min(), perTicket(ms), perTicket(cpu), floorMs, perTicket(floorMs),
            perTicket(floorCpu), perTicket(trips.median()), floorMs > 0 ? ms / floorMs : 0.0,
            floorCpu > 0 ? cpu / floorCpu : 0.0,
            static_cast<unsigned long long>(preparesAfter - preparesBefore),
            static_cast<unsigned long long>(bare.prepares()));
        std::fflush(stdout);
    }
    std::printf("\nratio: reload / floor, wall clock (medians); cpu r: the same for this process's processor "
                "time\n(the server's work and the waits on it excluded). prepares: statements prepared again "
                "during the\ntimed reloads / prepared by the floor in all.\n");
    // 1 when any size listed or read a different number of tickets than it made.
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
