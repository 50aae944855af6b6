// labels: gui
// The key preview of a window and its action list, with keys sent as a user's would be.
#include "Keys.h"
#include "ModalScript.h"
#include "PrintQString.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A window with an edit (which takes the keys it types) and a plain focusable widget (which passes every
// key on to the window); its preview records the characters it sees and the edit's text at that moment.
struct PreviewWindow {
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QWidget* plain = new QWidget(&window);
    QString seen;
    QStringList editTextSeen;

    PreviewWindow() {
        auto* box = new QVBoxLayout(&window);
        box->addWidget(edit);
        box->addWidget(plain);
        plain->setFocusPolicy(Qt::StrongFocus);
        TKeyPreview::addKeyPress(&window, [this](QChar ch) {
            seen += ch;
            editTextSeen << edit->text();
        });
        window.show();
    }
};

TEST(KeyPreviewTest, AKeyIsPreviewedOnceWhereItWasSentAndBeforeTheWidget) {
    PreviewWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    struct Case {
        const char* what;
        std::function<void()> send;
        const char* seen;
    };
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"), true);
    const std::vector<Case> cases = {
        {"to the focused edit, which takes it", [&] { QTest::keyClick(w.edit, Qt::Key_1); }, "1"},
        {"to a widget that passes it up to the window", [&] { QTest::keyClick(w.plain, Qt::Key_2); }, "2"},
        {"to the window itself", [&] { QTest::keyClick(&w.window, Qt::Key_3); }, "3"},
        {"a key held down: each repeat, no release between",
         [&] {
             for (int i = 0; i < 3; ++i)
                 QApplication::sendEvent(&w.window, &repeated);
         },
         "999"},
        {"held with Ctrl: no character", [&] { QTest::keyClick(w.edit, Qt::Key_4, Qt::ControlModifier); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.seen.clear();
        c.send();
        EXPECT_EQ(w.seen, QString::fromLatin1(c.seen));
    }
    // The preview saw the edit's text before the edit took the key.
    EXPECT_EQ(w.editTextSeen.value(0), QString());
    EXPECT_EQ(w.edit->text(), QStringLiteral("1"));
}

// Sends every key it gets on to the edit, as an item view hands the key that opened an editor to the editor.
class Forwarder final : public QWidget {
public:
    QWidget* to = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override { QCoreApplication::sendEvent(to, event); }
};

TEST(KeyPreviewTest, AKeySentOnToAnotherWidgetIsNotPreviewedAgain) {
    PreviewWindow w;
    auto* forwarder = new Forwarder;
    forwarder->to = w.edit;
    w.window.layout()->addWidget(forwarder);
    // A handler that hands the key on itself, from inside the preview, and takes it.
    QObject owner;
    TKeyPreview::add(&w.window, &owner, [&w](QKeyEvent* event) {
        if (event->key() != Qt::Key_8)
            return false;
        QCoreApplication::sendEvent(w.edit, event);
        return true;
    });
    struct Case {
        const char* what;
        QWidget* to;
        Qt::Key key;
        const char* seen;
    };
    const Case cases[] = {
        {"by the widget after the preview", forwarder, Qt::Key_1, "1"},
        {"by a handler during the preview", w.plain, Qt::Key_8, "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.seen.clear();
        w.edit->clear();
        QTest::keyClick(c.to, c.key);
        EXPECT_EQ(w.seen, QString::fromLatin1(c.seen));
        EXPECT_EQ(w.edit->text(), QString::fromLatin1(c.seen)); // the edit still got the key
    }
    // The next key is previewed again.
    w.seen.clear();
    QTest::keyClick(forwarder, Qt::Key_2);
    EXPECT_EQ(w.seen, QStringLiteral("2"));
}

TEST(KeyPreviewTest, AnActionListTakesItsKeysFirstInListOrderUntilItIsGone) {
    PreviewWindow w;
    auto actions = std::make_unique<TKeyActionList>(&w.window);
    QAction* first = actions->addAction(QStringLiteral("First"), {QKeySequence(Qt::Key_F2)});
    QAction* second =
        actions->addAction(QStringLiteral("Second"), {QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_X)});
    QStringList runs;
    QObject::connect(first, &QAction::triggered, [&] { runs << QStringLiteral("first"); });
    QObject::connect(second, &QAction::triggered, [&] { runs << QStringLiteral("second"); });

    QTest::keyClick(w.edit, Qt::Key_F2);
    QTest::keyClick(w.edit, Qt::Key_X);
    first->setEnabled(false);
    QTest::keyClick(w.plain, Qt::Key_F2);
    EXPECT_EQ(runs, (QStringList{"first", "second", "second"}));
    EXPECT_EQ(w.edit->text(), QString()); // the list took the X

    actions.reset();
    QTest::keyClick(w.edit, Qt::Key_X);
    EXPECT_EQ(w.edit->text(), QStringLiteral("x"));
    EXPECT_EQ(w.seen, QStringLiteral("xx")); // registered before the list, the window's preview saw both
}

TEST(KeyPreviewTest, AModalDialogOpenedFromAKeyHasItsOwnKeys) {
    PreviewWindow w;
    QString dialogSeen;
    TKeyActionList actions(&w.window);
    QAction* open = actions.addAction(QStringLiteral("Open"), {QKeySequence(Qt::Key_F9)});
    QObject::connect(open, &QAction::triggered, [&] {
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        TKeyPreview::addKeyPress(&dialog, [&](QChar ch) { dialogSeen += ch; });
        dialog.exec();
        EXPECT_EQ(edit->text(), QStringLiteral("5"));
    });
    ModalScript script;
    script.then([](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>();
        QTest::keyClick(edit, Qt::Key_5);
        QTest::keyClick(dialog, Qt::Key_7);
        ModalScript::closeModal(dialog);
    });
    QTest::keyClick(w.plain, Qt::Key_F9);
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(dialogSeen, QStringLiteral("57"));
    EXPECT_EQ(w.seen, QString()); // the window under the dialog saw none of its keys
    QTest::keyClick(w.plain, Qt::Key_6);
    EXPECT_EQ(w.seen, QStringLiteral("6"));
}

} // namespace
