#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Answers the modal windows that a test's code opens, one step per window, in order. It polls the event
// loop (the modal loops keep it running); each new modal window gets the next step. A modal window that
// comes when no step is left is recorded as unexpected and closed, so a test fails instead of hanging.
class ModalScript : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;

    ModalScript& then(Step step);
    // Steps that check the window's class (QMetaObject::inherits) and then run the action.
    ModalScript& thenDialog(const char* className, Step step);
    // A message box: records its text, then presses its default button.
    ModalScript& thenMessageBox();

    // Class names of the modal windows seen, in order, and the texts of the message boxes.
    QStringList seen;
    QStringList messages;
    int unexpected = 0;
    int stepsLeft() const { return int(FSteps.size()); }

    // Closes a modal window: a message box by its default or escape button, a dialog by reject.
    static void closeModal(QWidget* w);

private:
    void poll();

    // About 20 s of 5 ms polls.
    static constexpr int kPatience = 4000;
    int FIdlePolls = 0;
    QList<Step> FSteps;
    QList<QPointer<QWidget>> FHandled;
    QTimer FTimer;
};
