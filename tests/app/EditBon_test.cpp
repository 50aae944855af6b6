// labels: gui db
// The ticket editor dialog on a point-of-sale database of the test server: its header, line touches by
// typed numbers, "Complete All (F2)" and a ticket that is gone.
#include "Application.h"
#include "Clock.h"
#include "EditBon.h"
#include "Graphics.h"
#include "Ink.h"
#include "ModalScript.h"
#include "Mouse.h"
#include "PrintQString.h"
#include "SessionTest.h"
#include "cfgDM.h"
#include "cxEdits.h"
#include "dateparsing.h"
#include "renderFrame.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Drives the modal ticket editor TEditBonF through ModalScript. Each test builds a ticket and its
// lines in the session's point-of-sale data, queues a step that runs once the dialog is shown,
// then calls TEditBonF::execute, which returns once the step has closed the dialog. The steps read
// the header labels and the board (renderFr), type digits or click cards, and record what they see
// in locals that are checked after execute returns. Errors reported during the run collect in
// FErrors, which most tests expect to stay empty. The fixture fixes the clock with setNowOverride
// and clears it in TearDown, so elapsed times are stable.
QColor color(int r, int g, int b) {
    return QColor(r, g, b);
}

class EditBonTest : public SessionTest {
protected:
    void SetUp() override {
        // The base session is set up first, so pos() has a database. FStock then holds the stock
        // item named Soup, which every line in these tests uses.
        SessionTest::SetUp();
        FStock = FSession->pos().stock(QStringLiteral("Soup"));
    }
    void TearDown() override {
        // The fixed clock is cleared before the base tears down, so a time set by one test does
        // not carry into the next.
        setNowOverride(std::nullopt);
        SessionTest::TearDown();
    }
    // Waits until the board has ended its digit entry (it clicks 500 ms after the last digit).
    static void waitForDigitEntry(TrenderFr* board) {
        // The loop polls in 10 ms steps while the board's digit timer runs. The 10 s cap makes a
        // timer that never stops fail the expectation instead of hanging the test.
        QElapsedTimer waited;
        waited.start();
        while (board->kbTimer->isActive() && waited.elapsed() < 10000)
            QTest::qWait(10);
        EXPECT_FALSE(board->kbTimer->isActive());
    }
    // This is the colour a label draws its text with, read from the WindowText role of its
    // palette.
    static QColor textColor(QWidget* w) { return w->palette().color(QPalette::WindowText); }

    int FStock = 0;
};

