// labels: db
// Tickets and their cards, loaded from a point-of-sale database of the test server.
#include "CardText.h"
#include "Clock.h"
#include "Exceptions.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "TestServer.h"
#include "TicketSession.h"
#include "bon.h"
#include "bonRows.h"
#include "cfgSettings.h"
#include "ifcobj.h"

#include <gtest/gtest.h>

namespace {

const TDateTime kMinute = 1.0 / MinsPerDay;
// The prefix that the waiter row puts before the table number, as the expected rows show.
const QString kMa = QStringLiteral("\u041C\u0430 ");

// castInterface fills the card as an out-parameter, so this returns the ticket seen as its touch
// card.
std::shared_ptr<ITouchElement> cardOf(const std::shared_ptr<IBon>& bon) {
    std::shared_ptr<ITouchElement> card;
    castInterface(bon, ITouchElement::IID, card);
    return card;
}

// Forwards to the card-level rowsOf, which lists each row as "left|centre|right".
QStringList rowsOf(const std::shared_ptr<IBon>& bon) {
    return rowsOf(*cardOf(bon));
}

enum Side { Left, Center, Right };

// Calls the prepare method for the chosen side on a default TFont and returns the result.
TFont fontOf(ITouchElementRowContent& row, Side side) {
    TFont font;
    switch (side) {
    case Left:
        row.prepareLeftFont(font);
        break;
    case Center:
        row.prepareCenterFont(font);
        break;
    case Right:
        row.prepareRightFont(font);
        break;
    }
    return font;
}

// SetUp fixes the clock before the session is created so that everything it loads sees FNow, and
// TearDown undoes the two steps in the reverse order.
class TicketTest : public ::testing::Test {
protected:
    void SetUp() override {
        setNowOverride(FNow);
        FSession = std::make_unique<TicketSession>();
    }
    void TearDown() override {
        FSession.reset();
        setNowOverride(std::nullopt);
    }
    PosBuilder& pos() { return FSession->pos(); }

