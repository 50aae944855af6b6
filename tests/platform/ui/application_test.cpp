// labels: gui
#include "Application.h"
#include "ModalScript.h"
#include "PrintQString.h"

#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Unhooks the handler after each test.
class ApplicationTest : public ::testing::Test {
protected:
    // Clears the hook after each test, so a handler that captures one test's local list is never
    // called by a later test, and later tests see the path with no hook.
    void TearDown() override { TApplication::setExceptionHandler(nullptr); }

    // Raises from a timer slot inside a running event loop and returns when the loop has gone on.
    static void raiseInEventLoop(std::function<void()> raise) {
        QEventLoop loop;
        // Both zero-delay timers fire in the order they were posted, so the raise runs first and
        // the quit only runs if the loop keeps dispatching after the exception.
        QTimer::singleShot(0, qApp, [raise] { raise(); });
        // A later event proves that the loop survived the exception.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

// The table gives the full-stop rule: a period is added after letters, digits and "/", but not
// after "!", ".", ")" or "-", and an empty message stays empty.
TEST_F(ApplicationTest, FullStopRuleOfTheMessageBox) {
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {
        {"No invents selected!", "No invents selected!"}, // "!" lies below "."
        {"Connection refused", "Connection refused."},
        {"Already ends.", "Already ends."},
        {"ends with a digit 1", "ends with a digit 1."},
        {"(bracket)", "(bracket)"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"", ""},
    };
    // Streaming the message names the failing case in the output.
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::messageBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
}

// Five throws give four messages: EAbort reaches no handler, a std exception passes its what()
// text, a derived Exception keeps its message, and a thrown int arrives as "Unknown exception".
TEST_F(ApplicationTest, ExceptionsFromEventHandlersGoToTheHookedHandlerButTheSilentAbortDoesNot) {
    QStringList received;
    TApplication::setExceptionHandler([&](const Exception& e) { received << e.message(); });

    raiseInEventLoop([] { throw Exception(QStringLiteral("first")); });
    raiseInEventLoop([] { throw EAbort(); });
    raiseInEventLoop([] { throw std::runtime_error("plain std"); });
    raiseInEventLoop([] { throw EFileError(QStringLiteral("derived")); });
    raiseInEventLoop([] { throw 42; });

    EXPECT_EQ(received, (QStringList{QStringLiteral("first"), QStringLiteral("plain std"),
                                     QStringLiteral("derived"), QStringLiteral("Unknown exception")}));
}

// With no hook, the error becomes a modal box, and the script step inspects it: the title comes
// from setTitle, the icon is Critical, there is one button, and the text gains a full stop.
TEST_F(ApplicationTest, WithoutAHookTheErrorIsAMessageBoxWithTheTitleAndAnErrorIcon) {
    TApplication::setTitle(QStringLiteral("Ordevo"));
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    ModalScript script;
    script.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        icon = box->icon();
        // buttons() lists the box's buttons, so its size is the button count.
        buttons = int(box->buttons().size());
        script.messages << box->text();
        // Closing the box lets the modal call in the dispatch return, so the event loop can reach
        // its quit.
        ModalScript::closeModal(w);
    });

    raiseInEventLoop([] { throw Exception(QStringLiteral("Cannot connect")); });
    raiseInEventLoop([] { throw EAbort(); }); // no box: an unexpected one would be counted

    EXPECT_EQ(script.messages, QStringList{QStringLiteral("Cannot connect.")});
    EXPECT_EQ(caption, QStringLiteral("Ordevo"));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(script.unexpected, 0);
}

// When the handler itself throws, both errors are shown as boxes, the handler's first and then the
// original, and nothing escapes handleException.
TEST_F(ApplicationTest, AHandlerThatFailsDoesNotLoseTheError) {
    TApplication::setExceptionHandler(
        [](const Exception&) { throw Exception(QStringLiteral("handler broke")); });
    ModalScript script;
    // Two message-box steps, one for each error.
    script.thenMessageBox().thenMessageBox();
    EXPECT_NO_THROW(TApplication::handleException(Exception(QStringLiteral("original"))));
    EXPECT_EQ(script.messages, (QStringList{QStringLiteral("handler broke."), QStringLiteral("original.")}));
}

// guarded returns true only when the action finishes without throwing. Abort() also makes it
// return false, but the received list shows it reaches no handler.
TEST_F(ApplicationTest, GuardedReportsWhetherTheActionRanThrough) {
    QStringList received;
    TApplication::setExceptionHandler([&](const Exception& e) { received << e.message(); });
    EXPECT_TRUE(TApplication::guarded([] {}));
    EXPECT_FALSE(TApplication::guarded([] { throw Exception(QStringLiteral("x")); }));
    EXPECT_FALSE(TApplication::guarded([] { Abort(); }));
    EXPECT_FALSE(TApplication::guarded([] { throw std::runtime_error("plain std"); }));
    EXPECT_FALSE(TApplication::guarded([] { throw 42; }));
    EXPECT_EQ(received, (QStringList{QStringLiteral("x"), QStringLiteral("plain std"),
                                     QStringLiteral("Unknown exception")}));
}

// guardedSlot adapts lambdas that take fewer arguments than the signal: the first takes the
// QString and the second takes none.
TEST_F(ApplicationTest, AGuardedSlotTakesTheArgumentsItWantsAndKeepsErrorsFromTheEmitter) {
    QStringList received;
    TApplication::setExceptionHandler([&](const Exception& e) { received << e.message(); });
    QObject sender;
    int plainCalls = 0;
    // Emitted directly, outside any event handler: only the slot's guard stands between the error and
    // the code that emitted.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     TApplication::guardedSlot([](const QString& name) { throw Exception(name); }));
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     TApplication::guardedSlot([&] { ++plainCalls; }));
    // Both slots live in the sender's thread, so the signal calls them during setObjectName.
    // Without the guard, the first slot's exception would leave setObjectName.
    EXPECT_NO_THROW(sender.setObjectName(QStringLiteral("named")));
    EXPECT_EQ(received, QStringList{QStringLiteral("named")});
    // A count of one shows the second slot still ran after the first slot's error.
    EXPECT_EQ(plainCalls, 1);
}

} // namespace
