#include "Application.h"

#include "Keys.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QWindow>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {
int g_signalFd = -1;

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

QString& titleStorage() {
    static QString title = QStringLiteral("Ordevo");
    return title;
}

// The program's activations as its windows see them.
struct Activation {
    // The window of the program that became active last; it stays while another program is active.
    QPointer<QWidget> last;
    // No window of the program has been active since last lost the keyboard (also when it is gone).
    bool inactive = true;
};

Activation& activationStorage() {
    static Activation activation;
    return activation;
}

TApplication::ExceptionHandler& handlerStorage() {
    static TApplication::ExceptionHandler handler;
    return handler;
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The classic look, without visual styles.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        setStyle(style);
}

void TApplication::blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void TApplication::quitOnTerminationSignals() {
    if (g_signalFd >= 0)
        return;
    const sigset_t set = terminationSignals();
    g_signalFd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (g_signalFd < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFd, QSocketNotifier::Read, instance());
    QObject::connect(notifier, &QSocketNotifier::activated, instance(), [] {
        signalfd_siginfo info;
        while (::read(g_signalFd, &info, sizeof info) > 0) {
        }
        exit(0);
    });
}

TApplication::~TApplication() {
    handlerStorage() = nullptr;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Without a window manager nobody gives the keyboard to a new window, nor back when a modal one closes;
    // with one, a dialog must belong to its opener for the keyboard to go back there.
    QPointer<QWidget> closedModal;
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && receiver->isWidgetType()) {
        auto* w = static_cast<QWidget*>(receiver);
        const bool topLevel = w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
        if (w->isWindow() && topLevel && event->type() == QEvent::Show) {
            QMetaObject::invokeMethod(this, &TApplication::giveKeyboardToTopWindow, Qt::QueuedConnection);
            if (w->windowType() == Qt::Dialog)
                belongToOpener(w);
        } else if (w->isWindow() && topLevel && w->isModal()) {
            closedModal = w;
        }
    }
    // After the window's own handlers, before the code after its modal run goes on.
    const auto giveBack = qScopeGuard([&closedModal] {
        if (closedModal)
            giveKeyboardBack(closedModal);
    });
    // Recorded once the window's own handlers have seen its activation, so that they see the state before.
    // Qt activates the new window before it deactivates the old one: a deactivation that leaves no active
    // window is the program losing the keyboard (to another program, or with its active window closed).
    QPointer<QWidget> activated;
    if (event->type() == QEvent::WindowActivate && receiver->isWidgetType() &&
        static_cast<QWidget*>(receiver)->isWindow())
        activated = static_cast<QWidget*>(receiver);
    else if (event->type() == QEvent::WindowDeactivate && receiver->isWidgetType() && !activeWindow())
        activationStorage().inactive = true;
    const auto recordActivation = qScopeGuard([&activated] {
        if (activated)
            activationStorage() = {activated, false};
    });
    try {
        // The key preview of the receiver's window, once, where the key was sent.
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType())
            return TKeyPreview::dispatch(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(event),
                                         [&] { return QApplication::notify(receiver, event); });
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleCurrentException();
    }
    return false;
}

void TApplication::giveKeyboardToTopWindow() {
    if (activeWindow())
        return;
    QWidget* next = activeModalWidget();
    if (!next)
        next = mainWindow();
    if (next)
        next->activateWindow();
}

QWidget* TApplication::mainWindow() {
    for (QWidget* w : topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    return nullptr;
}

void TApplication::belongToOpener(QWidget* dialog) {
    // Without one, the window manager takes the dialog for the whole program's, and may give the keyboard to
    // another program when it closes.
    QWindow* handle = dialog->windowHandle();
    if (!handle || handle->transientParent())
        return;
    QWidget* opener = activeWindow();
    if (!opener || opener == dialog)
        opener = activeModalWidget();
    if (!opener || opener == dialog)
        opener = mainWindow();
    if (opener && opener != dialog && opener->windowHandle())
        handle->setTransientParent(opener->windowHandle());
}

void TApplication::giveKeyboardBack(QWidget* closed) {
    if (activeWindow() && activeWindow() != closed)
        return;
    QWidget* next = activeModalWidget();
    if (!next || next == closed) {
        next = nullptr;
        if (const QWindow* opener =
                closed->windowHandle() ? closed->windowHandle()->transientParent() : nullptr)
            for (QWidget* w : topLevelWidgets())
                if (w->windowHandle() == opener && w->isVisible()) {
                    next = w;
                    break;
                }
    }
    if (!next)
        next = mainWindow();
    if (!next || next == closed)
        return;
    // Ours at once, so that a key that waits meanwhile reaches it; the system's as soon as it follows.
    setActiveWindow(next);
    next->activateWindow();
}

bool TApplication::comesBackTo(const QWidget* window) {
    const Activation& a = activationStorage();
    return a.inactive && a.last == window;
}

QString TApplication::title() {
    return titleStorage();
}

void TApplication::setTitle(const QString& title) {
    titleStorage() = title;
}

void TApplication::setExceptionHandler(ExceptionHandler handler) {
    handlerStorage() = std::move(handler);
}

bool TApplication::hasExceptionHandler() {
    return bool(handlerStorage());
}

QString TApplication::messageOf(const std::exception& e) {
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

QString TApplication::messageBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void TApplication::handleException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        // Copy: the handler may unhook itself while it runs.
        ExceptionHandler handler = handlerStorage();
        if (handler) {
            if (auto* ex = dynamic_cast<const Exception*>(&e))
                handler(*ex);
            else
                handler(Exception(messageOf(e)));
            return;
        }
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& inner) {
        // A failing handler must not lose the error: show both as the platform would.
        showException(inner);
    } catch (...) {
    }
    showException(e);
}

bool TApplication::guarded(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (...) {
        handleCurrentException();
    }
    return false;
}

void TApplication::handleCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        handleException(e);
    } catch (...) {
        handleException(Exception(QStringLiteral("Unknown exception")));
    }
}

void TApplication::showException(const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        QMessageBox box(QMessageBox::Critical, title(), messageBoxText(messageOf(e)), QMessageBox::Ok);
        box.exec();
    } catch (...) {
        // Nothing is left to show it with.
    }
}
