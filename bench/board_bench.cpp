// The main board: refreshData with 100, 1,000 and 10,000 real tickets (TBon from getBons of the monitor
// view over a filled database, five lines each), then one full paint of the board rendered into an image,
// offscreen at 1920 by 1080. Floor: measuring every text of every card row once with one font metrics per
// distinct font, the least any layout of the same rows must do.
#include "BenchSupport.h"
#include "cfgSettings.h"

#include "ifcobj.h"
#include "renderFrame.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// The window, the board placed in it and so the image every run renders into are this size in
// pixels.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// One text for the floor to measure: the string, the index of its font in the vector collectTexts
// fills, and the Qt horizontal alignment that is ORed into the measuring flags.
struct MeasuredText {
    QString text;
    int font; // index into the distinct fonts
    int align;
};

// Every non-empty text of every row of the cards, with the font the row asks for.
std::vector<MeasuredText> collectTexts(TrenderFr& board, const IInterfaceList& list,
                                       std::vector<QFont>& fonts) {
    std::vector<MeasuredText> texts;
    // Keyed by QFont::key, so rows whose fonts describe the same font share one index and, later,
    // one QFontMetrics.
    QHash<QString, int> fontIndex;
    // Skips empty texts, lets the row's prepare member for that side adjust the board's piece
    // font, turns the result into a QFont through rowFont and records the text with the index of
    // that font.
    const auto add = [&](const ITouchElementRowContentPtr& row, const QString& value,
                         void (ITouchElementRowContent::*prepare)(TFont&) const, int align) {
        if (value.isEmpty())
            return;
        // A fresh copy of the piece font for each text, so that one side's adjustments never carry
        // into the next.
        TFont font = board.pieceFont();
        ((*row).*prepare)(font);
        const QFont qfont = board.rowFont(font);
        const QString key = qfont.key();
        auto it = fontIndex.find(key);
        if (it == fontIndex.end()) {
            // A new font gets the current vector size as its index before it is appended, so the
            // index is its position: the first font gets 0 and the vector then holds 1.
            it = fontIndex.insert(key, int(fonts.size()));
            fonts.push_back(qfont);
        }
        texts.push_back({value, *it, align});
    };
    // Each listed ticket is cast to its card interface, and its rows are read in order, left,
    // centre and right text each with the matching prepare member and alignment.
    for (const IInterfacePtr& item : *list) {
        ITouchElementPtr card;
        castInterface(item, ITouchElement::IID, card);
        for (int i = 0; i < card->getRowCount(); ++i) {
            const ITouchElementRowContentPtr row = card->getRow(i);
            add(row, row->getLeftText(), &ITouchElementRowContent::prepareLeftFont, Qt::AlignLeft);
            add(row, row->getCenterText(), &ITouchElementRowContent::prepareCenterFont, Qt::AlignHCenter);
            add(row, row->getRightText(), &ITouchElementRowContent::prepareRightFont, Qt::AlignRight);
        }
    }
    return texts;
}

