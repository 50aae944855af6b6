// labels: gui db
// The settings menu and its password prompt, driven by keys and clicks as a user would.
#include "Application.h"
#include "DefaultPort.h"
#include "DialogLook.h"
#include "Ink.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SessionTest.h"
#include "Settings.h"
#include "SettingsStoreTest.h"
#include "TestServer.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "getDatabase.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The fixture over SettingsStoreTest records reported exceptions in FErrors, so tests can check
// them.
class SettingsTest : public SettingsStoreTest {
protected:
    void SetUp() override {
        SettingsStoreTest::SetUp();
        // Each exception handed to the application's handler is recorded by its message.
        TApplication::setExceptionHandler([this](const Exception& e) { FErrors << e.message(); });
    }
    void TearDown() override {
        // Clears the handler before the base teardown, because the handler captures this fixture,
        // which does not outlive the test.
        TApplication::setExceptionHandler({});
        SettingsStoreTest::TearDown();
    }

    // Types the text into the prompt and presses Enter (the default button).
    static ModalScript::Step typePassword(const QString& text) {
        // Fails the step if the modal dialog is not the password prompt. Otherwise it types the
        // text into the field and presses Return, which triggers the default OK.
        return [text](QWidget* w) {
            auto* prompt = qobject_cast<TgetDatabaseF*>(w);
            ASSERT_NE(prompt, nullptr);
            QTest::keyClicks(prompt->passwordE, text);
            QTest::keyClick(prompt->passwordE, Qt::Key_Return);
        };
    }
    static ModalScript::Step key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A step that presses one key, with optional modifiers, on the dialog itself.
        return [k, modifiers](QWidget* w) { QTest::keyClick(w, k, modifiers); };
    }

    // Messages of the reported exceptions, in the order they arrived.
    QStringList FErrors;
};

// execute writes the typed text into pwd whatever the outcome. It returns true only when closed
// with Return, even when the text is empty.
TEST_F(SettingsTest, PromptReturnsTheTextWithOkOrCancel) {
    struct Case {
        const char* typed;
        Qt::Key closeWith;
        bool result;
    };
    for (const Case c : {Case{"secret", Qt::Key_Return, true}, Case{"", Qt::Key_Return, true},
                         Case{"typed then cancelled", Qt::Key_Escape, false}}) {
        SCOPED_TRACE(c.typed);
        ModalScript script;
        script.thenDialog("TgetDatabaseF", [c](QWidget* w) {
            auto* prompt = static_cast<TgetDatabaseF*>(w);
            EXPECT_EQ(prompt->passwordE->echoMode(), QLineEdit::Password);
            EXPECT_EQ(QApplication::focusWidget(), prompt->passwordE);
            QTest::keyClicks(prompt->passwordE, QString::fromLatin1(c.typed));
            // The echo shows one star per typed character, so "secret" shows six.
            EXPECT_EQ(prompt->passwordE->displayText(), QString(qsizetype(strlen(c.typed)), u'*'));
            QTest::keyClick(prompt->passwordE, c.closeWith);
        });
        // Starting from "before" proves execute overwrites the string, even with empty text or on
        // cancel.
        QString pwd = QStringLiteral("before");
        EXPECT_EQ(TgetDatabaseF::execute(pwd), c.result);
        EXPECT_EQ(pwd, QString::fromLatin1(c.typed));
        EXPECT_TRUE(script.failures.isEmpty()) << script.failures.join(u';').toStdString();
    }
}

