/*
 * Builds the settings menu's password prompt in code: a masked line edit, an OK button and a
 * Cancel button. It is run modally through execute, which hands back the typed text and whether OK
 * closed the prompt.
 */
#include "getDatabase.h"

#include "Application.h"
#include "DialogLook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TgetDatabaseF::TgetDatabaseF(QWidget* parent) : TDialog(parent) {
    setWindowTitle(QStringLiteral("Enter Password"));
    Panel1 = applyDialogLook(this);
    setDialogSize(693, 159);

    Label1 = new QLabel(QStringLiteral("Password"), Panel1);
    Label1->setGeometry(24, 16, 67, 19);

    passwordE = new QLineEdit(Panel1);
    passwordE->setObjectName(QStringLiteral("passwordE"));
    passwordE->setEchoMode(QLineEdit::Password);
    // Every character shows as "*", whatever the style would use.
    passwordE->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    passwordE->move(112, 13);
    passwordE->resize(561, passwordE->sizeHint().height());
    Label1->setBuddy(passwordE);

    okBtn = makeOkButton(Panel1);
    okBtn->move(349, 72);
    // OK goes through okBtnClick, which calls postEdits and then ends the dialog with mrOk. The
    // guarded slot reports an error instead of letting it leave the slot.
    connect(okBtn, &QPushButton::clicked, this, TApplication::guardedSlot([this] { okBtnClick(); }));

    cancelBtn = makeCancelButton(Panel1);
    cancelBtn->move(523, 72);

    // Tab runs from the password to OK and then to Cancel, and typing starts in the password
    // field.
    setTabOrder(passwordE, okBtn);
    setTabOrder(okBtn, cancelBtn);
    passwordE->setFocus();
}

void TgetDatabaseF::postEdits() {
    // A line edit's text is its value; nothing waits to be committed.
}

void TgetDatabaseF::okBtnClick() {
    postEdits();
    done(mrOk);
}

bool TgetDatabaseF::execute(QString& pwd) {
    TgetDatabaseF form;
    const bool ok = form.exec() == mrOk;
    // The form is still alive on the stack, so the text is read whichever button closed it.
    pwd = form.passwordE->text();
    return ok;
}
