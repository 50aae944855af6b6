/*
 * Gives the program's dialogs their cancel result, sizing, Enter handling and the FormActivate
 * hook. showEvent and event share FShowPending, so the WindowActivate that follows a show does not
 * run FormActivate a second time; later activations run it unless the program is only coming back
 * from another program.
 */
#include "Dialog.h"

#include "Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <utility>

// Every path that ends in reject (Esc, closing the window, the cancel button) gives mrCancel
// rather than QDialog's own rejected code.
void TDialog::reject() {
    done(mrCancel);
}

void TDialog::setDialogSize(int width, int height, bool fixed) {
    resize(width, height);
    if (fixed)
        setFixedSize(width, height);
}

void TDialog::keyPressEvent(QKeyEvent* event) {
    // Return counts only with no modifier; keypad Enter may carry the keypad flag and nothing
    // else, so Shift+Return, for instance, goes on to QDialog.
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && (event->modifiers() & ~Qt::KeypadModifier) == 0);
    // A button that does not take Enter itself (no auto-default, a tool button) still does on this
    // platform when it has the focus; check boxes and the like do not.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // The focused button must sit on this dialog and be enabled; otherwise QDialog handles the key
    // and presses the default button.
    if (enter && button && button->window() == this && button->isEnabled() &&
        (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
        button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set before FormActivate runs, so that the activation this show brings is recognised as its
    // own.
    FShowPending = true;
    TApplication::guarded([this] { FormActivate(); });
}

bool TDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Reads and clears in one step: only the first activation after a show is skipped.
        const bool shown = std::exchange(FShowPending, false);
        if (!shown && !TApplication::comesBackTo(this))
            TApplication::guarded([this] { FormActivate(); });
    } else if (event->type() == QEvent::WindowDeactivate) {
        // A deactivation before that activation arrived clears the flag, so the next activation
        // runs FormActivate.
        FShowPending = false;
    }
    return QDialog::event(event);
}
