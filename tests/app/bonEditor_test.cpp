// labels: db
// The ticket editor model: a ticket read for editing, its line cards and their completion writes.
#include "CardText.h"
#include "Clock.h"
#include "Exceptions.h"
#include "FIB.h"
#include "MonitorFixture.h"
#include "TestServer.h"
#include "TicketSession.h"
#include "bonEditor.h"
#include "cfgSettings.h"
#include "ifcobj.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::shared_ptr<ITouchElement> lineCard(const IBonEditorPtr& editor, int index) {
    std::shared_ptr<ITouchElement> card;
    castInterface(editor->getLines()->Items(index), ITouchElement::IID, card);
    return card;
}

TFont leftFont(ITouchElementRowContent& row) {
    TFont font;
    row.prepareLeftFont(font);
    return font;
}

TFont rightFont(ITouchElementRowContent& row) {
    TFont font;
    row.prepareRightFont(font);
    return font;
}

// Every text row of a line card (all but the band and the spacer) in these colours, left and right.
bool showsColours(ITouchElement& card, TColor left, TColor right) {
    // Starts at 1 and stops before the last row, which skips the band and the spacer. On a
    // five-row card only rows 1 to 3 are checked. A card of two rows or fewer checks nothing and
    // counts as matching.
    for (int i = 1; i + 1 < card.getRowCount(); ++i) {
        const auto row = card.getRow(i);
        if (leftFont(*row).Color != left || rightFont(*row).Color != right)
            return false;
    }
    return true;
}

// The line shown as complete, or as open.
bool showsComplete(ITouchElement& card) {
    // Grey on both sides is the completed look. The RowFonts test checks the same colours on a
    // completed line row.
    return showsColours(card, clGray, clGray);
}

// Black names with blue quantities is the look of an open line, the same pair a cancelled line
// keeps.
bool showsOpen(ITouchElement& card) {
    return showsColours(card, clBlack, clBlue);
}

// Each test gets a new TicketSession in SetUp, which TearDown drops again. pos() goes through that
// session, so it is only usable between the two.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { FSession = std::make_unique<TicketSession>(); }
    void TearDown() override { FSession.reset(); }
    PosBuilder& pos() { return FSession->pos(); }

    // The completion procedure, made to log every committed call and to refuse the lines in REFUSED_LINE.
    void instrumentCompletion() {
        // Replaces the completion procedure on the session's database. The log row is inserted
        // before the refusal check, but a raised e_refused undoes the call's work, so only writes
        // that went through stay in the log. The generator numbers the calls so their order can be
        // read back. Completing inserts into smetka_line_complete only when no row is there, so
        // repeated writes keep one row per line. The commit after the DDL lets the procedure use
        // the new tables. The grants let the procedure reach the objects it uses.
        TestServer::instance().exec(FSession->connectionString(), QStringLiteral(R"(
create table complete_log (n integer not null, id_smetka_line integer, is_complete integer);
create table refused_line (id_smetka_line integer not null);
create generator gen_complete_log;
create exception e_refused 'line write refused';
commit;
set term ^ ;
create or alter procedure smetka_line_complete_modify (id_smetka_line integer, is_complete integer)
as
begin
  insert into complete_log (n, id_smetka_line, is_complete)
    values (next value for gen_complete_log, :id_smetka_line, :is_complete);
  if (exists (select 1 from refused_line r where r.id_smetka_line = :id_smetka_line)) then
    exception e_refused;
  if (is_complete = 1) then
  begin
    if (not exists (select 1 from smetka_line_complete c where c.id_smetka_line = :id_smetka_line)) then
      insert into smetka_line_complete (id_smetka_line) values (:id_smetka_line);
  end
  else
    delete from smetka_line_complete c where c.id_smetka_line = :id_smetka_line;
end^
set term ; ^
commit;
grant insert, select on complete_log to procedure smetka_line_complete_modify;
grant select on refused_line to procedure smetka_line_complete_modify;
grant usage on generator gen_complete_log to procedure smetka_line_complete_modify;
grant usage on exception e_refused to procedure smetka_line_complete_modify;
)"));
    }
    // "line:state" of every committed call, in order.
    QString completionLog() {
        // list() joins the entries with single spaces. The ordered subquery puts them in generator
        // order, for example "5:1 6:1".
        return pos().scalar(
            QStringLiteral("select list(id_smetka_line || ':' || is_complete, ' ')"
                           " from (select id_smetka_line, is_complete from complete_log order by n)"));
    }

    // Held through a unique_ptr so that SetUp can create it and TearDown can destroy it at a known
    // point.
    std::unique_ptr<TicketSession> FSession;
};

