#pragma once

#include "Dialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The password prompt of the settings menu.
class TgetDatabaseF final : public TDialog {
    Q_OBJECT
public:
    explicit TgetDatabaseF(QWidget* parent = nullptr);

    // Shows the prompt; true when it was closed with OK. pwd receives the text entered in either case.
    static bool execute(QString& pwd);

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* passwordE = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

private:
    void okBtnClick();
    void postEdits();
};
