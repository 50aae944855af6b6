/*
 * Answers modal windows from a 5 ms timer. Each poll looks at the active modal widget and records
 * it once in FAnswered. It then runs the next queued step, reports a class mismatch, or closes a
 * window that came with no step left. Steps run through a zero-delay single shot on the window, so
 * they execute from the event loop. Only the newest live script polls. A window answered before
 * gets a step again only after it left the top, came back, and the step names a class it inherits.
 */
#include "ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString classOf(const QWidget* w) {
    return QString::fromLatin1(w->metaObject()->className());
}

} // namespace

// A function-local static, so the list exists before any script. Constructors append and
// destructors remove, so the last entry is the newest living script.
QList<ModalScript*>& ModalScript::live() {
    static QList<ModalScript*> scripts;
    return scripts;
}

ModalScript::ModalScript() {
    live().append(this);
    // With kPatience at 4000 polls, 5 ms gives the roughly 20 s limit.
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, &ModalScript::poll);
    FTimer.start();
}

ModalScript::~ModalScript() {
    FTimer.stop();
    live().removeOne(this);
}

ModalScript& ModalScript::then(Step step) {
    FSteps.append({QString(), std::move(step)});
    return *this;
}

ModalScript& ModalScript::thenDialog(const char* className, Step step) {
    FSteps.append({QString::fromLatin1(className), std::move(step)});
    return *this;
}

ModalScript& ModalScript::thenMessageBox() {
    return then([this](QWidget* w) {
        // A window of another class is reported but still closed, so the script moves on either
        // way.
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            fail(QStringLiteral("expected a message box, got a %1").arg(classOf(w)));
        else
            messages << box->text();
        closeModal(w);
    });
}

QStringList ModalScript::pending() const {
    QStringList names;
    for (const Pending& p : FSteps)
        names << (p.className.isEmpty() ? QStringLiteral("any") : p.className);
    return names;
}

ModalScript::Step ModalScript::countAndReject(int& count) {
    // count is captured by reference, so the int must outlive every run of the step.
    return [&count](QWidget* w) {
        ++count;
        static_cast<QDialog*>(w)->reject();
    };
}

void ModalScript::closeModal(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        // The default button is tried first, then the escape button. A box with neither falls
        // through to reject, because QMessageBox is a QDialog.
        QAbstractButton* button = box->defaultButton();
        if (!button)
            button = box->escapeButton();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

void ModalScript::fail(const QString& what) {
    failures << what;
    ADD_FAILURE() << what.toStdString();
}

void ModalScript::runNext(QWidget* w) {
    // takeFirst removes the step at once, so the next poll already sees the following step.
    FIdlePolls = 0;
    // Run from the event loop, not inside this timer's slot: a timer whose slot is running does not fire
    // again in the modal loops that the step opens.
    QTimer::singleShot(0, w, [w, step = FSteps.takeFirst().step] { step(w); });
}

void ModalScript::poll() {
    // Older scripts keep their timers running but do nothing here.
    if (live().last() != this)
        return;
    QWidget* w = QApplication::activeModalWidget();
    // Drops the entries whose windows were destroyed, because their QPointer became null.
    std::erase_if(FAnswered, [](const Answered& a) { return a.window.isNull(); });
    // A window that is not on top now can take a step when it returns.
    for (Answered& a : FAnswered)
        if (a.window != w)
            a.back = true;
    if (!w || !w->isVisible())
        return;
    const QString wanted = FSteps.isEmpty() ? QString() : FSteps.first().className;
    // An "any" step never fits, so it only takes a window seen for the first time.
    const bool fits = !wanted.isEmpty() && w->inherits(wanted.toLatin1().constData());

    auto answered =
        std::find_if(FAnswered.begin(), FAnswered.end(), [w](const Answered& a) { return a.window == w; });
    // For example, a dialog answered by a step opens a box, so the dialog is marked back. When the
    // box closes, the dialog is on top again and takes the next step if that step names its class.
    if (answered != FAnswered.end()) {
        if (answered->back && fits) {
            answered->back = false;
            runNext(w);
        } else if (++FIdlePolls > kPatience) {
            // A safety net only: a window left open by its step would otherwise hang the test.
            fail(QStringLiteral("a %1 stayed open with no step for it").arg(classOf(w)));
            // Restarts the count so the next window gets the full patience.
            FIdlePolls = 0;
            closeModal(w);
        }
        return;
    }

    // Recorded before any step runs, so this window is never treated as new again.
    FAnswered.push_back({QPointer<QWidget>(w), false});
    seen << classOf(w);
    if (FSteps.isEmpty()) {
        FIdlePolls = 0;
        ++unexpected;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            messages << box->text();
        QTimer::singleShot(0, w, [w] { closeModal(w); });
    } else if (!wanted.isEmpty() && !fits) {
        // The wanted step stays queued for a later window.
        FIdlePolls = 0;
        fail(QStringLiteral("expected a %1, got a %2").arg(wanted, classOf(w)));
        QTimer::singleShot(0, w, [w] { closeModal(w); });
    } else {
        runNext(w);
    }
}
