#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

// Answers the modal windows that a test's code opens, as a user would, one step per window, in order. It
// polls the event loop (the modal loops keep it running) and runs each step from the event loop, so that
// the windows a step opens are answered by the steps after it. A step takes the next modal window that
// comes; a step given a class (thenDialog, by QObject::inherits) takes a new top modal window of that class,
// or one answered before that is on top again after another one closed.
// A test fails instead of hanging: a new window of another class than the step wants is reported and
// closed, one that comes when no step is left is counted in `unexpected` and closed, and a window left on
// top with no step for it is reported and closed after about 20 s.
// While several scripts live, the newest one answers.
class ModalScript : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;

    ModalScript& then(Step step);
    ModalScript& thenDialog(const char* className, Step step);
    // A message box: records its text, then presses its default button.
    ModalScript& thenMessageBox();

    // Class names of the modal windows seen (each window once), in order, and the texts of the message boxes.
    QStringList seen;
    QStringList messages;
    // What went wrong, in order; each is reported to the running test as a failure as well.
    QStringList failures;
    int unexpected = 0;
    int stepsLeft() const { return int(FSteps.size()); }
    // The classes of the steps not taken yet ("any" for a step that takes any window).
    QStringList pending() const;

    // Closes a modal window: a message box by its default or escape button, a dialog by reject.
    static void closeModal(QWidget* w);
    // A step for a dialog that should not come: counts it in `count` and rejects it.
    static Step countAndReject(int& count);

private:
    struct Pending {
        QString className; // empty: any window
        Step step;
    };
    struct Answered {
        QPointer<QWidget> window;
        bool back = false; // left the top since its last step
    };

    void poll();
    void runNext(QWidget* w);
    void fail(const QString& what);

    static QList<ModalScript*>& live();

    // About 20 s of 5 ms polls.
    static constexpr int kPatience = 4000;
    int FIdlePolls = 0;
    QList<Pending> FSteps;
    std::vector<Answered> FAnswered;
    QTimer FTimer;
};