    // 5 March 2024, 14:30.
    const TDateTime FNow = EncodeDate(2024, 3, 5) + EncodeTime(14, 30, 0, 0);
    std::unique_ptr<TicketSession> FSession;
};

TEST_F(TicketTest, CardRowsAndTicketData) {
    const QString anna = pos().waiter(QStringLiteral("Anna"));
    const int burger = pos().stock(QStringLiteral("Burger"));
    const int fries = pos().stock(QStringLiteral("Fries"));
    const int id = pos().ticket({.waiter = anna,
                                 .table = QStringLiteral("12"),
                                 .bonNum = QStringLiteral("7"),
                                 .start = FNow - 25 * kMinute,
                                 .bonDate = EncodeDate(2024, 3, 4),
                                 .smetkaNum = QStringLiteral("B-3")});
    pos().line(id, burger, 2);
    pos().line(id, fries, 0.5);

    const auto bon = TicketSession::loadOne(id);
    ASSERT_TRUE(bon);
    // The band shows sequence number 1. Then come the start time (14:30 minus 25 minutes gives
    // 14:05) with the ticket number, the waiter with the table, the elapsed 00:25, the separator
    // and one row per line. The ticket date is not shown.
    EXPECT_EQ(rowsOf(bon), QStringList({"|1|", "14:05||7", "Anna||" + kMa + "12", "|00:25|", "||",
                                        "Burger|| 2.00", "Fries|| 0.50"}));
    EXPECT_EQ(bon->getId(), id);
    EXPECT_EQ(bon->getWaiterName(), QStringLiteral("Anna"));
    EXPECT_EQ(bon->getInventId(), pos().defaultInvent());
    EXPECT_EQ(bon->getObjectId(), pos().defaultObject());
    EXPECT_FALSE(bon->getInventName().isEmpty());
    EXPECT_FALSE(bon->getObjectName().isEmpty());
    EXPECT_EQ(bon->getBonNumber(), QStringLiteral("7"));
    EXPECT_EQ(bon->getTableNo(), QStringLiteral("12"));
    EXPECT_EQ(bon->getSmetkaNumber(), QStringLiteral("B-3"));
    EXPECT_DOUBLE_EQ(bon->getBonDate(), EncodeDate(2024, 3, 4));
    EXPECT_NEAR(bon->getBonStart(), FNow - 25 * kMinute, 1e-8);
    EXPECT_FALSE(bon->isVoid());
    EXPECT_FALSE(bon->isComplete());

    const auto card = cardOf(bon);
    EXPECT_EQ(card->getSeqNo(), 1);
    EXPECT_EQ(card->getId(), id);
    EXPECT_FALSE(card->isFocused());
    card->setFocused(true);
    EXPECT_TRUE(card->isFocused());

    // The separator and the band keep their heights; the line rows are two pixels at least.
    EXPECT_EQ(card->getRow(4)->getMinHeight(), 2);
    // Head rows 4 and 5 here are the separator and the first line row.
    EXPECT_EQ(card->getRow(5)->getMinHeight(), 2);
    // The elapsed time follows the clock.
    setNowOverride(FNow - 25 * kMinute + 1 + (2 * 60 + 5) * kMinute);
    // The clock is set to the start plus 1 day, 2 hours and 5 minutes.
    EXPECT_EQ(card->getRow(3)->getCenterText(), QStringLiteral("1        02:05"));
    setNowOverride(FNow - 29 * kMinute); // the start lies ahead of this clock
    EXPECT_EQ(card->getRow(3)->getCenterText(), QStringLiteral("00:00"));
}

TEST_F(TicketTest, ProductionPointHeaderFollowsTheSettings) {
    const int grill = pos().defaultInvent();
    const int bar = pos().invent(QStringLiteral("Bar"));
    const QString grillName =
        pos().scalar(QStringLiteral("select invent_name from invent where id_invent = %1").arg(grill));
    const QString hall = pos().scalar(
        QStringLiteral("select object_name from nom_object where id_object = %1").arg(pos().defaultObject()));
    const int id = pos().ticket({.start = FNow - kMinute});

    struct Case {
        QString selected, showObject, header; // header empty: no production point row
    };
    const QString one = QString::number(grill);
    const QString two = QStringLiteral("%1,%2").arg(grill).arg(bar);
    // With one selected production point no header row is shown. Two points, or one point followed
    // by a trailing comma, show its name centred. With showObject "1" and two points the name goes
    // left and the object right. With one point only the object is shown, centred. "0" behaves
    // like an empty value.
    for (const Case& c : {Case{one, "", ""}, Case{one, "0", ""}, Case{two, "", "|" + grillName + "|"},
                          Case{one + ",", "", "|" + grillName + "|"}, Case{two, "1", grillName + "||" + hall},
                          Case{one, "1", "|" + hall + "|"}}) {
        SCOPED_TRACE((c.selected + " / " + c.showObject).toStdString());
        TicketSession::setting(cfg::selectedInvents, c.selected);
        TicketSession::setting(cfg::showObject, c.showObject);
        const auto bon = TicketSession::loadOne(id);
        ASSERT_TRUE(bon);
        const QStringList rows = rowsOf(bon);
        if (c.header.isEmpty()) {
            // Without a header the time row is row 1. Its time is FNow minus the one-minute start,
            // and its right text is the ticket id here.
            ASSERT_EQ(rows.size(), 5);
            EXPECT_EQ(rows[1], QStringLiteral("14:29||%1").arg(id));
            continue;
        }
        ASSERT_EQ(rows.size(), 6);
        EXPECT_EQ(rows[1], c.header);
        EXPECT_EQ(rows[2], QStringLiteral("14:29||%1").arg(id));
        const auto header = cardOf(bon)->getRow(1);
        // The header row keeps the 2-pixel minimum and is grey on all three sides.
        EXPECT_EQ(header->getMinHeight(), 2);
        for (Side side : {Left, Center, Right})
            EXPECT_EQ(fontOf(*header, side).Color, clGray);
    }
}

TEST_F(TicketTest, GroupModifiersMakeGroupRows) {
    const int a = pos().stock(QStringLiteral("A"));
    const int b = pos().stock(QStringLiteral("B"));
    const int c = pos().stock(QStringLiteral("C"));
    const int d = pos().stock(QStringLiteral("D"));
    const int side = pos().stock(QStringLiteral("Side"), true);
    const int wellDone = pos().stock(QStringLiteral("Well done"), true);
    const int noOnion = pos().stock(QStringLiteral("No onion"), true);
    const QString longName = QStringLiteral("Extra sauce with garlic and lemon pepper"); // 40 characters
    const int sauce = pos().stock(longName, true);
    const int id = pos().ticket();
    const int lineA = pos().line(id, a);
    pos().modifier(lineA, noOnion);
    const int lineB = pos().line(id, b);
    pos().modifier(lineB, side);
    pos().modifier(lineB, sauce);
    pos().modifier(pos().line(id, c), side);
    pos().modifier(pos().line(id, d), wellDone);
    const int lineE = pos().line(id, a, 3);
    pos().modifier(lineE, side);
    pos().modifier(lineE, wellDone);

    const QString sauceRow = QStringLiteral(" *") + longName.left(28);
    // The non-numeric entry x is skipped, and the two modifier ids define the groups.
    TicketSession::setting(cfg::groupModifiers, QStringLiteral("%1,x,%2").arg(side).arg(wellDone));
    // mid(5) drops the five head rows: band, time, waiter, elapsed and separator.
    QStringList lines = rowsOf(TicketSession::loadOne(id)).mid(5);
    // Line E names both group modifiers, in the database's order.
    const bool sideFirst = lines.contains(QStringLiteral("Side, Well done||"));
    // Line E carries both group modifiers, and either order is accepted because the database does
    // not fix it. The expected list below is built for the order found.
    EXPECT_TRUE(sideFirst || lines.contains(QStringLiteral("Well done, Side||")));
    // Lines without a group modifier come first, each with its non-group modifiers as " *" rows.
    // Each group row is followed by its lines indented by two spaces. B's sauce row keeps its cut
    // name under the indentation.
    QStringList expected{"A|| 1.00",   " *No onion|| 1.00",         "Side||",
                         "  B|| 1.00", "  " + sauceRow + "|| 1.00", "  C|| 1.00"};
    if (sideFirst)
        expected << "Side, Well done||"
                 << "  A|| 3.00"
                 << "Well done||"
                 << "  D|| 1.00";
    else
        expected << "Well done||"
                 << "  D|| 1.00"
                 << "Well done, Side||"
                 << "  A|| 3.00";
    EXPECT_EQ(lines, expected);

    const auto card = cardOf(TicketSession::loadOne(id));
    // Row 7 follows the head, A and its No onion row, which makes it the "Side" group row.
    const auto groupRow = card->getRow(5 + 2);
    EXPECT_EQ(fontOf(*groupRow, Left).Color, clMaroon);

    // Without grouping every modifier is a row of its own.
    TicketSession::setting(cfg::groupModifiers, QString());
    // The five lines plus seven modifier rows give twelve rows, none of them indented.
    lines = rowsOf(TicketSession::loadOne(id)).mid(5);
    EXPECT_EQ(lines.size(), 5 + 7);
    EXPECT_TRUE(lines.contains(" *Side|| 1.00"));
    EXPECT_TRUE(lines.contains(sauceRow + "|| 1.00"));
    for (const QString& row : lines)
        EXPECT_FALSE(row.startsWith(QLatin1String("  "))) << row.toStdString();
}

TEST_F(TicketTest, CompleteLinesWithAndWithoutFullContent) {
    const int a = pos().stock(QStringLiteral("A"));
    const int side = pos().stock(QStringLiteral("Side"), true);
    const int well = pos().stock(QStringLiteral("Well"), true);
    TicketSession::setting(cfg::groupModifiers, QStringLiteral("%1,%2").arg(side).arg(well));
    const int id = pos().ticket();
    const int lineA = pos().line(id, a);
    const int lineB = pos().line(id, a, 2);
    pos().modifier(lineB, side);
    const int lineC = pos().line(id, a, 3);
    pos().modifier(lineC, side);
    const int lineD = pos().line(id, a, 4);
    pos().modifier(lineD, well);
    const int lineF = pos().line(id, a, 5);
    pos().modifier(lineF, well);
    pos().complete(lineB);
    pos().complete(lineC);
    pos().complete(lineF);

    // Group Side is all complete: neither its row nor its lines show; group Well shows with D only.
    auto bon = TicketSession::loadOne(id, false);
    // Without full content, completed lines are left out, and so is a group whose lines are all
    // complete.
    EXPECT_EQ(rowsOf(bon).mid(5), QStringList({"A|| 1.00", "Well||", "  A|| 4.00"}));
    EXPECT_FALSE(bon->isComplete());

    bon = TicketSession::loadOne(id, true);
    // Full content shows every line, with completed ones in grey.
    EXPECT_EQ(rowsOf(bon).mid(5), QStringList({"A|| 1.00", "Side||", "  A|| 2.00", "  A|| 3.00", "Well||",
                                               "  A|| 4.00", "  A|| 5.00"}));
    EXPECT_FALSE(bon->isComplete());
    const auto card = cardOf(bon);
    // Row 7 is B (complete, at 2.00) and row 10 is D (open, at 4.00).
    const auto complete = card->getRow(5 + 2);
    const auto open = card->getRow(5 + 5);
    EXPECT_EQ(fontOf(*complete, Left).Color, clGray);
    EXPECT_EQ(fontOf(*complete, Right).Color, clGray);
    EXPECT_EQ(fontOf(*open, Left).Color, clBlack);
    EXPECT_EQ(fontOf(*open, Right).Color, clBlue);
    EXPECT_EQ(fontOf(*open, Left).Style, 0u);

    // All complete: the card is the head alone without full content, every line in grey with it.
    pos().complete(lineA);
    // Once all lines are complete, the card without full content is the five head rows. With full
    // content it has 5 + 5 lines + 2 group rows, twelve in all.
    pos().complete(lineD);
    for (bool full : {false, true}) {
        bon = TicketSession::loadOne(id, full);
        ASSERT_TRUE(bon);
        EXPECT_TRUE(bon->isComplete());
        EXPECT_EQ(cardOf(bon)->getRowCount(), full ? 5 + 7 : 5);
    }

    // A ticket without lines is complete.
    const int empty = pos().ticket();
    // An empty ticket is complete and its card is the five head rows.
    EXPECT_TRUE(TicketSession::loadOne(empty, false)->isComplete());
    EXPECT_EQ(cardOf(TicketSession::loadOne(empty))->getRowCount(), 5);
}

TEST_F(TicketTest, VoidTicketsAndVoidLines) {
    const int a = pos().stock(QStringLiteral("A"));
    const int bar = pos().invent(QStringLiteral("Bar"));
    // Two selected production points add the header row, so the head has six rows and the lines
    // start at row 6.
    TicketSession::setting(cfg::selectedInvents, QStringLiteral("%1,%2").arg(pos().defaultInvent()).arg(bar));
    const int voidBon = pos().ticket({.status = -1});
    // The fourth argument is shown on a void ticket: this line prints 3.00, not 2.00.
    pos().line(voidBon, a, 2, 3);
    pos().line(voidBon, a, 2, 1, -1);
    const int validBon = pos().ticket();
    pos().line(validBon, a, 2, 3, -1);
    pos().line(validBon, a, 2, 3);

    const IInterfaceList list = TicketSession::load();
    const auto voided = TicketSession::find(list, voidBon);
    EXPECT_TRUE(voided->isVoid());
    const auto card = cardOf(voided);
    QStringList rows = rowsOf(*card);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.mid(6), QStringList({"A|| 3.00", "A|| 1.00"}))
        << "quantities of a void ticket are the voided ones";
    for (Side side : {Left, Center, Right}) {
        // On a void ticket the header stays grey while the time and waiter rows turn red. The
        // elapsed-time row keeps the default black set by the warning rules.
        EXPECT_EQ(fontOf(*card->getRow(1), side).Color, clGray) << "the production point header stays grey";
        EXPECT_EQ(fontOf(*card->getRow(2), side).Color, clRed);
        EXPECT_EQ(fontOf(*card->getRow(3), side).Color, clRed);
    }
    EXPECT_EQ(fontOf(*card->getRow(4), Center).Color, clBlack);
    for (int i : {6, 7})
        for (Side side : {Left, Right})
            EXPECT_EQ(fontOf(*card->getRow(i), side).Style, 0u) << "a void ticket's lines are not struck out";

