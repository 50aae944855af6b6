#pragma once

#include <QDialog>

class QEvent;
class QKeyEvent;
class QShowEvent;

// The modal results of the program's dialogs.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3 };

// The base of the program's dialogs. Closing the window, Esc and the cancel button end it with mrCancel;
// Enter clicks the focused push button or tool button of the dialog (also one that is no auto-default
// button), else presses the default button. FormActivate runs, under TApplication::guarded, when the
// dialog is shown and when it is activated from another window of the program, also from one destroyed
// since (a message box); not when the program as a whole comes back from another program to the dialog.
class TDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // The dialog's size; fixed, the user cannot change it.
    void setDialogSize(int width, int height, bool fixed = true);

public slots:
    void reject() override;

protected:
    virtual void FormActivate() {}
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Shown and not yet activated: that activation belongs to the show.
    bool FShowPending = false;
};