TEST_F(EditorTest, LinesRowsAndNumbers) {
    const int burger = pos().stock(QStringLiteral("Burger"));
    const int fries = pos().stock(QStringLiteral("Fries"));
    const int noOnion = pos().stock(QStringLiteral("No onion"), true);
    const QString longName = QStringLiteral("Extra sauce with garlic and lemon pepper"); // 40 characters
    const int sauce = pos().stock(longName, true);
    // The editor shows every modifier as a row; grouping is the board's.
    TicketSession::setting(cfg::groupModifiers, QString::number(noOnion));
    const int id = pos().ticket({.table = QStringLiteral("4"), .bonNum = QStringLiteral("77")});
    // A quantity of 2 prints as " 2.00" on the line row and on every modifier row under it, so
    // modifier rows carry their parent's quantity.
    const int l1 = pos().line(id, burger, 2);
    pos().modifier(l1, noOnion);
    pos().modifier(l1, sauce);
    const int l2 = pos().line(id, fries, 0.5);
    const int l3 = pos().line(id, burger);
    pos().complete(l3);

    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    EXPECT_EQ(editor->getId(), id);
    EXPECT_EQ(editor->getBonNumber(), QStringLiteral("77"));
    EXPECT_EQ(editor->getTableNo(), QStringLiteral("4"));
    // The ticket side of the editor has no content rows, and a ticket without content counts as
    // complete.
    EXPECT_TRUE(editor->isComplete()) << "the ticket part is built without content";
    std::shared_ptr<ITouchElement> ticketCard;
    castInterface(editor, ITouchElement::IID, ticketCard);
    // Five rows is the ticket head alone, the same count a ticket card without lines has.
    EXPECT_EQ(ticketCard->getRowCount(), 5);
    EXPECT_EQ(ticketCard->getSeqNo(), 1);

    const IInterfaceList lines = editor->getLines();
    // Comparing the two shared pointers compares identity, so both calls must hand out one and the
    // same list object.
    EXPECT_EQ(lines, editor->getLines()) << "the very list, not a copy";
    ASSERT_EQ(lines->Count(), 3);
    const int ids[] = {l1, l2, l3};
    for (int i = 0; i < 3; ++i) {
        const auto card = lineCard(editor, i);
        EXPECT_EQ(card->getSeqNo(), i + 1);
        EXPECT_EQ(card->getId(), ids[i]);
        EXPECT_EQ(card->getBackgroundColor(), clSilver);
        std::shared_ptr<IBonEditorLine> line;
        EXPECT_NO_THROW(castInterface(lines->Items(i), IBonEditorLine::IID, line));
    }
    const auto first = lineCard(editor, 0);
    // Each line card has the band with its sequence number, the line row, a row per modifier
    // indented by three spaces and marked with an asterisk, and the spacer. The 40-character
    // modifier name is cut to its first 28 characters.
    EXPECT_EQ(rowsOf(*first), QStringList({"|1|", "Burger|| 2.00", "   *No onion|| 2.00",
                                           "   *" + longName.left(28) + "|| 2.00", "||"}));
    // The spacer asks for 15 pixels and the text rows for 2.
    EXPECT_EQ(first->getRow(4)->getMinHeight(), 15);
    EXPECT_EQ(first->getRow(1)->getMinHeight(), 2);
    EXPECT_EQ(rowsOf(*lineCard(editor, 1)), QStringList({"|2|", "Fries|| 0.50", "||"}));
    EXPECT_EQ(rowsOf(*lineCard(editor, 2)), QStringList({"|3|", "Burger|| 1.00", "||"}));
    EXPECT_TRUE(showsOpen(*first));
    EXPECT_TRUE(showsComplete(*lineCard(editor, 2)));

    // The band and the spacer are plain rows; the text rows take a completion mark.
    EXPECT_FALSE(first->getRow(0)->queryInterface(IBonEditorRowLine::IID));
    // The spacer, like the band, gives no completion row interface.
    EXPECT_FALSE(first->getRow(4)->queryInterface(IBonEditorRowLine::IID));
    EXPECT_TRUE(first->getRow(2)->queryInterface(IBonEditorRowLine::IID));

    // A ticket without lines.
    const IBonEditorPtr bare = TmonitorDMF::getBonEditor(pos().ticket());
    // A ticket without lines still yields an editor, with an empty list rather than an error.
    EXPECT_EQ(bare->getLines()->Count(), 0);
}

