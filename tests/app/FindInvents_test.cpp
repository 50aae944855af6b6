// labels: gui db
// The production point chooser on a point-of-sale database of the test server.
#include "Application.h"
#include "DialogDriver.h"
#include "FindInvents.h"
#include "TicketSession.h"
#include "cfgDM.h"
#include "cxTreeList.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kSelected = QStringLiteral("selected_invents");

class FindInventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A setting of its own, so that the builder adds no default production point.
        FSession = std::make_unique<TicketSession>(QStringLiteral("3"));
        TApplication::setExceptionHandler([this](const Exception& e) { FErrors << e.message(); });
    }
    void TearDown() override {
        TApplication::setExceptionHandler({});
        FSession.reset();
    }
    void addInvents() {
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
    static QString setting() { return TcfgDMF::getCfgValue(kSelected); }

    std::unique_ptr<TicketSession> FSession;
    QStringList FErrors;
};

TEST_F(FindInventsTest, TicksWholeIdsAndShowsTickedRowsFirst) {
    addInvents();
    struct Case {
        const char* stored;
        QStringList shown;
    };
    const Case cases[] = {
        {"3,7", {"Bar+", "Pastry+", "Grill", "Oven"}},
        {"13", {"Oven+", "Bar", "Grill", "Pastry"}},
        {"7,3", {"Bar+", "Pastry+", "Grill", "Oven"}},
        {"", {"Bar", "Grill", "Oven", "Pastry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TicketSession::setting(kSelected, QString::fromLatin1(c.stored));
        DialogDriver driver;
        driver.when("TFindInventsF", [&c](QWidget* w) {
            auto* f = static_cast<TFindInventsF*>(w);
            EXPECT_EQ(rows(f), c.shown);
            EXPECT_EQ(f->dataG->focusedRow(), 0);
            EXPECT_FALSE(f->dataG->isColumnHidden(f->dataGName));
            EXPECT_TRUE(f->dataG->isColumnHidden(f->dataGId));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        TFindInventsF::execute();
        EXPECT_TRUE(driver.done());
        // Cancel stores nothing.
        EXPECT_EQ(setting(), QString::fromLatin1(c.stored));
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, OkStoresTheTickedIdsInTheRowsOrder) {
    addInvents();
    TicketSession::setting(kSelected, QString());
    DialogDriver driver;
    driver.when("TFindInventsF", [](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        QWidget* list = f->dataG;
        // Pastry (7) first, then Bar (3); the arrow keys move the row focus.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(f->dataG->cellText(f->dataG->focusedRow(), f->dataGName), QStringLiteral("Pastry"));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::qWait(0);
        // Ticked rows come first: Pastry is now the first row, Bar the second.
        EXPECT_EQ(f->dataG->focusedRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(f->dataG->cellText(f->dataG->focusedRow(), f->dataGName), QStringLiteral("Bar"));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::qWait(0);
        EXPECT_EQ(rows(f), (QStringList{"Bar+", "Pastry+", "Grill", "Oven"}));
        QTest::keyClick(list, Qt::Key_Return);
    });
    TFindInventsF::execute();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(setting(), QStringLiteral("3,7"));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, OkNeedsASelectedRowAndRemovesTheKeyWithoutTicks) {
    addInvents();
    TicketSession::setting(kSelected, QStringLiteral("5"));
    bool stayedOpen = false;
    DialogDriver driver;
    driver.when("TFindInventsF", [&](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        f->dataG->clearSelection();
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
        EXPECT_EQ(FErrors, QStringList{"No invents selected!"});
        EXPECT_EQ(setting(), QStringLiteral("5"));
        stayedOpen = f->isVisible();
        // A row selected, its tick taken off: OK removes the key.
        f->dataG->setFocusedRow(0);
        QTest::keyClick(f->dataG, Qt::Key_Space);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFindInventsF::execute();
    EXPECT_TRUE(driver.done());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(FErrors.size(), 1);
    EXPECT_EQ(TcfgDMF::getCfgValue(kSelected), QString());
}

TEST_F(FindInventsTest, EmptyListOnlyCancels) {
    DialogDriver driver;
    driver.when("TFindInventsF", [&](QWidget* w) {
        auto* f = static_cast<TFindInventsF*>(w);
        EXPECT_EQ(f->dataG->rowCount(), 0);
        QTest::keyClick(w, Qt::Key_Return);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        QTest::mouseClick(f->cancelBtn, Qt::LeftButton);
    });
    TFindInventsF::execute();
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(FErrors, (QStringList{"No invents selected!", "No invents selected!"}));
    EXPECT_EQ(setting(), QStringLiteral("3"));
}

TEST_F(FindInventsTest, CheckInventsAsksOnlyWhileNothingIsChosen) {
    addInvents();
    // Chosen: no dialog.
    {
        DialogDriver driver;
        int opened = 0;
        driver.when("QDialog", [&opened](QWidget* w) {
            ++opened;
            static_cast<QDialog*>(w)->reject();
        });
        TFindInventsF::checkInvents();
        EXPECT_EQ(opened, 0);
    }
    // Nothing chosen and cancelled: the error goes to the caller.
    TicketSession::setting(kSelected, QString());
    {
        DialogDriver driver;
        driver.when("TFindInventsF", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        try {
            TFindInventsF::checkInvents();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("No invents selected!"));
        }
        EXPECT_TRUE(driver.done());
    }
    // Ticked and OK: stored, no error.
    {
        DialogDriver driver;
        driver.when("TFindInventsF", [](QWidget* w) {
            auto* f = static_cast<TFindInventsF*>(w);
            QTest::keyClick(f->dataG, Qt::Key_Space);
            QTest::keyClick(f->dataG, Qt::Key_Return);
        });
        EXPECT_NO_THROW(TFindInventsF::checkInvents());
        EXPECT_EQ(setting(), QStringLiteral("3"));
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

TEST_F(FindInventsTest, DatabaseErrorShowsNoDialog) {
    TicketSession::setting(QStringLiteral("alias"), QStringLiteral("gone"));
    TmonitorDMF::invalidate();
    int opened = 0;
    DialogDriver driver;
    driver.when("QDialog", [&opened](QWidget* w) {
        ++opened;
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_THROW(TFindInventsF::execute(), Exception);
    EXPECT_EQ(opened, 0);
}

} // namespace
