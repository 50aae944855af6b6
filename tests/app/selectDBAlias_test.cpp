// labels: db gui
#include "ConfigBuilder.h"
#include "Ink.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SettingsStoreTest.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "cxTreeList.h"
#include "selectDBAlias.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test seeds database rows through `rows`, queues a handler for the modal form on `script`,
// then calls a static entry point of TselectDBAliasF; the handler runs while the form is open, and
// the results it captures by reference are checked after that call returns.
class SelectDBAliasTest : public SettingsStoreTest {
protected:
    ConfigBuilder rows;
    ModalScript script;

    void SetUp() override {
        // The builder is cleared before the base setup runs, and the server setting is then
        // pointed at the shared test server's host.
        rows.clear();
        SettingsStoreTest::SetUp();
        cfg::configServer.setText(TestServer::instance().host());
    }
    // Each name becomes a database row whose connection text is "db-of-" plus the name, so "b"
    // gives "db-of-b", the value getConnectionString returns in the arrow-key test.
    void aliases(const QStringList& names) {
        for (const QString& name : names)
            rows.database(name, QStringLiteral("db-of-") + name);
    }
    static QString alias() { return cfg::alias.text(); }

    static TselectDBAliasF* form(QWidget* w) { return qobject_cast<TselectDBAliasF*>(w); }
    // Collects the key column of every grid row in display order, which is how the tests see the
    // sorting and the collapsing of duplicate names.
    static QStringList shown(TselectDBAliasF* f) {
        QStringList result;
        for (int i = 0; i < f->dataG->rowCount(); ++i)
            result << f->dataG->cellText(i, f->dataGKey);
        return result;
    }
    // Yields an empty QString when no row has the focus, so a trail entry can be compared even
    // then.
    static QString focused(TselectDBAliasF* f) {
        return f->dataG->focusedRow() < 0 ? QString()
                                          : f->dataG->cellText(f->dataG->focusedRow(), f->dataGKey);
    }
};

TEST_F(SelectDBAliasTest, AliasesAreSortedAndTheStoredOneHasTheFocus) {
    aliases({QStringLiteral("test"), QStringLiteral("main"), QStringLiteral("Archive")});
    cfg::alias.setText(QStringLiteral("main"));
    QStringList names;
    QString atOpen;
    // Escape at the end cancels the form, so the stored alias must still be "main" afterwards.
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        names = shown(f);
        atOpen = focused(f);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Select Database"));
        EXPECT_EQ(w->size(), QSize(611, 613));
        EXPECT_EQ(w->focusWidget(), f->dataG);
        EXPECT_TRUE(drawsBolder(f->Label1->font(), f->Label1->text()));
        EXPECT_TRUE(drawsBolder(f->okBtn->font(), f->okBtn->text()));
        QTest::keyClick(f->dataG, Qt::Key_Escape);
    });
    TselectDBAliasF::execute();
    EXPECT_EQ(names, (QStringList{"Archive", "main", "test"}));
    EXPECT_EQ(atOpen, QStringLiteral("main"));
    EXPECT_EQ(alias(), QStringLiteral("main")); // cancelled: unchanged
}

// "main" and "MAIN" must collapse into one row, and "Beta" matches no row exactly, so the focus
// falls on the first row.
TEST_F(SelectDBAliasTest, AStoredAliasInOtherCaseFocusesTheFirstRowAndAliasesDifferingInCaseAreListedOnce) {
    aliases({QStringLiteral("main"), QStringLiteral("MAIN"), QStringLiteral("beta")});
    cfg::alias.setText(QStringLiteral("Beta"));
    QStringList names;
    QString atOpen;
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        names = shown(form(w));
        atOpen = focused(form(w));
        ModalScript::closeModal(w);
    });
    TselectDBAliasF::execute();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], QStringLiteral("beta"));
    // Which spelling of the duplicate is kept is not fixed here, so only its lower-case form is
    // compared.
    EXPECT_EQ(names[1].toLower(), QStringLiteral("main"));
    EXPECT_EQ(atOpen, QStringLiteral("beta"));
}

// With no stored alias the focus starts on "a"; Up at the top and the Down button at the bottom
// leave it where it is.
TEST_F(SelectDBAliasTest, ArrowKeysAndButtonsMoveTheFocusAndStopAtTheEnds) {
    aliases({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QStringList trail;
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        trail << focused(f);
        QTest::keyClick(f->dataG, Qt::Key_Up);
        trail << focused(f);
        QTest::keyClick(f->dataG, Qt::Key_Down);
        trail << focused(f);
        QTest::mouseClick(f->cxButton2, Qt::LeftButton);
        trail << focused(f);
        QTest::mouseClick(f->cxButton2, Qt::LeftButton);
        trail << focused(f);
        // Clicking a button must hand the keyboard focus back to the grid.
        EXPECT_EQ(w->focusWidget(), f->dataG);
        f->cxButton1->click();
        trail << focused(f);
        EXPECT_EQ(f->cxButton1->text(), QStringLiteral("Up"));
        EXPECT_EQ(f->cxButton2->text(), QStringLiteral("Down"));
        QTest::keyClick(f->dataG, Qt::Key_Return);
    });
    // No alias is stored, so getConnectionAlias opens the form and returns the row accepted with
    // Return.
    EXPECT_EQ(TselectDBAliasF::getConnectionAlias(), QStringLiteral("b"));
    // Trace: start a, Up stays a, Down b, Down button c, Down button again stays c, Up button b.
    EXPECT_EQ(trail, (QStringList{"a", "a", "b", "c", "c", "b"}));
    EXPECT_EQ(TselectDBAliasF::getConnectionString(), QStringLiteral("db-of-b"));
}