TEST_F(EditorTest, RowFonts) {
    const int a = pos().stock(QStringLiteral("A"));
    const int valid = pos().ticket();
    // The trailing -1 makes this line void, and it is the one checked below as struck out.
    pos().line(valid, a, 1, 1, -1);
    pos().complete(pos().line(valid, a));
    const int voided = pos().ticket({.status = -1});
    pos().line(voided, a, 1, 1, -1);

    struct Case {
        const char* setting;
        int size;
    };
    // Editor rows use the base size plus 2, and their centre text uses the base size. An empty or
    // non-numeric setting falls back to base 10, giving 12 and 10. "14" gives 16 and 14.
    for (const Case c : {Case{"", 12}, Case{"14", 16}, Case{"abc", 12}}) {
        TicketSession::setting(cfg::defaultFontSize, QString::fromLatin1(c.setting));
        const auto row = lineCard(TmonitorDMF::getBonEditor(valid), 0)->getRow(1);
        EXPECT_EQ(leftFont(*row).Size, c.size) << c.setting;
        EXPECT_EQ(rightFont(*row).Size, c.size) << c.setting;
        TFont center;
        row->prepareCenterFont(center);
        EXPECT_EQ(center.Size, c.size - 2) << c.setting;
    }

    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(valid);
    const auto cancelled = lineCard(editor, 0)->getRow(1);
    // A cancelled line is struck out on both sides but keeps the open colours.
    EXPECT_EQ(leftFont(*cancelled).Style, TFontStyles(fsStrikeOut));
    EXPECT_EQ(rightFont(*cancelled).Style, TFontStyles(fsStrikeOut));
    EXPECT_EQ(leftFont(*cancelled).Color, clBlack);
    EXPECT_EQ(rightFont(*cancelled).Color, clBlue);
    // A completed line turns grey and is not struck out.
    const auto complete = lineCard(editor, 1)->getRow(1);
    EXPECT_EQ(leftFont(*complete).Color, clGray);
    EXPECT_EQ(rightFont(*complete).Color, clGray);
    EXPECT_EQ(leftFont(*complete).Style, 0u);

    // A void line on a void ticket is shown without strike-out.
    const auto onVoidTicket = lineCard(TmonitorDMF::getBonEditor(voided), 0)->getRow(1);
    EXPECT_EQ(leftFont(*onVoidTicket).Style, 0u);
    EXPECT_EQ(rightFont(*onVoidTicket).Style, 0u);
}

TEST_F(EditorTest, TouchTogglesCompletionInTheDatabase) {
    const int a = pos().stock(QStringLiteral("A"));
    const int mod = pos().stock(QStringLiteral("Mod"), true);
    const int id = pos().ticket();
    const int line = pos().line(id, a);
    pos().modifier(line, mod);
    pos().complete(line);

    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    const auto card = lineCard(editor, 0);
    // Band, line row, modifier row and spacer.
    ASSERT_EQ(card->getRowCount(), 4);
    EXPECT_TRUE(showsComplete(*card));

    // A touch flips the stored state, so this touch reopens the already completed line.
    card->touch();
    // pos() reads over its own connection, so the change must already be committed there.
    EXPECT_FALSE(pos().isComplete(line)) << "committed, so another connection sees it";
    EXPECT_TRUE(showsOpen(*card));
    // A freshly read editor agrees with the card, so the state comes from the database and not
    // only from the card's colours.
    EXPECT_TRUE(showsOpen(*lineCard(TmonitorDMF::getBonEditor(id), 0)));

    // The second touch flips the line back to complete, and the procedure keeps a single
    // completion row for it.
    card->touch();
    EXPECT_EQ(pos().completeRowCount(line), 1);
    EXPECT_TRUE(showsComplete(*card));

    std::shared_ptr<IBonEditorLine> asLine;
    castInterface(editor->getLines()->Items(0), IBonEditorLine::IID, asLine);
    // complete() always sets the line complete instead of toggling, so calling it on a completed
    // line leaves one row and the grey look.
    asLine->complete();
    EXPECT_EQ(pos().completeRowCount(line), 1);
    EXPECT_TRUE(showsComplete(*card));
}

