// labels: gui
// The action button: caption, state and clicks follow its action, also as a grouped speed button.
#include "cxEdits.h"

#include "PrintQString.h"

#include <QAction>
#include <QActionGroup>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Shows a 400x200 window and waits until it is exposed, so that clicks, key presses and grabs
// reach painted widgets.
class ActionButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Puts a 100x40 button bound to the action at the given x and y=10. The window owns the
    // button, so it is deleted with the fixture.
    TActionButton* button(QAction* action, int left) {
        auto* b = new TActionButton(&window);
        b->setAction(action);
        b->setGeometry(left, 10, 100, 40);
        b->show();
        return b;
    }

    QWidget window;
};

// In an exclusive group, clicking the checked button leaves it checked but still triggers its
// action.
TEST_F(ActionButtonTest, AGroupedButtonStaysDownWhenClickedAgainAndStillRunsItsAction) {
    QActionGroup group(&window);
    group.setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    QAction first(QStringLiteral("First"), &window);
    QAction second(QStringLiteral("Second"), &window);
    for (QAction* a : {&first, &second}) {
        a->setCheckable(true);
        group.addAction(a);
    }
    first.setChecked(true);
    int runs = 0;
    QObject::connect(&first, &QAction::triggered, [&] { ++runs; });
    TActionButton* firstBtn = button(&first, 10);
    TActionButton* secondBtn = button(&second, 120);
    ASSERT_TRUE(firstBtn->isChecked());
    ASSERT_FALSE(secondBtn->isChecked());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool firstDown;
        int runs;
    };
    // Each step gives whether first is expected to be down, and the running total of first's
    // triggered signals. For example, clicking the second button unchecks first and leaves runs at
    // 2, and first.trigger() checks it again and makes it 3.
    const std::vector<Step> steps = {
        {"click on the selected button", [&] { QTest::mouseClick(firstBtn, Qt::LeftButton); }, true, 1},
        {"Space on the selected button",
         [&] {
             // Space only acts on the focused button, so focus is set first.
             firstBtn->setFocus();
             QTest::keyClick(firstBtn, Qt::Key_Space);
         },
         true, 2},
        {"click on the other button", [&] { QTest::mouseClick(secondBtn, Qt::LeftButton); }, false, 2},
        {"the other one again", [&] { QTest::mouseClick(secondBtn, Qt::LeftButton); }, false, 2},
        {"the action run by a key", [&] { first.trigger(); }, true, 3},
        {"back by a click", [&] { QTest::mouseClick(firstBtn, Qt::LeftButton); }, true, 4},
    };
    // Checking both actions and both buttons shows that each button's state follows its action in
    // every step.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(first.isChecked(), s.firstDown);
        EXPECT_EQ(second.isChecked(), !s.firstDown);
        EXPECT_EQ(firstBtn->isChecked(), s.firstDown);
        EXPECT_EQ(secondBtn->isChecked(), !s.firstDown);
        EXPECT_EQ(runs, s.runs);
    }
}

// Without a group, each click flips the state once, from off to on and back to off, on both the
// action and the button.
TEST_F(ActionButtonTest, AnUngroupedCheckableActionTogglesOncePerClick) {
    QAction toggle(QStringLiteral("Toggle"), &window);
    toggle.setCheckable(true);
    TActionButton* b = button(&toggle, 10);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_TRUE(b->isChecked());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_FALSE(b->isChecked());
}

// An own caption hides the action's text, even after the action is renamed. Clearing the caption
// falls back to the action's current text, while enabled and visible keep following the action.
TEST_F(ActionButtonTest, AnOwnCaptionWinsOverTheActionsAndStateFollowsTheAction) {
    QAction action(QStringLiteral("Monitor"), &window);
    TActionButton* b = button(&action, 10);
    EXPECT_EQ(b->text(), QStringLiteral("Monitor"));
    b->setCaption(QStringLiteral("Monitor (F2)"));
    EXPECT_EQ(b->text(), QStringLiteral("Monitor (F2)"));
    action.setText(QStringLiteral("Renamed"));
    action.setEnabled(false);
    EXPECT_EQ(b->text(), QStringLiteral("Monitor (F2)"));
    EXPECT_FALSE(b->isEnabled());
    b->setCaption(QString());
    EXPECT_EQ(b->text(), QStringLiteral("Renamed"));
    action.setVisible(false);
    EXPECT_FALSE(b->isVisible());
}

// In both wrap modes, a point inside the button shows the pressed colour only while the action is
// checked. The second button sits at x=120, so the two buttons don't overlap.
TEST_F(ActionButtonTest, ADownButtonShowsThePressedColour) {
    QAction action(QStringLiteral("Sort"), &window);
    action.setCheckable(true);
    const QColor gray(128, 128, 128);
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        TActionButton* b = button(&action, wrap ? 120 : 10);
        b->setWordWrap(wrap);
        b->setPressedColor(gray);
        action.setChecked(false);
        const QPoint inside(8, 20);
        EXPECT_NE(b->grab().toImage().pixelColor(inside), gray);
        action.setChecked(true);
        EXPECT_EQ(b->grab().toImage().pixelColor(inside), gray);
    }
}

} // namespace
