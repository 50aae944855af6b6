// labels: gui db
// The production point chooser on a point-of-sale database of the test server.
#include "Application.h"
#include "DefaultPort.h"
#include "ErrorOf.h"
#include "FindInvents.h"
#include "Ink.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SessionTest.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "idCheckList.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests TFindInventsF, the dialog that ticks production points and stores their ids as a
// comma-separated list in cfg::selectedInvents. Each test seeds points through pos().invent and
// sets the stored text. A ModalScript step then reads the dataG list by row and column and presses
// keys or buttons, and execute returns once the step closes the dialog. OK stores the ticked ids
// and Cancel stores nothing. checkInvents opens the dialog only while nothing is stored, and
// errors shown by the dialog gather in FErrors.
class FindInventsTest : public SessionTest {
protected:
    // A setting of its own, so that the builder adds no default production point.
    FindInventsTest() : SessionTest(QStringLiteral("3")) {}
    void addInvents() {
        // There are four points with ids 3, 5, 7 and 13. By name they sort Bar, Grill, Oven,
        // Pastry, which is the row order when nothing is ticked.
        FSession->pos().invent(QStringLiteral("Bar"), 3);
        FSession->pos().invent(QStringLiteral("Grill"), 5);
        FSession->pos().invent(QStringLiteral("Pastry"), 7);
        FSession->pos().invent(QStringLiteral("Oven"), 13);
    }
    // The rows as "name" or "name+" (ticked), in the list's order.
    static QStringList rows(TFindInventsF* f) {
        QStringList result;
        for (int r = 0; r < f->dataG->rowCount(); ++r)
            result << f->dataG->cellText(r, f->dataGName) +
                          (f->dataG->isCellChecked(r, f->dataGINCLUDED) ? QStringLiteral("+") : QString());
        return result;
    }
    // This is the stored setting as text, read after the dialog has closed.
    static QString setting() { return cfg::selectedInvents.text(); }
};