TEST_F(EditorTest, CompleteAllWritesEveryLineOnce) {
    instrumentCompletion();
    const int a = pos().stock(QStringLiteral("A"));
    const int id = pos().ticket();
    const int l1 = pos().line(id, a);
    const int l2 = pos().line(id, a);
    const int l3 = pos().line(id, a);
    // l2 is complete before completeAll, yet the log below shows it written again: completeAll
    // writes every line whatever its state.
    pos().complete(l2);

    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    editor->completeAll();
    // The lines are written in card order, each with state 1.
    EXPECT_EQ(completionLog(), QStringLiteral("%1:1 %2:1 %3:1").arg(l1).arg(l2).arg(l3));
    for (int line : {l1, l2, l3})
        EXPECT_EQ(pos().completeRowCount(line), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(showsComplete(*lineCard(editor, i)));

    // All complete already: every line is written again.
    TmonitorDMF::getBonEditor(id)->completeAll();
    // A second editor on the now-completed ticket repeats all three writes, which brings the log
    // to six entries.
    EXPECT_EQ(completionLog(), QStringLiteral("%1:1 %2:1 %3:1 %1:1 %2:1 %3:1").arg(l1).arg(l2).arg(l3));

    // No lines: nothing is written.
    TmonitorDMF::getBonEditor(pos().ticket())->completeAll();
    // Each log entry holds exactly one colon, so six colons mean the empty ticket added no entry.
    EXPECT_EQ(completionLog().count(QLatin1Char(':')), 6);
}

TEST_F(EditorTest, FailingWriteLeavesTheCardAndStopsCompleteAll) {
    instrumentCompletion();
    const int a = pos().stock(QStringLiteral("A"));
    const int id = pos().ticket();
    const int l1 = pos().line(id, a);
    const int l2 = pos().line(id, a);
    const int l3 = pos().line(id, a);
    // A row in refused_line makes the procedure raise e_refused for l2 only.
    pos().exec(QStringLiteral("insert into refused_line values (%1)").arg(l2));

    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    const auto refused = lineCard(editor, 1);
    // Written as try and catch so that the server's message text can be checked, not just the
    // exception type.
    try {
        refused->touch();
        ADD_FAILURE() << "no error";
    } catch (const EFIBError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("line write refused"))) << e.message().toStdString();
    }
    // The card changes its look only after a successful write, so the refused line still shows
    // open.
    EXPECT_TRUE(showsOpen(*refused));
    EXPECT_FALSE(pos().isComplete(l2));

    // completeAll writes l1, then fails on l2 and never reaches l3. l1 stays committed and grey,
    // while l3 is neither logged nor complete.
    EXPECT_THROW(editor->completeAll(), EFIBError);
    EXPECT_EQ(completionLog(), QStringLiteral("%1:1").arg(l1));
    EXPECT_TRUE(showsComplete(*lineCard(editor, 0)));
    EXPECT_TRUE(showsOpen(*refused));
    EXPECT_TRUE(showsOpen(*lineCard(editor, 2)));
    EXPECT_TRUE(pos().isComplete(l1));
    EXPECT_FALSE(pos().isComplete(l3));

    // The write path recovers: the next line's write goes through.
    lineCard(editor, 2)->touch();
    EXPECT_TRUE(pos().isComplete(l3));
}

// The server goes away and comes back while the editor is open; the editor does not read again.
TEST_F(EditorTest, TouchAfterTheServerCameBackWritesTheLine) {
    // The editor is read once while the server runs, and is not read again across the restarts
    // below.
    const int a = pos().stock(QStringLiteral("A"));
    const int id = pos().ticket();
    const int first = pos().line(id, a);
    const int second = pos().line(id, a);
    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    TestServer& server = TestServer::instance();
    // Starts the server again even if an assertion ends the test while it is stopped, so later
    // tests find it running.
    const auto running = qScopeGuard([&server] { server.start(); });

    // A full stop and start before the first touch means the editor's write must succeed on a
    // server it has not yet written to.
    server.stop();
    server.start();
    lineCard(editor, 0)->touch();
    // The result is read through a builder made from the connection string after the restart.
    EXPECT_EQ(PosBuilder(FSession->connectionString()).completeRowCount(first), 1);
    EXPECT_TRUE(showsComplete(*lineCard(editor, 0)));

    // While it is away each touch fails and shows nothing complete.
    server.stop();
    // Two attempts show that a failed touch leaves the editor as it was: both throw and both keep
    // the card open.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(lineCard(editor, 1)->touch(), EFIBError) << attempt;
        EXPECT_TRUE(showsOpen(*lineCard(editor, 1))) << attempt;
    }
    server.start();
    // Once the server is back the same touch goes through and the card turns grey.
    lineCard(editor, 1)->touch();
    EXPECT_EQ(PosBuilder(FSession->connectionString()).completeRowCount(second), 1);
    EXPECT_TRUE(showsComplete(*lineCard(editor, 1)));
}

