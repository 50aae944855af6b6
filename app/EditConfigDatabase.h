#pragma once

#include "Dialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the host name or address of the configuration server is entered (setting
// "config"). getConfigServer is what the configuration store asks whenever it connects.
class TEditConfigDatabaseF final : public TDialog {
    Q_OBJECT
public:
    explicit TEditConfigDatabaseF(QWidget* parent = nullptr);
    ~TEditConfigDatabaseF() override;

    // The stored server after its connection test; before start a missing or failing server opens the
    // dialog (cancelled: the silent abort); once started it counts as empty.
    static QString getConfigServer();
    // Shows the dialog modally; true when closed with OK.
    static bool execute();

    QWidget* Panel1;
    QLabel* Label1;
    QLineEdit* hostE;
    QPushButton* okBtn;
    QPushButton* cancelBtn;

private:
    void okBtnClick();
    void validate();
    void loadData();
    void saveData();
};