TEST_F(FindInventsTest, TicksWholeIdsAndShowsTickedRowsFirst) {
    addInvents();
    struct Case {
        const char* stored;
        QStringList shown;
    };
    // Ticked rows come first, sorted by name among themselves, so "7,3" shows the same as "3,7".
    // "13" ticks only Oven and not Bar, because ids match whole.
    const Case cases[] = {
        {"3,7", {"Bar+", "Pastry+", "Grill", "Oven"}},
        {"13", {"Oven+", "Bar", "Grill", "Pastry"}},
        {"7,3", {"Bar+", "Pastry+", "Grill", "Oven"}},
        {"", {"Bar", "Grill", "Oven", "Pastry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TicketSession::setting(cfg::selectedInvents, QString::fromLatin1(c.stored));
        ModalScript script;
        script.thenDialog("TFindInventsF", [&c](QWidget* w) {
            auto* f = static_cast<TFindInventsF*>(w);
            EXPECT_EQ(rows(f), c.shown);
            // The first row has the focus when the dialog opens.
            EXPECT_EQ(f->dataG->focusedRow(), 0);
            EXPECT_FALSE(f->dataG->isColumnHidden(f->dataGName));
            // The id column exists in the list but is hidden.
            EXPECT_TRUE(f->dataG->isColumnHidden(f->dataGId));
            EXPECT_TRUE(drawsBolder(f->Label1->font(), f->Label1->text()));
            EXPECT_TRUE(drawsBolder(f->okBtn->font(), f->okBtn->text()));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        TFindInventsF::execute();
        EXPECT_EQ(script.stepsLeft(), 0);
        // Cancel stores nothing.
        EXPECT_EQ(setting(), QString::fromLatin1(c.stored));
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, OkStoresTheTickedIdsInTheRowsOrder) {
    addInvents();
    TicketSession::setting(cfg::selectedInvents, QString());
    ModalScript script;
    script.thenDialog("TFindInventsF", [](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        QWidget* list = f->dataG;
        // Pastry (7) first, then Bar (3); the arrow keys move the row focus.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(f->dataG->cellText(f->dataG->focusedRow(), f->dataGName), QStringLiteral("Pastry"));
        QTest::keyClick(list, Qt::Key_Space);
        // The wait lets pending events run before the new order is read.
        QTest::qWait(0);
        // Ticked rows come first: Pastry is now the first row, Bar the second.
        EXPECT_EQ(f->dataG->focusedRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(f->dataG->cellText(f->dataG->focusedRow(), f->dataGName), QStringLiteral("Bar"));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::qWait(0);
        EXPECT_EQ(rows(f), (QStringList{"Bar+", "Pastry+", "Grill", "Oven"}));
        // Return acts as OK. Ids are stored in row order, Bar (3) before Pastry (7), which gives
        // "3,7" even though Pastry was ticked first.
        QTest::keyClick(list, Qt::Key_Return);
    });
    TFindInventsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(setting(), QStringLiteral("3,7"));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, TheArrowButtonsMoveTheRowFocusAndTheListKeepsTheKeyboard) {
    addInvents();
    TicketSession::setting(cfg::selectedInvents, QString());
    QStringList trail;
    ModalScript script;
    script.thenDialog("TFindInventsF", [&](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        const auto step = [&](QWidget* to, Qt::Key key) {
            // Key_unknown makes the step click the button; any other key is typed at it. The step
            // then logs the focused row's name and checks that the list still holds the keyboard
            // focus.
            if (key == Qt::Key_unknown)
                QTest::mouseClick(to, Qt::LeftButton);
            else
                QTest::keyClick(to, key);
            trail << f->dataG->cellText(f->dataG->focusedRow(), f->dataGName);
            EXPECT_EQ(QApplication::focusWidget(), f->dataG) << trail.join(u' ').toStdString();
        };
        // Up on the first row leaves Bar focused, and Down then moves to Grill.
        step(f->cxButton1, Qt::Key_unknown);
        step(f->cxButton2, Qt::Key_unknown);
        // Tab reaches the arrow buttons after OK and Cancel; the arrow keys and Enter work there too.
        const auto tabToUp = [&] {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), f->cxButton1);
        };
        tabToUp();
        // Down typed at the up button still moves down, from Grill to Oven. Return then presses
        // the up button, moving from Oven back to Grill.
        step(f->cxButton1, Qt::Key_Down);
        tabToUp();
        step(f->cxButton1, Qt::Key_Return);
        // Return on the up button does not close the dialog the way it does for OK.
        EXPECT_TRUE(w->isVisible());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TFindInventsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(trail, (QStringList{"Bar", "Grill", "Oven", "Grill"}));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, OkNeedsASelectedRowAndRemovesTheKeyWithoutTicks) {
    addInvents();
    // The stored 5 ticks Grill, which sorts to the first row.
    TicketSession::setting(cfg::selectedInvents, QStringLiteral("5"));
    bool stayedOpen = false;
    ModalScript script;
    script.thenDialog("TFindInventsF", [&](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        // With no row selected, OK shows the error, stores nothing and leaves the dialog open.
        f->dataG->clearSelection();
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
        EXPECT_EQ(FErrors, QStringList{"No invents selected!"});
        EXPECT_EQ(setting(), QStringLiteral("5"));
        stayedOpen = f->isVisible();
        // A row selected, its tick taken off: OK removes the key.
        f->dataG->setFocusedRow(0);
        // Space takes the tick off Grill, so no row stays ticked.
        QTest::keyClick(f->dataG, Qt::Key_Space);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFindInventsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(FErrors.size(), 1);
    // OK with no ticks leaves the setting empty.
    EXPECT_EQ(cfg::selectedInvents.text(), QString());
}

TEST_F(FindInventsTest, EmptyListOnlyCancels) {
    ModalScript script;
    script.thenDialog("TFindInventsF", [&](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        // This test calls no addInvents, so the list is empty and the setting keeps the fixture's
        // "3" throughout.
        EXPECT_EQ(f->dataG->rowCount(), 0);
        // The button panels show the form's colour: left of OK and below the arrow buttons.
        const QImage image = w->grab().toImage();
        const QPoint leftOfOk = f->okBtn->mapTo(w, QPoint(-4, f->okBtn->height() / 2));
        const QPoint belowDown = f->cxButton2->mapTo(w, QPoint(40, f->cxButton2->height() + 20));
        EXPECT_EQ(image.pixelColor(leftOfOk), QColor(95, 88, 73));
        EXPECT_EQ(image.pixelColor(belowDown), QColor(95, 88, 73));
        // Return and the OK click each raise the error, two in all, and the dialog stays open
        // until Cancel.
        QTest::keyClick(w, Qt::Key_Return);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(f->cancelBtn, Qt::LeftButton);
    });
    TFindInventsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(FErrors, (QStringList{"No invents selected!", "No invents selected!"}));
    EXPECT_EQ(setting(), QStringLiteral("3"));
}

TEST_F(FindInventsTest, CheckInventsAsksOnlyWhileNothingIsChosen) {
    addInvents();
    // Chosen: no dialog.
    {
        ModalScript script;
        int opened = 0;
        script.thenDialog("QDialog", ModalScript::countAndReject(opened));
        // The fixture's stored "3" counts as chosen.
        TFindInventsF::checkInvents();
        EXPECT_EQ(opened, 0);
    }
    // Nothing chosen and cancelled: the error goes to the caller.
    TicketSession::setting(cfg::selectedInvents, QString());
    {
        ModalScript script;
        // Escape cancels, and checkInvents then throws the same message the dialog shows when
        // nothing is selected.
        script.thenDialog("TFindInventsF", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        try {
            TFindInventsF::checkInvents();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("No invents selected!"));
        }
        EXPECT_EQ(script.stepsLeft(), 0);
    }
    // Ticked and OK: stored, no error.
    {
        ModalScript script;
        script.thenDialog("TFindInventsF", [](QWidget* w) {
            auto* f = static_cast<TFindInventsF*>(w);
            // Space ticks the focused first row, Bar with id 3, and Return stores it.
            QTest::keyClick(f->dataG, Qt::Key_Space);
            QTest::keyClick(f->dataG, Qt::Key_Return);
        });
        EXPECT_NO_THROW(TFindInventsF::checkInvents());
        EXPECT_EQ(setting(), QStringLiteral("3"));
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, DatabaseErrorShowsNoDialog) {
    // The alias is switched to a name that has no connection string, before invalidate is called.
    TicketSession::setting(cfg::alias, QStringLiteral("gone"));
    TmonitorDMF::invalidate();
    int opened = 0;
    ModalScript script;
    script.thenDialog("QDialog", ModalScript::countAndReject(opened));
    // execute fails before any dialog opens, and errorOf returns the message.
    EXPECT_EQ(errorOf([] { TFindInventsF::execute(); }),
              QStringLiteral("No connection string is set for database \"gone\""));
    EXPECT_EQ(opened, 0);
    // Nothing is opened: the client would take an empty name for its default server.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
}

} // namespace
