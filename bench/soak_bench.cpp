// The display runs for days: resident memory over many cycles of what the main window does, on a board of
// about 50 tickets. A cycle is one line's completion written (so that cards change, and tickets leave the
// monitor view and come back), the reload of the monitor view, refreshData of a shown 1920 x 1080 board,
// the events that follow it (paint) and the new-ticket check. Exit code 1 when memory grows by more than the
// margin between cycle 1,000 and the last. A second run does the same with the connection cut by the server
// every few cycles, so that a reconnect follows each cut.
#include "BenchSupport.h"

#include "renderFrame.h"

#include <QTimer>
#include <QWidget>

namespace {

constexpr int kTickets = 50;
constexpr long kMarginKb = 5 * 1024;
constexpr int kCutEvery = 3;

// One soak run; with cutEvery > 0 the server cuts the ticket source's connection after every cutEvery-th
// cycle's write, so the reload that follows connects anew. Whether memory stayed within the margin.
bool soak(TrenderFr* board, const bench::Session& session, int cycles, int cutEvery) {
    const QString cut = QStringLiteral("delete from mon$attachments where mon$user = '%1'")
                            .arg(TestServer::instance().posUser().toUpper());
    const int lines = kTickets * bench::PosRows::linesPerTicket;
    std::printf("Soak: %d cycles of line completion + getBons(false, false, bsTime) + refreshData + paint + "
                "checkNewBons, %d tickets",
                cycles, kTickets);
    if (cutEvery > 0)
        std::printf("; the connection cut after every %d%s cycle's write (%d reconnects)", cutEvery,
                    cutEvery == 2   ? "nd"
                    : cutEvery == 3 ? "rd"
                                    : "th",
                    cycles / cutEvery);
    std::printf("\n\n%7s %10s %10s %10s %8s\n", "cycle", "VmRSS kB", "growth kB", "cycle ms", "cards");
    const long startKb = bench::vmRssKb();
    long at1000 = 0;
    long last = 0;
    double windowStart = bench::nowMs();
    int windowStartCycle = 0;
    for (int c = 1; c <= cycles; ++c) {
        // Lines 1 .. 250 are completed one by one, then opened again one by one.
        const int line = (c - 1) % lines + 1;
        const bool complete = ((c - 1) / lines) % 2 == 0;
        TmonitorDMF::setLineComplete(line, complete);
        if (cutEvery > 0 && c % cutEvery == 0)
            TestServer::instance().exec(session.dsn(), cut);
        board->refreshData(TmonitorDMF::getBons(false, false, bsTime));
        QCoreApplication::processEvents();
        board->checkNewBons();

        if (c == 1 || c == 100 || c % 500 == 0 || c == cycles) {
            last = bench::vmRssKb();
            if (c == 1000)
                at1000 = last;
            const double ms = (bench::nowMs() - windowStart) / std::max(1, c - windowStartCycle);
            std::printf("%7d %10ld %10ld %10.2f %8d\n", c, last, last - startKb, ms,
                        int(board->cards().size()));
            std::fflush(stdout);
            windowStart = bench::nowMs();
            windowStartCycle = c;
        }
    }
    const long growth = last - at1000;
    std::printf("\ngrowth from cycle 1,000 to %d: %ld kB, %.1f kB per 1,000 cycles (margin %ld kB); sounds "
                "played: %d\n",
                cycles, growth, cycles > 1000 ? 1000.0 * growth / (cycles - 1000) : 0.0, kMarginKb,
                session.sounds.count);
    if (growth > kMarginKb) {
        std::printf("FAIL: resident memory grows\n\n");
        return false;
    }
    std::printf("ok\n\n");
    return true;
}

int body(const QStringList& args) {
    int cycles = 3000;
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--cycles=")))
            cycles = std::max(1000, a.mid(9).toInt());

    bench::Session session(kTickets);
    QWidget window;
    window.resize(1920, 1080);
    auto* board = new TrenderFr(&window);
    board->setGeometry(0, 0, 1920, 1080);
    window.show();
    QCoreApplication::processEvents();
    board->refreshTimer->stop();
    // The first load, as at start-up; the completion write relies on the connection a read has opened.
    board->refreshData(TmonitorDMF::getBons(false, false, bsTime));

    const bool steady = soak(board, session, cycles, 0);
    const bool cut = soak(board, session, cycles, kCutEvery);
    return steady && cut ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