    const auto valid = TicketSession::find(list, validBon);
    EXPECT_FALSE(valid->isVoid());
    const auto validCard = cardOf(valid);
    // A valid ticket shows the ordered quantity 2.00. Its void line is struck out, and the other
    // line is not.
    EXPECT_EQ(rowsOf(*validCard).mid(6), QStringList({"A|| 2.00", "A|| 2.00"}));
    EXPECT_EQ(fontOf(*validCard->getRow(2), Left).Color, clBlack);
    for (Side side : {Left, Right}) {
        EXPECT_EQ(fontOf(*validCard->getRow(6), side).Style, TFontStyles(fsStrikeOut));
        EXPECT_EQ(fontOf(*validCard->getRow(7), side).Style, 0u);
    }
}

TEST_F(TicketTest, WarningTests) {
    const TDateTime start = FNow - 2 * kMinute;
    const int id = pos().ticket({.start = start});
    const auto bon = TicketSession::loadOne(id);
    const auto timeRow = cardOf(bon)->getRow(3);
    const auto at = [&](TDateTime age) { setNowOverride(start + age); };
    const cfg::TSetting& warningKey = cfg::warningDuration;
    const cfg::TSetting& criticalKey = cfg::warningDurationCritical;

    struct Case {
        const char* setting;
        TDateTime age;
        bool warning;
    };
    const TDateTime second = kMinute / 60;
    // Each case runs first as a warning setting and then as a critical setting, with the other
    // left empty. Thresholds are in minutes and reached inclusively: 10 minutes minus 1 second
    // gives no warning, 10 minutes does. "0" warns even for a start 10 minutes in the future. An
    // empty setting never warns. "600" is 10 hours, so an age of 1 day and 20 minutes warns.
    for (const Case c : {Case{"10", 10 * kMinute - second, false}, Case{"10", 10 * kMinute, true},
                         Case{"10", -10 * kMinute, false}, Case{"0", -10 * kMinute, true}, Case{"0", 0, true},
                         Case{"", 100, false}, Case{"600", 1 + 20 * kMinute, true}}) {
        SCOPED_TRACE(testing::Message() << c.setting << " at " << c.age / kMinute << " min");
        at(c.age);
        TicketSession::setting(warningKey, QString::fromLatin1(c.setting));
        TicketSession::setting(criticalKey, QString());
        EXPECT_EQ(bon->isWarning(), c.warning);
        EXPECT_FALSE(bon->isWarningCritical());
        TicketSession::setting(criticalKey, QString::fromLatin1(c.setting));
        TicketSession::setting(warningKey, QString());
        EXPECT_EQ(bon->isWarningCritical(), c.warning);
        EXPECT_FALSE(bon->isWarning());
    }

    // Colours of the elapsed time: critical wins, then warning, else the default; always bold.
    at(15 * kMinute);
    // At 15 minutes: with 10/15 the critical threshold is reached, so red. With 10/20 only the
    // warning is reached, giving the yellow (204, 204, 0). With 20/30 neither is reached, so
    // black. With "abc"/"5" the result is red without the invalid warning value raising, so the
    // critical threshold wins first.
    struct Colour {
        const char* warning;
        const char* critical;
        TColor color;
    };
    for (const Colour c : {Colour{"10", "15", clRed}, Colour{"10", "20", RGBColor(204, 204, 0)},
                           Colour{"20", "30", clBlack}, Colour{"", "", clBlack}, Colour{"abc", "5", clRed}}) {
        TicketSession::setting(warningKey, QString::fromLatin1(c.warning));
        TicketSession::setting(criticalKey, QString::fromLatin1(c.critical));
        const TFont font = fontOf(*timeRow, Center);
        EXPECT_EQ(font.Color, c.color) << c.warning << "/" << c.critical;
        EXPECT_EQ(font.Style, TFontStyles(fsBold));
    }

    // A setting that is no whole number raises the platform's conversion error, in the tests and the drawing.
    TicketSession::setting(warningKey, QStringLiteral("abc"));
    // "abc" in the warning setting raises from isWarning and from the elapsed-time font. A
    // critical value of "1 0" fails as well.
    TicketSession::setting(criticalKey, QString());
    try {
        bon->isWarning();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_THROW(fontOf(*timeRow, Center), EConvertError);
    TicketSession::setting(criticalKey, QStringLiteral("1 0"));
    EXPECT_THROW(bon->isWarningCritical(), EConvertError);
}

TEST_F(TicketTest, FirstTouchAcknowledgesSecondOpensTheEditor) {
    const int known = pos().ticket();
    // Tickets read by the first load count as acknowledged; this one came after it.
    auto card = cardOf(TicketSession::loadOne(known));
    // The ticket was created after the fixture's first load, so it shows the new-ticket colour and
    // is not yet acknowledged.
    EXPECT_EQ(card->getBackgroundColor(), TBon::colorNew());
    EXPECT_FALSE(TmonitorDMF::isBonReaded(known));

    // The first touch only acknowledges the ticket and changes its background.
    card->touch();
    EXPECT_TRUE(TmonitorDMF::isBonReaded(known));
    EXPECT_EQ(card->getBackgroundColor(), RGBColor(236, 234, 230));
    // Acknowledgement outlives the reload that makes new tickets.
    card = cardOf(TicketSession::loadOne(known));
    // The acknowledgement is queried through TmonitorDMF rather than through the card, and a newly
    // loaded card of the same ticket still shows it.
    EXPECT_EQ(card->getBackgroundColor(), RGBColor(236, 234, 230));
    EXPECT_EQ(TBon::colorNew(), RGBColor(255, 213, 213));

    // The script closes the TEditBonF dialog when it appears and records each dialog seen. A touch
    // on an acknowledged ticket opens it.
    ModalScript script;
    script.thenDialog("TEditBonF", [](QWidget* w) { ModalScript::closeModal(w); });
    card->touch();
    EXPECT_EQ(script.seen, QStringList({"TEditBonF"}));
    EXPECT_EQ(script.unexpected, 0);
}

TEST_F(TicketTest, InterfacesRowsAndLifetime) {
    const int id = pos().ticket();
    pos().line(id, pos().stock(QStringLiteral("A")));
    std::weak_ptr<IBon> weakBon;
    std::weak_ptr<ITouchElementRowContent> weakRow;
    std::shared_ptr<ITouchElementRowContent> timeRow;
    {
        IInterfaceList list = TicketSession::load();
        const auto bon = TicketSession::find(list, id);
        const auto card = cardOf(bon);
        // Five head rows and the one line row.
        ASSERT_EQ(card->getRowCount(), 6);
        for (int i = 0; i < card->getRowCount(); ++i) {
            std::shared_ptr<ITouchElementRowContent> row;
            EXPECT_NO_THROW(castInterface(card->getRow(i), ITouchElementRowContent::IID, row));
            EXPECT_TRUE(row);
        }
        // An index past the end or below zero raises EListError.
        EXPECT_THROW(card->getRow(card->getRowCount()), EListError);
        EXPECT_THROW(card->getRow(-1), EListError);
        std::shared_ptr<IBonEditor> editor;
        // Casting to an interface the card lacks throws and leaves the target empty.
        try {
            castInterface(card, IBonEditor::IID, editor);
            ADD_FAILURE() << "a ticket card is no editor";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid cast to {1747B474-28FC-406D-8C40-F7D8621D90FE}"));
        }
        EXPECT_FALSE(editor);
        weakBon = bon;
        // A weak pointer to a line row and a strong pointer to the time row are kept beyond the
        // block.
        weakRow = card->getRow(5);
        timeRow = card->getRow(3);
        EXPECT_FALSE(timeRow->getCenterText().isEmpty());
    }
    // Neither the rows nor the elapsed-time row keep the ticket alive.
    EXPECT_TRUE(weakBon.expired());
    // The held time row survives its ticket, but then shows empty text and still keeps its bold
    // font.
    EXPECT_TRUE(weakRow.expired());
    EXPECT_TRUE(timeRow->getCenterText().isEmpty());
    EXPECT_EQ(fontOf(*timeRow, Center).Style, TFontStyles(fsBold));
}

// The ticket on queries of its own: columns by name in any case, any type as text, nulls as 0, and the
// content query closed when a row fails.
class TicketOnOwnQueriesTest : public ::testing::Test {
protected:
    // The ticket is built straight from queries run as the POS user on a connection of the test's
    // own. FTr is declared after FDb because it takes FDb's address when it is constructed.
    // TearDown rolls back before closing the database.
    void SetUp() override {
        FSession = std::make_unique<TicketSession>();
        TestServer& server = TestServer::instance();
        FDb.DatabaseName = FSession->connectionString();
        FDb.UserName = server.posUser();
        FDb.Password = server.posPassword();
        FDb.Open();
        FTr.StartTransaction();
    }
    void TearDown() override {
        FTr.Rollback();
        FDb.Close();
        FSession.reset();
    }

    std::unique_ptr<TicketSession> FSession;
    TpFIBDatabase FDb;
    TpFIBTransaction FTr{&FDb};
};

TEST_F(TicketOnOwnQueriesTest, ColumnsByNameAnyTypeAndNulls) {
    TpFIBQuery bonQ(&FDb, &FTr);
    // The ticket query has an extra column, quoted names in mixed case, numbers where text is
    // shown, and nulls, so each field must be read by name and converted.
    bonQ.setSQL(QStringLiteral(
        "select 'x' as other, 9 as \"id_smetka_invent\", 12 as \"Table_No\", 7 as bon_num, 3 as smetka_num,"
        " 'Anna' as waiter_name, 4 as id_invent, 'Grill' as invent_name, cast(null as integer) as id_object,"
        " 'Hall' as object_name, cast(null as timestamp) as bon_date, cast(null as timestamp) as bon_start,"
        " 1 as is_void from rdb$database"));
    TpFIBQuery contentQ(&FDb, &FTr);
    // The content query returns its row only if ID_SMETKA_BON is set to 9 and @GROUP_MODIFIERS
    // expands to a list containing -1, which the line row in the card below confirms.
    contentQ.setSQL(
        QStringLiteral("select '' as group_name, 'A' as stock_name, 2 as qty, 0 as is_complete, 0 as "
                       "is_void, 1 as is_void_bon"
                       " from rdb$database where :ID_SMETKA_BON = 9 and -1 in (@GROUP_MODIFIERS)"));
    bonQ.ExecQuery();
    // Arguments are the sequence number, the positioned ticket query, the content query and the
    // full-content flag. The open line shows even without full content.
    const auto bon = TBon::create(3, bonQ, &contentQ, false);
    // The content query is closed afterwards, while the ticket query stays open on its row.
    EXPECT_FALSE(contentQ.Open());
    EXPECT_TRUE(bonQ.Open()) << "the ticket query is not moved or closed";
    EXPECT_EQ(bon->getId(), 9);
    EXPECT_EQ(bon->getSeqNo(), 3);
    EXPECT_EQ(bon->getTableNo(), QStringLiteral("12"));
    EXPECT_EQ(bon->getBonNumber(), QStringLiteral("7"));
    EXPECT_EQ(bon->getSmetkaNumber(), QStringLiteral("3"));
    // A null object id reads as 0, and null dates read as 0.0.
    EXPECT_EQ(bon->getObjectId(), 0);
    EXPECT_EQ(bon->getBonDate(), 0.0);
    EXPECT_EQ(bon->getBonStart(), 0.0);
    EXPECT_TRUE(bon->isVoid());
    EXPECT_FALSE(bon->isComplete());
    // The elapsed row depends on the clock, so it is compared with itself.
    EXPECT_EQ(rowsOf(*bon),
              QStringList({"|3|", "||7", "Anna||" + kMa + "12", rowsOf(*bon).value(3), "||", "A|| 2.00"}))
        << "a start of 0 gives an empty start text";
    bonQ.Close();

    // The next ticket runs the same content query again without preparing it anew (the reload's hot path).
    const quint64 prepared = contentQ.prepareCount();
    // The same content query runs again for the second ticket, and its prepare count must not
    // move.
    bonQ.ExecQuery();
    // Five head rows and one line row.
    EXPECT_EQ(TBon::create(4, bonQ, &contentQ, true)->getRowCount(), 6);
    EXPECT_EQ(contentQ.prepareCount(), prepared);
    bonQ.Close();

    // Without a content query the card ends with the separator and the ticket is complete.
    bonQ.ExecQuery();
    // With no content query, the card ends after the five head rows.
    const auto bare = TBon::create(1, bonQ, nullptr, true);
    EXPECT_EQ(bare->getRowCount(), 5);
    EXPECT_TRUE(bare->isComplete());
    bonQ.Close();
}

// The reload finds the column positions once and keeps them for every ticket; a ticket query of another
// column order, or a content query prepared anew with its columns elsewhere, must not be read by old
// positions.
TEST_F(TicketOnOwnQueriesTest, KeptColumnPositionsFollowTheQueryInUse) {
    // bonB lists the same ticket columns as bonA, in another order.
    const auto bonSql = [](const char* columns) {
        return QStringLiteral("select %1 from rdb$database").arg(QString::fromLatin1(columns));
    };
    TpFIBQuery bonA(&FDb, &FTr);
    bonA.setSQL(bonSql("1 as id_smetka_invent, 'A1' as table_no, 'A2' as bon_num, 'A3' as smetka_num,"
                       " 'Anna' as waiter_name, 4 as id_invent, 'Grill' as invent_name, 5 as id_object,"
                       " 'Hall' as object_name, cast(null as timestamp) as bon_date,"
                       " cast(null as timestamp) as bon_start, 0 as is_void"));
    TpFIBQuery bonB(&FDb, &FTr);
    bonB.setSQL(bonSql("1 as is_void, 'Terrace' as object_name, 6 as id_object, 'Bar' as invent_name,"
                       " 7 as id_invent, 'Boris' as waiter_name, 'B3' as smetka_num, 'B2' as bon_num,"
                       " 'B1' as table_no, cast(null as timestamp) as bon_start,"
                       " cast(null as timestamp) as bon_date, 2 as id_smetka_invent"));
    TpFIBQuery contentQ(&FDb, &FTr);
    const auto contentSql = [](const char* columns) {
        return QStringLiteral(
                   "select %1 from rdb$database where :ID_SMETKA_BON > 0 and -1 in (@GROUP_MODIFIERS)")
            .arg(QString::fromLatin1(columns));
    };
    // One column cache is shared by both creations, as the reload shares it across tickets.
    TBon::TColumnCache columns;

    contentQ.setSQL(contentSql("'' as group_name, 'Soup' as stock_name, 2 as qty, 0 as is_complete,"
                               " 0 as is_void, 0 as is_void_bon"));
    bonA.ExecQuery();
    const auto a = TBon::create(1, bonA, &contentQ, true, columns);
    bonA.Close();

    // The content query gets new text with its columns reversed, which forces it to be prepared
    // again.
    contentQ.setSQL(contentSql("1 as is_void_bon, 0 as is_void, 1 as is_complete, 3 as qty,"
                               " 'Tea' as stock_name, 'Drinks' as group_name"));
    bonB.ExecQuery();
    const auto b = TBon::create(2, bonB, &contentQ, true, columns);
    bonB.Close();

    EXPECT_EQ(a->getId(), 1);
    EXPECT_EQ(a->getInventName(), QStringLiteral("Grill"));
    EXPECT_FALSE(a->isVoid());
    EXPECT_FALSE(a->isComplete());
    EXPECT_EQ(rowsOf(*a).mid(1),
              QStringList({"||A2", "Anna||" + kMa + "A1", rowsOf(*a).value(3), "||", "Soup|| 2.00"}));
    EXPECT_EQ(b->getId(), 2);
    EXPECT_EQ(b->getInventId(), 7);
    EXPECT_EQ(b->getObjectId(), 6);
    EXPECT_EQ(b->getObjectName(), QStringLiteral("Terrace"));
    EXPECT_TRUE(b->isVoid());
    // b's only line is complete, so b is complete. Its grouped line still shows because full
    // content is requested.
    EXPECT_TRUE(b->isComplete());
    EXPECT_EQ(rowsOf(*b).mid(1), QStringList({"||B2", "Boris||" + kMa + "B1", rowsOf(*b).value(3), "||",
                                              "Drinks||", "  Tea|| 3.00"}));
}

TEST_F(TicketOnOwnQueriesTest, FailingContentRowClosesTheQuery) {
    TpFIBQuery bonQ(&FDb, &FTr);
    bonQ.setSQL(
        QStringLiteral("select 9 as id_smetka_invent, '' as table_no, '' as bon_num, '' as smetka_num,"
                       " '' as waiter_name, 4 as id_invent, '' as invent_name, 1 as id_object,"
                       " '' as object_name, current_timestamp as bon_date, current_timestamp as bon_start,"
                       " 0 as is_void from rdb$database"));
    TpFIBQuery contentQ(&FDb, &FTr);
    // No STOCK_NAME: the line row cannot be made.
    contentQ.setSQL(QStringLiteral("select '' as group_name, 0 as is_complete, 1 as qty, 0 as is_void,"
                                   " 0 as is_void_bon from rdb$database where :ID_SMETKA_BON > 0"
                                   " and 1 not in (@GROUP_MODIFIERS)"));
    // The content query has no STOCK_NAME, so building the line row fails.
    bonQ.ExecQuery();
    EXPECT_ANY_THROW(TBon::create(1, bonQ, &contentQ, true));
    // The failed creation leaves the content query closed, so it can be run again.
    EXPECT_FALSE(contentQ.Open());

    // A missing ticket column fails the ticket before any content is read.
    TpFIBQuery shortQ(&FDb, &FTr);
    // Only the id column is present, so reading the ticket fails before the content query is
    // opened.
    shortQ.setSQL(QStringLiteral("select 9 as id_smetka_invent from rdb$database"));
    shortQ.ExecQuery();
    EXPECT_ANY_THROW(TBon::create(1, shortQ, &contentQ, true));
    EXPECT_FALSE(contentQ.Open());
}

} // namespace
