#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Answers modal dialogs as a user would: each step waits until the top modal window is of the named class
// (QObject::inherits) and then acts on it; the next step starts after that. A step that finds no such
// window within the patience is recorded in failures() and every open modal window is closed, so that the
// test comes back from exec() instead of hanging.
class DialogDriver {
public:
    using Action = std::function<void(QWidget*)>;

    DialogDriver() = default;
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    ~DialogDriver() {
        FState->stopped = true;
        if (FState->timer)
            FState->timer->deleteLater();
    }

    // Adds a step; steps run in the order added. Starts polling at the first call.
    DialogDriver& when(const char* className, Action action) {
        FState->steps.push_back({QString::fromLatin1(className), std::move(action)});
        if (!FState->timer) {
            auto state = FState;
            FState->timer = new QTimer(qApp);
            FState->timer->setInterval(10);
            QObject::connect(FState->timer, &QTimer::timeout, FState->timer, [state] { poll(*state); });
            FState->timer->start();
        }
        return *this;
    }

    // Steps not yet reached (names of their classes).
    QStringList pending() const {
        QStringList names;
        for (size_t i = FState->next; i < FState->steps.size(); ++i)
            names << FState->steps[i].className;
        return names;
    }
    const QStringList& failures() const { return FState->failures; }
    bool done() const { return FState->next >= FState->steps.size(); }

    // The modal window on top, or null.
    static QWidget* top() { return QApplication::activeModalWidget(); }

private:
    struct Step {
        QString className;
        Action action;
    };
    struct State {
        std::vector<Step> steps;
        size_t next = 0;
        int polls = 0;
        bool stopped = false;
        QPointer<QTimer> timer;
        QStringList failures;
    };

    // About 20 s at 10 ms a poll: only a safety net against a dialog that never opens.
    static constexpr int kPatience = 2000;

    static void poll(State& s) {
        if (s.stopped || s.next >= s.steps.size()) {
            if (s.timer)
                s.timer->stop();
            return;
        }
        QWidget* w = top();
        Step& step = s.steps[s.next];
        if (w && w->isVisible() && w->inherits(step.className.toLatin1().constData())) {
            ++s.next;
            s.polls = 0;
            // Acted on from the event loop, so that a modal window the action opens does not stop the
            // polling.
            QTimer::singleShot(0, w, [w, action = step.action] { action(w); });
            return;
        }
        if (++s.polls > kPatience) {
            s.failures << QStringLiteral("no %1 (top: %2)")
                              .arg(step.className, w ? QString::fromLatin1(w->metaObject()->className())
                                                     : QStringLiteral("none"));
            s.stopped = true;
            s.timer->stop();
            while (QWidget* open = top())
                open->close();
        }
    }

    std::shared_ptr<State> FState = std::make_shared<State>();
};
