#include "ModalScript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

ModalScript::ModalScript() {
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, &ModalScript::poll);
    FTimer.start();
}

ModalScript::~ModalScript() {
    FTimer.stop();
}

ModalScript& ModalScript::then(Step step) {
    FSteps.append(std::move(step));
    return *this;
}

ModalScript& ModalScript::thenDialog(const char* className, Step step) {
    const QString name = QString::fromLatin1(className);
    return then([name, step](QWidget* w) {
        if (!w->inherits(name.toLatin1().constData())) {
            ADD_FAILURE() << "expected a " << name.toStdString() << ", got a "
                          << w->metaObject()->className();
            closeModal(w);
            return;
        }
        step(w);
    });
}

ModalScript& ModalScript::thenMessageBox() {
    return then([this](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got a " << w->metaObject()->className();
        } else {
            messages << box->text();
        }
        closeModal(w);
    });
}

void ModalScript::closeModal(QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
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

void ModalScript::poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible())
        return;
    for (const QPointer<QWidget>& handled : FHandled)
        if (handled == w) {
            // A safety net only: a window left open by its step would otherwise hang the test.
            if (++FIdlePolls > kPatience) {
                ADD_FAILURE() << "a " << w->metaObject()->className() << " stayed open after its step";
                FIdlePolls = 0;
                closeModal(w);
            }
            return;
        }
    FIdlePolls = 0;
    FHandled.append(QPointer<QWidget>(w));
    seen << QString::fromLatin1(w->metaObject()->className());
    if (FSteps.isEmpty()) {
        ++unexpected;
        if (auto* box = qobject_cast<QMessageBox*>(w))
            messages << box->text();
        QTimer::singleShot(0, w, [w] { closeModal(w); });
        return;
    }
    // Run from the event loop, not inside this timer's slot: a timer whose slot is running does not fire
    // again in the modal loops that the step opens.
    QTimer::singleShot(0, w, [w, step = FSteps.takeFirst()] { step(w); });
}