TEST_F(EditBonTest, HeaderShowsTheTicket) {
    // The time is 14:07 on a fixed day. setNowOverride makes it the dialog's current time, so each
    // case's elapsed text is known in advance.
    const TDateTime now = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0);
    setNowOverride(now);
    struct Case {
        const char* title;
        TDateTime start;
        int status;
        bool acknowledged;
        const char* elapsed;
        QColor header;
        QColor between;
    };
    const QColor normal = QApplication::palette().color(QPalette::WindowText);
    // TDateTime counts in days, so 5.0 / MinsPerDay is five minutes. The first start is 2 days and
    // 5 minutes back, and its elapsed text puts the day count before the hours and minutes. The
    // third start is 4 minutes ahead and shows 00:00. The header colour differs only for the case
    // with status -1, and the background between cards differs only for the acknowledged case.
    const Case cases[] = {
        {"void, two days and five minutes old, new", now - 2 - 5.0 / MinsPerDay, -1, false, "2        00:05",
         color(255, 0, 0), color(255, 213, 213)},
        {"valid, under a day old, acknowledged", now - (90.0 / MinsPerDay), 0, true, "01:30", normal,
         color(236, 234, 230)},
        {"valid, starting four minutes from now, new", now + (4.0 / MinsPerDay), 0, false, "00:00", normal,
         color(255, 213, 213)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case makes a fresh ticket with two lines of the same stock item, so the board is
        // expected to show two cards.
        PosTicket t;
        t.waiter = pos().waiter(QStringLiteral("Anna Lee"));
        t.table = QStringLiteral("12");
        t.bonNum = QStringLiteral("B-7");
        t.start = c.start;
        t.status = c.status;
        const int id = pos().ticket(t);
        pos().line(id, FStock);
        pos().line(id, FStock, 2);
        // Only the acknowledged case marks the ticket as read, and that changes only the colour
        // expected between the cards.
        if (c.acknowledged)
            TmonitorDMF::markBonReaded(id);
        ModalScript script;
        // The step closes the dialog with the Close button, after which execute returns. stepsLeft
        // of 0 then shows that the step ran.
        script.thenDialog("TEditBonF", [&](QWidget* w) {
            auto* f = static_cast<TEditBonF*>(w);
            // The 42 is the second argument passed to execute below.
            EXPECT_EQ(f->seqNoL->text(), QStringLiteral("42"));
            EXPECT_EQ(f->tableL->text(), QStringLiteral("\u041C\u0430 12"));
            EXPECT_EQ(f->numberL->text(), QStringLiteral("B-7"));
            EXPECT_EQ(f->waiterL->text(), QStringLiteral("Anna Lee"));
            EXPECT_EQ(f->inventsL->text(), QStringLiteral("Kitchen"));
            EXPECT_EQ(f->objectL->text(), QStringLiteral("Restaurant"));
            // The start label is compared with formatRelativeToToday of the same time, not with
            // fixed text.
            EXPECT_EQ(f->startDTL->text(), formatRelativeToToday(c.start));
            EXPECT_EQ(f->timeL->text(), QString::fromLatin1(c.elapsed));
            // Every header label except the sequence number takes the case's colour. The sequence
            // number keeps the same colours, background and bold font in all cases.
            for (QLabel* label :
                 {f->inventsL, f->objectL, f->startDTL, f->numberL, f->waiterL, f->tableL, f->timeL})
                EXPECT_EQ(textColor(label), c.header) << label->objectName().toStdString();
            EXPECT_EQ(textColor(f->seqNoL), color(210, 255, 210));
            EXPECT_EQ(f->seqNoL->palette().color(QPalette::Window), color(128, 128, 128));
            EXPECT_TRUE(f->seqNoL->autoFillBackground());
            EXPECT_TRUE(drawsBolder(f->seqNoL->font(), f->seqNoL->text()));
            EXPECT_EQ(f->renderFr->contentP->palette().color(QPalette::Window), c.between);
            EXPECT_EQ(f->renderFr->cards().size(), 2u);
            // The editor's board: no reload timer, fixed column width, wider margins.
            EXPECT_FALSE(f->renderFr->refreshTimer->isActive());
            EXPECT_EQ(f->renderFr->columnWidth(), 200);
            EXPECT_EQ(f->renderFr->contentMargin(), 6);
            // The fixed dialog size leaves 692 pixels for the cards: three columns of 218.
            EXPECT_EQ(f->renderFr->contentP->width(), 692);
            EXPECT_EQ(f->renderFr->getColumnPixelWidth(), 218);
            EXPECT_EQ(f->renderFr->parentWidget(), f->Panel1);
            EXPECT_EQ(f->cxButton1->text(), QStringLiteral("Complete All (F2)"));
            EXPECT_EQ(f->cxButton2->text(), QStringLiteral("Close (Esc)"));
            QTest::mouseClick(f->cxButton2, Qt::LeftButton);
        });
        // This call blocks in the dialog's event loop while the queued step runs.
        TEditBonF::execute(id, 42);
        EXPECT_EQ(script.stepsLeft(), 0);
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(EditBonTest, TypedNumberTogglesThatLine) {
    const int id = pos().ticket();
    const int lines[] = {pos().line(id, FStock), pos().line(id, FStock), pos().line(id, FStock)};
    // states renders the lines in creation order as x for complete and - for not. For example,
    // "--x" means only the third line is complete.
    const auto states = [&] {
        QString s;
        for (int line : lines)
            s += pos().isComplete(line) ? u'x' : u'-';
        return s;
    };
    QStringList seen;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        // Typed at the focused control: the form previews the key once.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(target, Qt::Key_3);
        waitForDigitEntry(f->renderFr);
        seen << states();
        // 03 and 0 number no line.
        QTest::keyClick(target, Qt::Key_0);
        QTest::keyClick(target, Qt::Key_3);
        waitForDigitEntry(f->renderFr);
        // A key sent to the dialog itself reaches the same digit entry as one sent to the focused
        // control. After "03" and "0", nothing has changed: "--x".
        QTest::keyClick(w, Qt::Key_0);
        waitForDigitEntry(f->renderFr);
        seen << states();
        // Typed again: back to not complete.
        QTest::keyClick(w, Qt::Key_3);
        waitForDigitEntry(f->renderFr);
        seen << states();
        // Digits held with Alt or Ctrl are keys, not numbers; Ctrl+2 still completes everything.
        for (const Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier}) {
            QTest::keyClick(target, Qt::Key_1, modifier);
            QTest::keyClick(w, Qt::Key_3, modifier);
        }
        // An empty kbNumberSelected shows that no digit held with a modifier entered the number.
        EXPECT_EQ(f->renderFr->kbNumberSelected(), QString());
        waitForDigitEntry(f->renderFr);
        seen << states();
        // Ctrl+2 completes every line without waiting for the digit timer, giving "xxx".
        QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier);
        seen << states();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(seen, (QStringList{"--x", "--x", "---", "---", "xxx"}));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(EditBonTest, ATapTogglesALineOnceAndADoubleTapCountsAsOne) {
    const int id = pos().ticket();
    const int line = pos().line(id, FStock);
    QStringList seen;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        QWidget* content = f->renderFr->contentP;
        // The point is the centre of the first piece of the first card, so every action below hits
        // the ticket's only line.
        const QPoint at = f->renderFr->cards().at(0)->pieces().at(0)->bounds().center();
        // Each step as the completion rows before and after it.
        const auto step = [&](const std::function<void()>& act) {
            const int before = pos().completeRowCount(line);
            act();
            seen << QStringLiteral("%1>%2").arg(before).arg(pos().completeRowCount(line));
        };
        // A double click counts as a single touch: 0 rows become 1, not 2 or back to 0.
        step([&] { mouse::doubleClick(content, at); });
        // A single click on the completed line takes its row away again: 1 becomes 0.
        step([&] { mouse::click(content, at); });
        // Pressed on the line and released off it: no touch.
        step([&] {
            mouse::press(content, at);
            // The release happens two pixels above the bottom of the board, off the card.
            mouse::release(content, QPoint(at.x(), content->height() - 2));
        });
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(seen, (QStringList{"0>1", "1>0", "0>0"}));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(EditBonTest, CompleteAllReadsTheTicketAgainAndWritesEveryLine) {
    const int id = pos().ticket();
    const int first = pos().line(id, FStock);
    const int second = pos().line(id, FStock);
    // The first line is complete before the dialog opens and the second is not, so the first
    // already has one completion row.
    pos().complete(first);
    int added = 0;
    size_t cardsAfter = 0;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        EXPECT_EQ(f->renderFr->cards().size(), 2u);
        // A line added while the editor is open is completed too.
        added = pos().line(id, FStock);
        // F2 is the key for Complete All. cardsAfter of 3 shows that the ticket was read again and
        // the added line was taken in.
        QTest::keyClick(w, Qt::Key_F2);
        cardsAfter = f->renderFr->cards().size();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(cardsAfter, 3u);
    // Each line ends with exactly one completion row, so the already complete first line did not
    // get a second row.
    for (int line : {first, second, added})
        EXPECT_EQ(pos().completeRowCount(line), 1) << line;
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// Another display holds line 2 in its own write, not yet committed: Complete All commits line 1 and fails on
// line 2.
TEST_F(EditBonTest, CompleteAllThatFailsPartwayShowsTheLinesItWrote) {
    const int id = pos().ticket();
    const int lines[] = {pos().line(id, FStock), pos().line(id, FStock), pos().line(id, FStock)};
    // The third line is complete from the start, so F2 has to write the first two lines.
    pos().complete(lines[2]);
    QStringList seen;
    bool firstWritten = false;
    int errorsAfterF2 = 0;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        // shown gives x for a card when the font prepared for row 1 of its touch element is gray,
        // and - otherwise. This test reads gray as a line shown complete.
        const auto shown = [f] {
            QString s;
            for (const auto& card : f->renderFr->cards()) {
                TFont font;
                card->touchElement()->getRow(1)->prepareLeftFont(font);
                s += font.Color == clGray ? u'x' : u'-';
            }
            return s;
        };
        {
            // The other connection's write lasts until the end of this block. Both checks after F2
            // are taken inside the block, while the write still holds.
            const UncommittedCompletion other(FSession->connectionString(), lines[1]);
            QTest::keyClick(w, Qt::Key_F2);
            errorsAfterF2 = int(FErrors.size());
            firstWritten = pos().isComplete(lines[0]);
            seen << shown();
        }
        // Shown complete, so a touch opens it again.
        QTest::keyClick(w, Qt::Key_1);
        waitForDigitEntry(f->renderFr);
        seen << shown();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(errorsAfterF2, 1);
    ASSERT_EQ(FErrors.size(), 1) << FErrors.join(u';').toStdString();
    // The only error is the unique key conflict with the other connection's write.
    EXPECT_TRUE(FErrors.first().contains(QStringLiteral("UNIQUE KEY"))) << FErrors.first().toStdString();
    EXPECT_TRUE(firstWritten);
    EXPECT_EQ(seen, (QStringList{"x-x", "--x"}));
    EXPECT_FALSE(pos().isComplete(lines[0]));
    EXPECT_FALSE(pos().isComplete(lines[1]));
}

TEST_F(EditBonTest, TicketWithoutLinesAndCtrl2) {
    const int id = pos().ticket();
    // The count starts at 99, so a step that never ran cannot pass as zero cards.
    size_t cards = 99;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        // A ticket without lines shows no cards, and Ctrl+2 on it reports no error.
        QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier);
        cards = f->renderFr->cards().size();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(cards, 0u);
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(EditBonTest, CompleteAllOnAVanishedTicketKeepsTheDialogOpen) {
    const int id = pos().ticket();
    const int line = pos().line(id, FStock);
    bool open = false;
    size_t cards = 0;
    ModalScript script;
    script.thenDialog("TEditBonF", [&](QWidget* w) {
        auto* f = static_cast<TEditBonF*>(w);
        // The lines and the ticket row are both deleted while the dialog is open, so Complete All
        // finds nothing when it reads the ticket again.
        pos().exec(QStringLiteral("delete from smetka_line where id_smetka_bon = %1").arg(id));
        pos().exec(QStringLiteral("delete from smetka_bon_invent where id_smetka_invent = %1").arg(id));
        QTest::keyClick(w, Qt::Key_F2);
        open = f->isVisible();
        cards = f->renderFr->cards().size();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TEditBonF::execute(id, 1);
    EXPECT_TRUE(open);
    // The board keeps the one card it showed before F2. The lookup error goes to FErrors instead
    // of closing the dialog, and the line gets no completion row.
    EXPECT_EQ(cards, 1u);
    EXPECT_EQ(FErrors, QStringList{QStringLiteral("No bon found with id = %1").arg(id)});
    EXPECT_EQ(pos().completeRowCount(line), 0);
}

TEST_F(EditBonTest, RemovedTicketOpensNoDialogAndTheErrorGoesToTheCaller) {
    const int id = pos().ticket();
    // Only the ticket row is deleted, and this happens before execute.
    pos().exec(QStringLiteral("delete from smetka_bon_invent where id_smetka_invent = %1").arg(id));
    int opened = 0;
    ModalScript script;
    // Any dialog that opens is counted and rejected, so opened stays 0 only if no dialog appears.
    script.thenDialog("QDialog", ModalScript::countAndReject(opened));
    try {
        // execute passes the lookup error to its caller. Reaching ADD_FAILURE would mean execute
        // returned normally instead.
        TEditBonF::execute(id, 1);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No bon found with id = %1").arg(id));
    }
    EXPECT_EQ(opened, 0);
}

} // namespace