// For each size: list the tickets once, build and show a board, time refresh and paint over runs
// plus one warm-up, check the card count, time the floor over the same rows, print a row. Returns
// 1 if any size's count mismatched.
int body(const QStringList& args) {
    const bench::Options options(args, {100, 1000, 10000});
    std::printf("Main board at %d x %d, offscreen: refreshData(getBons(false, false, bsTime)) + one full "
                "paint (render into an image)\n",
                kWidth, kHeight);
    std::printf("cards: real tickets of %d lines each (TBon); floor: every row text measured once, one "
                "QFontMetrics per font\n\n",
                bench::PosRows::linesPerTicket);
    std::printf("%7s %4s %6s %7s | %10s %9s %9s | %8s %9s | %9s %9s | %6s %7s\n", "cards", "runs", "rows",
                "columns", "refresh ms", "us/card", "paint ms", "total ms", "of 5 s", "floor ms", "us/card",
                "ratio", "scaling");
    // "--image=DIR": the painted board of each size as DIR/board-N.png, to look at.
    QString imageDir;
    // "--image=" is 8 characters, so mid(8) leaves the directory.
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--image=")))
            imageDir = a.mid(8);
    // Per-card refresh time of the first size, 0 until set; the scaling column divides by it.
    // Example: 50 us per card at 100 and 60 us at 1,000 print 1.00 and 1.20.
    double perCard100 = 0;
    int failures = 0;
    for (int n : options.sizes) {
        bench::Session session(n);
        const int runs = options.runsOf(n);
        // Listed once per size; every timed run and collectTexts use this same list.
        IInterfaceList list = TmonitorDMF::getBons(false, false, bsTime);

        QWidget window;
        window.resize(kWidth, kHeight);
        auto* board = new TrenderFr(&window);
        board->setGeometry(0, 0, kWidth, kHeight);
        board->setColumnWidth(cfg::columnWidth.defaultValue());
        // Shown and its events processed before timing, so the board has its real geometry.
        window.show();
        QCoreApplication::processEvents();
        // Stopped so that only the explicit refreshData calls below rebuild the cards.
        board->refreshTimer->stop();

        // Reused by every run, so a saved image shows the last run's paint.
        QImage image(board->size(), QImage::Format_ARGB32_Premultiplied);
        bench::Samples refresh, paint, total;
        for (int r = 0; r < runs + 1; ++r) {
            const double t0 = bench::nowMs();
            board->refreshData(list);
            const double t1 = bench::nowMs();
            board->render(&image);
            const double t2 = bench::nowMs();
            if (r == 0)
                continue; // warm-up: font caches
            refresh.ms.push_back(t1 - t0);
            paint.ms.push_back(t2 - t1);
            total.ms.push_back(t2 - t0);
            // Posted paint requests of the content area are dropped, as the event loop would coalesce them.
            QCoreApplication::processEvents();
        }

        if (!imageDir.isEmpty())
            image.save(QStringLiteral("%1/board-%2.png").arg(imageDir).arg(n));

        int rows = 0;
        for (const auto& card : board->cards())
            rows += card->touchElement()->getRowCount();
        // Every listed ticket must give exactly one card.
        if (int(board->cards().size()) != n) {
            std::printf("count mismatch: %d tickets, %d cards\n", n, int(board->cards().size()));
            ++failures;
        }

        std::vector<QFont> fonts;
        const std::vector<MeasuredText> texts = collectTexts(*board, list, fonts);
        std::vector<QFontMetrics> metrics;
        for (const QFont& f : fonts)
            metrics.emplace_back(f, board->contentP);
        const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::AlignTop;
        // Width is the column's pixel width less 4; a height of 65,536 keeps the rectangle from
        // limiting any text.
        const QRect measureRect(0, 0, board->getColumnPixelWidth() - 4, 1 << 16);
        qint64 sink = 0;
        const bench::Samples floor = bench::measure(runs, 1, [&] {
            for (const MeasuredText& t : texts)
                sink += metrics[size_t(t.font)].boundingRect(measureRect, flags | t.align, t.text).height();
        });

        const double refreshMs = refresh.median();
        // Milliseconds per card times 1,000 gives microseconds: 20 ms over 1,000 cards is 20 us.
        const double perCard = 1000.0 * refreshMs / n;
        if (perCard100 == 0)
            perCard100 = perCard;
        const double floorMs = floor.median();
        // "of 5 s" is total / 5,000 ms as a percentage (250 ms prints 5.00%); ratio is refresh /
        // floor, 0 when the floor median is 0.
        std::printf("%7d %4d %6d %7d | %10.2f %9.1f %9.2f | %8.2f %8.2f%% | %9.2f %9.1f | %6.2f %7.2f\n", n,
                    runs, rows, board->columnCount(), refreshMs, perCard, paint.median(), total.median(),
                    100.0 * total.median() / 5000.0, floorMs, 1000.0 * floorMs / n,
                    floorMs > 0 ? refreshMs / floorMs : 0.0, perCard / perCard100);
        std::fflush(stdout);
        // Reading sink keeps the summed heights in use, so the measuring loop's work counts.
        if (sink == 42)
            std::printf(" ");
    }
    std::printf("\nrefresh: refreshData (cards made, every row measured, pieces placed); paint: the whole "
                "board rendered once.\nof 5 s: refresh + paint as a share of the reload period. ratio: "
                "refresh / floor. scaling: time per card\nrelative to the first size (1.00 = linear).\n");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
