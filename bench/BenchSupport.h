#pragma once

// Shared by the benchmark programs: a ticket source on a point-of-sale database of the private test server
// filled server-side with many tickets, the program's settings file, timing and resident memory.

#include "Application.h"
#include "Clock.h"
#include "DefaultPort.h"
#include "Sound.h"
#include "TestServer.h"
#include "TicketSession.h"
#include "cfgSettings.h"
#include "monitorDM.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process (all its threads, not the server's), in milliseconds.
inline double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Times of repeated runs of one case, in milliseconds.
struct Samples {
    std::vector<double> ms;  // wall clock
    std::vector<double> cpu; // this process's processor time

    static double medianOf(const std::vector<double>& values) {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double median() const { return medianOf(ms); }
    double cpuMedian() const { return medianOf(cpu); }
    double min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

// Runs f `runs` times after `warmup` untimed runs.
inline Samples measure(int runs, int warmup, const std::function<void()>& f) {
    for (int i = 0; i < warmup; ++i)
        f();
    Samples s;
    for (int i = 0; i < runs; ++i) {
        const double c0 = cpuMs();
        const double t0 = nowMs();
        f();
        s.ms.push_back(nowMs() - t0);
        s.cpu.push_back(cpuMs() - c0);
    }
    return s;
}

// Fewer runs for the big cases, so that a whole program stays within a few minutes.
inline int runsFor(int n) {
    return n <= 100 ? 30 : n <= 1000 ? 10 : 3;
}

// Resident memory of this process in kB (VmRSS), 0 when unknown.
inline long vmRssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// "--sizes=100,1000" overrides the default sizes; "--runs=N" the number of timed runs.
struct Options {
    std::vector<int> sizes;
    int runs = 0; // 0: runsFor(size)
    QString only; // "--only=NAME": one case alone (for a profiler)

    Options(const QStringList& args, std::vector<int> defaults) : sizes(std::move(defaults)) {
        for (const QString& a : args) {
            if (a.startsWith(QLatin1String("--sizes="))) {
                sizes.clear();
                for (const QString& n : a.mid(8).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    sizes.push_back(n.toInt());
            } else if (a.startsWith(QLatin1String("--runs="))) {
                runs = a.mid(7).toInt();
            } else if (a.startsWith(QLatin1String("--only="))) {
                only = a.mid(7);
            }
        }
    }
    int runsOf(int n) const { return runs > 0 ? runs : runsFor(n); }
    bool wants(const char* name) const { return only.isEmpty() || only == QLatin1String(name); }
};

class RecordingPlayer : public ISoundPlayer {
public:
    void playSound(const QString& fileName) override {
        ++count;
        last = fileName;
    }
    int count = 0;
    QString last;
};

// The timestamp literal of a date-time, for SQL built from the program's own numbers only.
inline QString timestampLiteral(TDateTime value) {
    return QStringLiteral("timestamp '%1'")
        .arg(dateTimeToQDateTime(value).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

// Ids of the fixed rows every filled database has.
struct PosRows {
    int grill = 1;
    int hall = 1;
    int firstStock = 1;
    static constexpr int linesPerTicket = 5;
};

// Adds `tickets` tickets of five lines each to the production point Grill, server-side in one block. Ticket
// i started i mod 40 minutes before `start`, so that with a warning after 10 and a critical warning after
// 20 minutes three in four are warnings and half are critical.
inline void fillTickets(const QString& dsn, int tickets, TDateTime start, const PosRows& rows = PosRows()) {
    const QString script = QStringLiteral(R"(set term ^ ;
execute block as
  declare i integer = 0;
  declare l integer;
  declare trans integer;
  declare head integer;
  declare bon integer;
  declare line_id integer;
begin
  while (i < %1) do
  begin
    trans = next value for gen_smetka_trans;
    insert into smetka_trans (id_smetka_trans, trans_end)
      values (:trans, dateadd(-mod(:i, 40) minute to %2));
    head = next value for gen_smetka_head;
    insert into smetka_head (id_smetka_head, id_object, table_no, smetka_num, smetka_date, user_owner)
      values (:head, %3, mod(:i, 30) + 1, :head, %2, 'BENCH');
    bon = next value for gen_smetka_bon_invent;
    insert into smetka_bon_invent (id_smetka_invent, id_smetka_head, id_smetka_trans, id_invent, bon_date,
      bon_num, status) values (:bon, :head, :trans, %4, %2, :bon, 0);
    l = 0;
    while (l < %5) do
    begin
      line_id = next value for gen_smetka_line;
      insert into smetka_line (id_smetka_line, id_smetka_bon, id_stock, id_mod_session, qty_post, qty_void,
        status) values (:line_id, :bon, %6 + :l, :line_id, 1 + :l, 0, 0);
      l = l + 1;
    end
    i = i + 1;
  end
end^
set term ; ^)")
                               .arg(tickets)
                               .arg(timestampLiteral(start))
                               .arg(rows.hall)
                               .arg(rows.grill)
                               .arg(PosRows::linesPerTicket)
                               .arg(rows.firstStock);
    TestServer::instance().exec(dsn, script);
}

// A fresh point-of-sale database with the fixed rows (production point, sales object, waiter, five items)
// and `tickets` tickets; its connection string.
inline QString createFilledDatabase(int tickets, TDateTime start, PosRows& rows) {
    TestServer& server = TestServer::instance();
    const QString dsn = server.createPosDatabase();
    rows = PosRows();
    server.exec(dsn, QStringLiteral("insert into invent (id_invent, invent_name) values (%1, 'Grill');"
                                    "insert into nom_object (id_object, object_name) values (%2, 'Hall');"
                                    "insert into right_user (user_name, user_name_long) "
                                    "values ('BENCH', 'Bench Waiter');"
                                    "insert into stock (id_stock, stock_name, pos_code) values "
                                    "(%3, 'Chicken soup', '101');"
                                    "insert into stock (id_stock, stock_name, pos_code) values "
                                    "(%4, 'Grilled trout', '102');"
                                    "insert into stock (id_stock, stock_name, pos_code) values "
                                    "(%5, 'Mixed salad', '103');"
                                    "insert into stock (id_stock, stock_name, pos_code) values "
                                    "(%6, 'Potato wedges', '104');"
                                    "insert into stock (id_stock, stock_name, pos_code) values "
                                    "(%7, 'Apple pie', '105');")
                         .arg(rows.grill)
                         .arg(rows.hall)
                         .arg(rows.firstStock)
                         .arg(rows.firstStock + 1)
                         .arg(rows.firstStock + 2)
                         .arg(rows.firstStock + 3)
                         .arg(rows.firstStock + 4));
    if (tickets > 0)
        fillTickets(dsn, tickets, start, rows);
    return dsn;
}

// The configuration store and the ticket source as the program makes them (MonitorStores), on a filled
// database, its production point chosen and warnings after 10 and 20 minutes. Nothing is loaded yet.
class Session {
public:
    explicit Session(int tickets) : FStart(Now()) {
        FDsn = createFilledDatabase(tickets, FStart, FRows);
        FStores = std::make_unique<MonitorStores>(FDsn);
        set(cfg::selectedInvents, QString::number(FRows.grill));
        set(cfg::warningDuration, QStringLiteral("10"));
        set(cfg::warningDurationCritical, QStringLiteral("20"));
        setSoundPlayer(&sounds);
    }
    ~Session() {
        setSoundPlayer(nullptr);
        FStores.reset();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static void set(const cfg::TSetting& name, const QString& value) { MonitorStores::setting(name, value); }

    const QString& dsn() const { return FDsn; }
    const PosRows& rows() const { return FRows; }
    TDateTime start() const { return FStart; }

    RecordingPlayer sounds;

private:
    TDateTime FStart;
    QString FDsn;
    PosRows FRows;
    std::unique_ptr<MonitorStores> FStores;
};

// Runs the body of a benchmark program; an exception is printed and gives exit code 2.
inline int runMain(int argc, char** argv, const std::function<int(const QStringList&)>& body) {
    DefaultPort::instance();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    try {
        QStringList args = QCoreApplication::arguments();
        args.removeFirst();
        return body(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(TApplication::messageOf(e)));
        return 2;
    }
}

} // namespace bench
