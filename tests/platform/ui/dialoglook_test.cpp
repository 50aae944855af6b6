// labels: gui
#include "Application.h"
#include "Dialog.h"
#include "DialogLook.h"
#include "Ink.h"
#include "ModalScript.h"
#include "PrintQString.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A dialog with the look, an edit and the two buttons, as the setting dialogs build it.
struct LookDialog {
    TDialog dialog;
    QWidget* panel;
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    int okClicks = 0;

    LookDialog() {
        panel = applyDialogLook(&dialog);
        dialog.setDialogSize(400, 200);
        edit = new QLineEdit(panel);
        edit->setGeometry(10, 10, 200, 24);
        ok = makeOkButton(panel);
        ok->move(10, 100);
        cancel = makeCancelButton(panel);
        cancel->move(200, 100);
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] {
            ++okClicks;
            dialog.done(mrOk);
        });
    }
};

TEST(DialogLookTest, BorderlessCentredFramedInTahomaSixteenPixels) {
    LookDialog d;
    d.dialog.show();
    QCoreApplication::processEvents();

    EXPECT_TRUE(d.dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(d.dialog.size(), QSize(400, 200));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(d.dialog.frameGeometry().center(), screen.center());

    const QFontInfo info(d.edit->font());
    EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(info.pixelSize(), 16);
    EXPECT_EQ(d.panel->geometry(), QRect(2, 2, 396, 196));
    EXPECT_EQ(d.dialog.style()->name().toLower(), QStringLiteral("windows"));
    EXPECT_EQ(d.edit->style()->name().toLower(), QStringLiteral("windows"));

    // The frame colour shows around the panel only.
    const QImage image = d.dialog.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(95, 88, 73));
    EXPECT_EQ(image.pixelColor(1, 100), QColor(95, 88, 73));
    EXPECT_EQ(image.pixelColor(398, 198), QColor(95, 88, 73));
    EXPECT_EQ(image.pixelColor(2, 2), buttonFaceColor());
    EXPECT_EQ(image.pixelColor(390, 190), buttonFaceColor());
}

TEST(DialogLookTest, ButtonsAreOneHundredFiftyBySixtyFiveAndOkIsBold) {
    LookDialog d;
    d.dialog.show();
    EXPECT_EQ(d.ok->size(), QSize(150, 65));
    EXPECT_EQ(d.cancel->size(), QSize(150, 65));
    EXPECT_EQ(d.ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.cancel->text(), QStringLiteral("Cancel (Esc)"));
    EXPECT_TRUE(d.ok->font().bold());
    EXPECT_FALSE(d.cancel->font().bold());
    EXPECT_TRUE(d.ok->isDefault());
    EXPECT_EQ(QFontInfo(d.ok->font()).family(), QStringLiteral("Tahoma"));
    // Bold as drawn: "OK" does not look like "Cancel (Esc)".
    EXPECT_TRUE(drawsBolder(d.ok->font(), d.ok->text()));
}

TEST(DialogLookTest, EnterInTheEditPressesOkAndEscPressesCancel) {
    {
        LookDialog d;
        ModalScript script;
        script.then([&](QWidget*) {
            d.edit->setFocus();
            QTest::keyClick(d.edit, Qt::Key_Return);
        });
        EXPECT_EQ(d.dialog.exec(), mrOk);
        EXPECT_EQ(d.okClicks, 1);
    }
    {
        LookDialog d;
        int cancelClicks = 0;
        QObject::connect(d.cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
        bool closedAtOnce = false;
        ModalScript script;
        script.then([&](QWidget*) {
            d.edit->setFocus();
            QTest::keyClick(d.edit, Qt::Key_Escape);
            // Before any other event: a key typed right after goes to the window below.
            closedAtOnce = !d.dialog.isVisible();
        });
        EXPECT_EQ(d.dialog.exec(), mrCancel);
        EXPECT_TRUE(closedAtOnce);
        EXPECT_EQ(cancelClicks, 1); // the key presses the button, not only closes
        EXPECT_EQ(d.okClicks, 0);
    }
}

// A dialog of the program's kind whose activation hook counts its runs and raises.
class ActivatedDialog final : public TDialog {
public:
    int activations = 0;

protected:
    void FormActivate() override {
        ++activations;
        throw Exception(QStringLiteral("activation failed"));
    }
};

TEST(DialogLookTest, AProgramDialogEndsWithCancelAndItsActivationHookRunsUnderTheGuard) {
    QStringList received;
    TApplication::setExceptionHandler([&](const Exception& e) { received << e.message(); });
    for (const bool byButton : {true, false}) {
        received.clear();
        ActivatedDialog dialog;
        QPushButton* cancel = makeCancelButton(applyDialogLook(&dialog));
        int activationsAtOpen = 0;
        ModalScript script;
        script.then([&](QWidget*) {
            activationsAtOpen = dialog.activations;
            if (byButton)
                cancel->click();
            else
                dialog.close();
        });
        EXPECT_EQ(dialog.exec(), mrCancel) << byButton;
        EXPECT_GE(activationsAtOpen, 1) << byButton;
        EXPECT_FALSE(received.isEmpty()) << byButton;
        EXPECT_EQ(received.value(0), QStringLiteral("activation failed")) << byButton;
    }
    TApplication::setExceptionHandler(nullptr);
}

struct CountingDialog final : TDialog {
    int activations = 0;
    void FormActivate() override { ++activations; }
};

// The activation hook belongs to the program's own windows: it runs when the dialog is shown and when it is
// activated from another window of the program, not when the program comes back from another program.
TEST(DialogLookTest, TheActivationHookRunsForActivationsFromTheProgramsOwnWindows) {
    CountingDialog dialog;
    applyDialogLook(&dialog);
    dialog.setDialogSize(200, 100);
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.activations, 1); // shown and activated: once

    struct Step {
        const char* what;
        std::function<void()> act;
        int activations;
    };
    const std::vector<Step> steps = {
        {"the program inactive and active again",
         [&] {
             QApplication::setActiveWindow(nullptr);
             QApplication::setActiveWindow(&dialog);
         },
         1},
        {"from another window of the program",
         [&] {
             QApplication::setActiveWindow(&other);
             QApplication::setActiveWindow(&dialog);
         },
         2},
        {"the other window, the program inactive, then the dialog",
         [&] {
             QApplication::setActiveWindow(&other);
             QApplication::setActiveWindow(nullptr);
             QApplication::setActiveWindow(&dialog);
         },
         3},
        {"the dialog, the program inactive, the dialog again",
         [&] {
             QApplication::setActiveWindow(nullptr);
             QApplication::setActiveWindow(&dialog);
         },
         3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isActiveWindow());
        EXPECT_EQ(dialog.activations, s.activations);
    }
}

// The error dispatch's message box lives on the stack: it is gone by the time the dialog under it is active
// again, and that activation still comes from another window of the program.
TEST(DialogLookTest, TheActivationHookRunsAgainWhenAMessageBoxOverTheDialogIsGone) {
    CountingDialog dialog;
    applyDialogLook(&dialog);
    dialog.setDialogSize(200, 100);
    int atOpen = 0;
    int afterBox = 0;
    ModalScript script;
    script.then([&](QWidget*) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        atOpen = dialog.activations;
        TApplication::showException(Exception(QStringLiteral("failed")));
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        afterBox = dialog.activations;
        dialog.reject();
    });
    script.thenMessageBox();
    dialog.exec();
    EXPECT_EQ(script.messages, QStringList{QStringLiteral("failed.")});
    EXPECT_EQ(atOpen, 1);
    EXPECT_EQ(afterBox, 2);
}

} // namespace
