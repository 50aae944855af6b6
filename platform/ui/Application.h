#pragma once

#include "Exceptions.h"

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

// The application object. Every exception that leaves an event handler is caught in notify and never
// crosses the event loop: the silent abort passes without a word; any other goes to the hooked handler
// when one is set (the main window's error bar), else to a message box. It also hands each key press to
// the key preview of its window (TKeyPreview) before the widget it was sent to.
class TApplication final : public QApplication {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const Exception&)>;

    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // SIGTERM, SIGINT and SIGHUP end every event loop, so the program closes as if its window were closed.
    // The signals are blocked first thing, before any thread starts (the database client has handlers
    // and threads of its own), and read from a signal descriptor once the application object exists.
    static void blockTerminationSignals();
    static void quitOnTerminationSignals();

    // The application title ("Ordevo"): caption of the message boxes and of the main window.
    static QString title();
    static void setTitle(const QString& title);

    // While a window's activation is delivered: true when the program had no active window in between and
    // this same window was the program's active one before, so the program comes back to it from another
    // program. False when the window active before was another one, also one destroyed since.
    static bool comesBackTo(const QWidget* window);

    // The handler that receives every exception but the silent abort; an empty function unhooks it.
    static void setExceptionHandler(ExceptionHandler handler);
    static bool hasExceptionHandler();

    // The dispatch of notify, for code that catches on its own (paint events, the main block).
    // Never raises.
    static void handleException(const std::exception& e);
    // handleException for the exception being handled, one not derived from std::exception as
    // "Unknown exception"; for a catch (...) block. Never raises.
    static void handleCurrentException();
    // Catches whatever the function raises and hands it to handleException; true when nothing was raised.
    static bool guarded(const std::function<void()>& action);
    // A slot for connect that runs work under guarded, passing on the signal's arguments that work takes.
    template <class F> static auto guardedSlot(F work);

    // The standard message box: the title as caption, an error icon, one OK button.
    static void showException(const std::exception& e);
    // The message as the message box shows it: a full stop is appended when the last character's code
    // lies above that of ".".
    static QString messageBoxText(const QString& message);
    // The text of any exception: the message of an Exception, what() of any other.
    static QString messageOf(const std::exception& e);

private:
    // After a window is shown, when no window of the program has the keyboard: gives it to the modal window
    // on top, else to the main window.
    void giveKeyboardToTopWindow();
    // A new dialog belongs to the window it is opened from: the active one, else the modal window on top,
    // else the main window.
    static void belongToOpener(QWidget* dialog);
    // A modal window closed while it had the keyboard (or none had it): the modal window now on top, else the
    // window it was opened from, else the main window takes the keyboard, at once.
    static void giveKeyboardBack(QWidget* closed);
    static QWidget* mainWindow();
};

template <class F> auto TApplication::guardedSlot(F work) {
    // The return type keeps the slot out of overload resolution for arguments work does not take, so that
    // connect finds how many of the signal's arguments to pass.
    return [work = std::move(work)](auto&&... args) -> decltype(void(std::declval<const F&>()(args...))) {
        guarded([&] { work(args...); });
    };
}