// Enter, or keypad Enter, presses whichever button has the focus, so two Down presses move a to b
// to c without closing the form; Enter on Cancel then cancels.
TEST_F(SelectDBAliasTest, EnterPressesTheFocusedButtonAndOtherwiseOk) {
    aliases({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QStringList trail;
    bool stayedOpen = false;
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        f->cxButton2->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), f->cxButton2);
        QTest::keyClick(f->cxButton2, Qt::Key_Return);
        trail << focused(f);
        f->cxButton2->setFocus();
        QTest::keyClick(f->cxButton2, Qt::Key_Enter, Qt::KeypadModifier);
        trail << focused(f);
        stayedOpen = w->isVisible();
        f->cancelBtn->setFocus();
        QTest::keyClick(f->cancelBtn, Qt::Key_Enter, Qt::KeypadModifier);
    });
    TselectDBAliasF::execute();
    EXPECT_EQ(trail, (QStringList{"b", "c"}));
    EXPECT_TRUE(stayedOpen);
    // The first run was cancelled, so nothing is stored.
    EXPECT_EQ(alias(), QString()); // cancelled

    // The focus on no button: the default button takes Enter.
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        // The second run starts on "a" again because nothing is stored; the Down click moves to
        // "b" and returns the focus to the grid, so Enter reaches the default OK button.
        TselectDBAliasF* f = form(w);
        f->cxButton2->click();
        ASSERT_EQ(QApplication::focusWidget(), f->dataG);
        QTest::keyClick(f->dataG, Qt::Key_Enter, Qt::KeypadModifier);
    });
    TselectDBAliasF::execute();
    EXPECT_EQ(alias(), QStringLiteral("b"));
    // Both queued dialog handlers must have been consumed.
    EXPECT_EQ(script.stepsLeft(), 0);
}

// Deactivating the form and reactivating it keeps the moved row "b", but coming back from another
// window of the program restores the focus to the stored alias "a".
TEST_F(SelectDBAliasTest, AMovedRowStaysWhenTheProgramComesBackAndGoesBackFromAnotherOwnWindow) {
    aliases({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    cfg::alias.setText(QStringLiteral("a"));
    QStringList trail;
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        QTest::keyClick(f->dataG, Qt::Key_Down);
        trail << focused(f);
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        trail << focused(f);
        // `other` lives on the handler's stack and is destroyed when the handler returns.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents();
        trail << focused(f);
        ModalScript::closeModal(w);
    });
    TselectDBAliasF::execute();
    EXPECT_EQ(trail, (QStringList{"b", "b", "a"}));
}

TEST_F(SelectDBAliasTest, ADoubleClickChoosesTheRowAndCloses) {
    aliases({QStringLiteral("a"), QStringLiteral("b")});
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        // The first click focuses row 1 ("b"); the double click then accepts it and closes the
        // form.
        const QPoint p = f->dataG->visualItemRect(f->dataG->row(1)).center();
        QTest::mouseClick(f->dataG->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(f->dataG->viewport(), Qt::LeftButton, {}, p);
    });
    EXPECT_EQ(TselectDBAliasF::getConnectionAlias(), QStringLiteral("b"));
    // A non-empty `seen` shows that the form really was opened.
    EXPECT_FALSE(script.seen.isEmpty());
}

TEST_F(SelectDBAliasTest, WithNoAliasesOnlyCancelClosesAndBeforeStartThatIsTheSilentAbort) {
    // This key is not read as a database alias, so the grid stays empty.
    rows.global(QStringLiteral("common.databasesX.y"), QStringLiteral("z"));
    bool stayedOpen = false;
    script.thenDialog("TselectDBAliasF", [&](QWidget* w) {
        TselectDBAliasF* f = form(w);
        EXPECT_EQ(f->dataG->rowCount(), 0);
        // OK with no rows must leave the form open; only Cancel closes it.
        f->okBtn->click();
        stayedOpen = w->isVisible();
        f->cancelBtn->click();
    });
    // After the form, a message box is expected; its text is collected in `script.messages`.
    script.thenMessageBox();
    // Cancelling before any alias exists ends in EAbort rather than in a returned value.
    EXPECT_THROW(TselectDBAliasF::getConnectionAlias(), EAbort);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("No database selected!")});
    EXPECT_EQ(alias(), QString());
}

// A stored alias is returned at once, even when no row lists it, and its connection string is then
// empty because no row supplies one.
TEST_F(SelectDBAliasTest, AStoredAliasIsReturnedWithoutADialogEvenWhenNotListed) {
    aliases({QStringLiteral("main")});
    cfg::alias.setText(QStringLiteral("gone"));
    EXPECT_EQ(TselectDBAliasF::getConnectionAlias(), QStringLiteral("gone"));
    EXPECT_EQ(TselectDBAliasF::getConnectionString(), QString());
    EXPECT_TRUE(script.seen.isEmpty());
}

} // namespace