// Checks the field font, then that a drawn star has the size of one drawn in dialogFont, within
// one pixel each way.
TEST_F(SettingsTest, PromptFieldShowsItsStarsInTahomaSixteenPixels) {
    QRect star;
    ModalScript script;
    script.thenDialog("TgetDatabaseF", [&](QWidget* w) {
        auto* prompt = static_cast<TgetDatabaseF*>(w);
        QLineEdit* field = prompt->passwordE;
        const QFontInfo info(field->font());
        EXPECT_EQ(info.family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(info.pixelSize(), 16);
        QTest::keyClick(field, Qt::Key_A);
        // Moving the focus away hides the caret, so the star is the only dark shape in the grab.
        prompt->okBtn->setFocus(); // no text cursor in the picture
        const QImage image = field->grab().toImage();
        // darkBounds looks only inside a 4-pixel margin, so the frame is not counted.
        star = darkBounds(image, image.rect().adjusted(4, 4, -4, -4)); // inside the frame
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString pwd;
    TgetDatabaseF::execute(pwd);
    EXPECT_EQ(script.stepsLeft(), 0);
    const QRect expected = darkBounds(drawnText(dialogFont(), QStringLiteral("*")));
    EXPECT_NEAR(star.width(), expected.width(), 1);
    EXPECT_NEAR(star.height(), expected.height(), 1);
}

// Cancel by mouse returns false but still hands back the typed "abc".
TEST_F(SettingsTest, PromptButtons) {
    ModalScript script;
    script.thenDialog("TgetDatabaseF", [](QWidget* w) {
        auto* prompt = static_cast<TgetDatabaseF*>(w);
        EXPECT_EQ(prompt->okBtn->text(), QStringLiteral("OK"));
        EXPECT_TRUE(prompt->okBtn->font().bold());
        EXPECT_TRUE(prompt->okBtn->isDefault());
        EXPECT_EQ(prompt->okBtn->size(), QSize(150, 65));
        EXPECT_EQ(prompt->cancelBtn->text(), QStringLiteral("Cancel (Esc)"));
        QTest::keyClicks(prompt->passwordE, QStringLiteral("abc"));
        QTest::mouseClick(prompt->cancelBtn, Qt::LeftButton);
    });
    QString pwd;
    EXPECT_FALSE(TgetDatabaseF::execute(pwd));
    EXPECT_EQ(pwd, QStringLiteral("abc"));
    EXPECT_EQ(script.stepsLeft(), 0);
}

// Which entries open a guarded dialog, for a stored password and a service code.
TEST_F(SettingsTest, PasswordCheck) {
    // Each case gives the stored settingsPassword, the serviceCode, the typed text, and whether
    // the guarded dialog opens.
    struct Case {
        const char* stored;
        const char* serviceCode;
        const char* typed;
        bool opens;
    };
    // Matching is exact: lower case, a trailing space or empty text fail. A stored password
    // replaces "ZUQ", while "86047" still opens. A service code is accepted in its own right, and
    // "86047" then fails.
    const Case cases[] = {
        {"", "", "ZUQ", true},        {"", "", "86047", true},       {"", "", "", false},
        {"", "", "zuq", false},       {"", "", "ZUQ ", false},       {"secret", "", "secret", true},
        {"secret", "", "ZUQ", false}, {"secret", "", "86047", true}, {"secret", "", "Secret", false},
        {"", "4711", "4711", true},   {"", "4711", "86047", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.serviceCode + "/" + c.typed);
        // Set directly on the settings, overwriting both for each case.
        cfg::settingsPassword.setText(QString::fromLatin1(c.stored));
        cfg::serviceCode.setText(QString::fromLatin1(c.serviceCode));
        bool opened = false;
        ModalScript script;
        // F2 asks for the password before opening the configuration server dialog.
        script.thenDialog("TSettingsF", key(Qt::Key_F2))
            .thenDialog("TgetDatabaseF", typePassword(QString::fromLatin1(c.typed)));
        if (c.opens) {
            // The guarded dialog, cancelled: the menu closes all the same.
            script.thenDialog("TEditConfigDatabaseF", [&opened](QWidget* w) {
                opened = true;
                QTest::keyClick(w, Qt::Key_Escape);
            });
        } else {
            // Still the menu: leave it by Esc.
            script.thenDialog("TSettingsF", key(Qt::Key_Escape));
        }
        bool bexit = true;
        // bexit starts true and must come back false, since no case presses Close Monitor.
        TSettingsF::execute(bexit);
        EXPECT_FALSE(bexit);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(script.stepsLeft(), 0) << script.pending().join(u',').toStdString();
        EXPECT_TRUE(script.failures.isEmpty()) << script.failures.join(u';').toStdString();
        EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
    }
}

// Escaping the prompt returns to the menu, and the next choice prompts again.
TEST_F(SettingsTest, CancelledPromptLeavesTheMenuOpenAndAsksAgain) {
    int prompts = 0;
    ModalScript script;
    script.thenDialog("TSettingsF", key(Qt::Key_F2))
        .thenDialog("TgetDatabaseF",
                    [&prompts](QWidget* w) {
                        ++prompts;
                        QTest::keyClick(w, Qt::Key_Escape);
                    })
        .thenDialog("TSettingsF", key(Qt::Key_2, Qt::ControlModifier))
        .thenDialog("TgetDatabaseF",
                    [&prompts](QWidget* w) {
                        ++prompts;
                        // The accepted password of the first try is not remembered: a wrong one now fails.
                        typePassword(QStringLiteral("wrong"))(w);
                    })
        .thenDialog("TSettingsF", [](QWidget* w) {
            auto* menu = static_cast<TSettingsF*>(w);
            // After the wrong password the menu is back, and its Cancel button leaves it.
            QTest::mouseClick(menu->cancelBtn, Qt::LeftButton);
        });
    bool bexit = true;
    TSettingsF::execute(bexit);
    EXPECT_FALSE(bexit);
    // One prompt per menu choice, two in all.
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(script.stepsLeft(), 0) << script.pending().join(u',').toStdString();
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// Esc returns with bexit false. Close Monitor returns with bexit true and asks for no password.
TEST_F(SettingsTest, EscCancelsAndCloseMonitorEndsWithoutPassword) {
    {
        ModalScript script;
        script.thenDialog("TSettingsF", key(Qt::Key_Escape));
        bool bexit = true;
        TSettingsF::execute(bexit);
        EXPECT_FALSE(bexit);
        EXPECT_EQ(script.stepsLeft(), 0);
    }
    {
        QStringList seen;
        ModalScript script;
        script.thenDialog("TSettingsF", [](QWidget* w) {
            auto* menu = static_cast<TSettingsF*>(w);
            EXPECT_EQ(menu->cxButton5->text(), QStringLiteral("Close Monitor"));
            QTest::mouseClick(menu->cxButton5, Qt::LeftButton);
        });
        // bexit starts false, so only the button can turn it true.
        bool bexit = false;
        TSettingsF::execute(bexit);
        EXPECT_TRUE(bexit);
        EXPECT_EQ(script.stepsLeft(), 0);
    }
    EXPECT_TRUE(FErrors.isEmpty());
}

// Enter, or the keypad's Enter, presses the focused button; the menu opens with the focus on Cancel.
TEST_F(SettingsTest, EnterPressesTheFocusedButton) {
    // Each case gives the button to focus, the key to press, the expected bexit, and whether a
    // password prompt follows.
    struct Case {
        const char* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool bexit;
        bool prompted;
    };
    // Cancel leaves with either Enter key, Close Monitor sets bexit, and the first menu button
    // asks for the password.
    const Case cases[] = {
        {"cancelBtn", Qt::Key_Return, Qt::NoModifier, false, false},
        {"cancelBtn", Qt::Key_Enter, Qt::KeypadModifier, false, false},
        {"cxButton5", Qt::Key_Return, Qt::NoModifier, true, false},
        {"cxButton1", Qt::Key_Enter, Qt::KeypadModifier, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.key == Qt::Key_Enter ? " keypad Enter" : " Return"));
        bool prompted = false;
        ModalScript script;
        script.thenDialog("TSettingsF", [c](QWidget* w) {
            auto* menu = static_cast<TSettingsF*>(w);
            // The menu opens with the focus on Cancel.
            EXPECT_EQ(QApplication::focusWidget(), menu->cancelBtn);
            auto* button = menu->findChild<QWidget*>(QString::fromLatin1(c.button));
            ASSERT_NE(button, nullptr);
            button->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), button);
            QTest::keyClick(button, c.key, c.modifiers);
        });
        if (c.prompted)
            script
                .thenDialog("TgetDatabaseF",
                            [&prompted](QWidget* w) {
                                prompted = true;
                                QTest::keyClick(w, Qt::Key_Escape);
                            })
                .thenDialog("TSettingsF", key(Qt::Key_Escape));
        // bexit starts at the opposite of the expected value, so the test sees execute actually
        // write it.
        bool bexit = !c.bexit;
        TSettingsF::execute(bexit);
        EXPECT_EQ(bexit, c.bexit);
        EXPECT_EQ(prompted, c.prompted);
        EXPECT_EQ(script.stepsLeft(), 0) << script.pending().join(u',').toStdString();
        EXPECT_TRUE(script.failures.isEmpty()) << script.failures.join(u';').toStdString();
    }
}

TEST_F(SettingsTest, ButtonsShowTheirActions) {
    ModalScript script;
    script.thenDialog("TSettingsF", [](QWidget* w) {
        auto* menu = static_cast<TSettingsF*>(w);
        EXPECT_EQ(menu->cxButton1->text(), QStringLiteral("Configuration Server (F2)"));
        EXPECT_EQ(menu->cxButton2->text(), QStringLiteral("Database (F3)"));
        EXPECT_EQ(menu->cxButton3->text(), QStringLiteral("Inventories (F4)"));
        EXPECT_EQ(menu->cxButton4->text(), QStringLiteral("Functional Settings (F5)"));
        EXPECT_EQ(menu->cancelBtn->text(), QStringLiteral("Cancel (Esc)"));
        // The exact layout of the Close Monitor button and of the frameless menu is part of the
        // check.
        EXPECT_EQ(menu->cxButton5->geometry(), QRect(51, 248, 318, 65));
        EXPECT_EQ(menu->size(), QSize(417, 417));
        EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    bool bexit = true;
    TSettingsF::execute(bexit);
    EXPECT_EQ(script.stepsLeft(), 0);
}

// With a point-of-sale database behind the ticket source, so that every setting dialog can open.
using SettingsDbTest = SessionTest;

// Each F key and its Ctrl+digit twin open the same guarded dialog once the prompt accepts "ZUQ".
TEST_F(SettingsDbTest, EachKeyOpensItsDialogBehindThePassword) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* dialog;
    };
    const Case cases[] = {
        {Qt::Key_F2, Qt::NoModifier, "TEditConfigDatabaseF"},
        {Qt::Key_2, Qt::ControlModifier, "TEditConfigDatabaseF"},
        {Qt::Key_F3, Qt::NoModifier, "TselectDBAliasF"},
        {Qt::Key_3, Qt::ControlModifier, "TselectDBAliasF"},
        {Qt::Key_F4, Qt::NoModifier, "TFindInventsF"},
        {Qt::Key_4, Qt::ControlModifier, "TFindInventsF"},
        {Qt::Key_F5, Qt::NoModifier, "TFunctionalSettingsF"},
        {Qt::Key_5, Qt::ControlModifier, "TFunctionalSettingsF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ModalScript script;
        script.thenDialog("TSettingsF", [c](QWidget* w) { QTest::keyClick(w, c.key, c.modifiers); })
            .thenDialog("TgetDatabaseF",
                        [](QWidget* w) {
                            auto* prompt = static_cast<TgetDatabaseF*>(w);
                            QTest::keyClicks(prompt->passwordE, QStringLiteral("ZUQ"));
                            QTest::keyClick(prompt->passwordE, Qt::Key_Return);
                        })
            // Cancelled: the menu closes with OK all the same.
            .thenDialog(c.dialog, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        // bexit comes back false even though the guarded dialog was cancelled.
        bool bexit = true;
        TSettingsF::execute(bexit);
        EXPECT_FALSE(bexit);
        EXPECT_EQ(script.stepsLeft(), 0) << script.pending().join(u',').toStdString();
        EXPECT_TRUE(script.failures.isEmpty()) << script.failures.join(u';').toStdString();
    }
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// An error in a setting dialog goes to the exception handler, and the menu shows again instead of
// closing.
TEST_F(SettingsDbTest, ErrorOfASettingDialogKeepsTheMenuOpen) {
    // The point-of-sale database can no longer be reached: the chooser cannot fill its list.
    TicketSession::setting(cfg::alias, QStringLiteral("gone"));
    TmonitorDMF::invalidate();
    bool menuStillOpen = false;
    ModalScript script;
    script.thenDialog("TSettingsF", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F4); })
        .thenDialog("TgetDatabaseF",
                    [](QWidget* w) {
                        auto* prompt = static_cast<TgetDatabaseF*>(w);
                        QTest::keyClicks(prompt->passwordE, QStringLiteral("ZUQ"));
                        QTest::keyClick(prompt->passwordE, Qt::Key_Return);
                    })
        .thenDialog("TSettingsF", [&menuStillOpen](QWidget* w) {
            menuStillOpen = true;
            QTest::keyClick(w, Qt::Key_Escape);
        });
    bool bexit = true;
    TSettingsF::execute(bexit);
    EXPECT_TRUE(menuStillOpen);
    EXPECT_FALSE(bexit);
    // Exactly one error is reported, naming the alias that has no connection string.
    EXPECT_EQ(FErrors, QStringList{QStringLiteral("No connection string is set for database \"gone\"")});
    // No connection attempt reached DefaultPort.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(), QList<DefaultPort::Attempt>());
}

} // namespace