// The commit reaches the server, which stops before it answers: whether it applies the commit when it goes on
// is the server's. The card never shows more than the database holds, and the next read shows what it holds.
TEST_F(EditorTest, ACommitAbandonedInFlightIsNotShownAndTheNextReadShowsTheDatabase) {
    // Line `other` is completed later through the same editor and serves as the reference for the
    // ticket's state.
    const int a = pos().stock(QStringLiteral("A"));
    const int id = pos().ticket();
    const int line = pos().line(id, a);
    const int other = pos().line(id, a);
    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    const auto card = lineCard(editor, 0);
    TestServer& server = TestServer::instance();
    // Clears the probe and resumes the server even when an assertion ends the test early. A server
    // left paused would stall every later test.
    const auto restore = qScopeGuard([&server] {
        TmonitorDMFProbe::beforeLineCommit(nullptr);
        server.resume();
    });

    // The probe pauses the server just before the line's commit. The commit is sent but never
    // answered, and the touch ends in EFIBTimeout.
    TmonitorDMFProbe::beforeLineCommit([] { TestServer::instance().pause(); });
    EXPECT_THROW(card->touch(), EFIBTimeout);
    // Cleared at once so that the later touch commits normally.
    TmonitorDMFProbe::beforeLineCommit(nullptr);
    // The card stays open whatever the server does with the commit later.
    EXPECT_TRUE(showsOpen(*card));
    server.resume();

    // The server has settled the abandoned connection, committed or not, once it is gone from its list.
    PosBuilder after(FSession->connectionString());
    // mon$user holds the user name in upper case, so the POS user's name is upper-cased to match.
    const QString attachments = QStringLiteral("select count(*) from mon$attachments where mon$user = '%1'")
                                    .arg(TestServer::instance().posUser().toUpper());
    // Polls every 50 ms for up to 20 s until the POS user has no attachment left.
    for (QDeadlineTimer deadline(20000); after.scalar(attachments) != QLatin1String("0");) {
        ASSERT_FALSE(deadline.hasExpired()) << "the abandoned connection stays on the server";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Records whatever the database now holds for the first line, so the checks below hold whether
    // the abandoned commit was applied or not.
    const bool held = after.isComplete(line);
    // The same editor writes again without a read.
    lineCard(editor, 1)->touch();
    // The write on the second line goes through on the editor that saw the timeout, without
    // reading the ticket again.
    EXPECT_TRUE(after.isComplete(other));
    const IBonEditorPtr reread = TmonitorDMF::getBonEditor(id);
    // The reread editor shows the first line exactly as the database holds it.
    EXPECT_EQ(showsComplete(*lineCard(reread, 0)), held) << held;
    EXPECT_TRUE(showsComplete(*lineCard(reread, 1)));
    // `other` is complete, so the ticket is complete exactly when the first line is, which makes
    // `held` the expected ticket state.
    EXPECT_EQ(TicketSession::loadOne(id)->isComplete(), held) << held;
}

TEST_F(EditorTest, LinesOutliveTheEditor) {
    const int a = pos().stock(QStringLiteral("A"));
    const int id = pos().ticket();
    pos().line(id, a);
    pos().line(id, a);

    IBonEditorPtr editor = TmonitorDMF::getBonEditor(id);
    // Weak pointers watch each object's lifetime without extending it.
    const std::weak_ptr<IBonEditor> weakEditor = editor;
    IInterfaceList lines = editor->getLines();
    std::weak_ptr<IInterface> weakLine = lines->Items(0);
    std::weak_ptr<ITouchElementRowContent> weakRow = lineCard(editor, 0)->getRow(1);
    // Dropping the editor frees it even though its line list and a row are still held.
    editor.reset();
    EXPECT_TRUE(weakEditor.expired());
    ASSERT_FALSE(weakLine.expired());
    std::shared_ptr<ITouchElement> card;
    // Lines reached through the list still work without the editor, for example the second card
    // keeps sequence number 2.
    castInterface(lines->Items(1), ITouchElement::IID, card);
    EXPECT_EQ(card->getSeqNo(), 2);
    card.reset();
    // With the list and the last card gone, the lines are freed, and so is the row taken from one
    // of them.
    lines.reset();
    EXPECT_TRUE(weakLine.expired());
    EXPECT_TRUE(weakRow.expired());
}

} // namespace
