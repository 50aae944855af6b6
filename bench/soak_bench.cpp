// The display runs for days: resident memory over many cycles of what the main window does, on a board of
// about 50 tickets. A cycle is one line's completion written (so that cards change, and tickets leave the
// monitor view and come back), the reload of the monitor view, refreshData of a shown 1920 x 1080 board,
// the events that follow it (paint) and the new-ticket check. Exit code 1 when memory grows by more than the
// margin between cycle 1,000 and the last.
#include "BenchSupport.h"

#include "renderFrame.h"

#include <QTimer>
#include <QWidget>

namespace {

constexpr int kTickets = 50;
constexpr long kMarginKb = 5 * 1024;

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

    const int lines = kTickets * bench::PosRows::linesPerTicket;
    std::printf("Soak: %d cycles of line completion + getBons(false, false, bsTime) + refreshData + paint + "
                "checkNewBons, %d tickets\n\n",
                cycles, kTickets);
    std::printf("%7s %10s %10s %10s %8s\n", "cycle", "VmRSS kB", "growth kB", "cycle ms", "cards");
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
        std::printf("FAIL: resident memory grows\n");
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
