#pragma once

#include "Dialog.h"

#include <QString>

class QAction;
class TActionButton;
class TKeyActionList;

// The settings menu: the four setting dialogs, each behind the settings password, Cancel, and the end of
// the program.
class TSettingsF final : public TDialog {
    Q_OBJECT
public:
    explicit TSettingsF(QWidget* parent = nullptr);

    // Shows the menu; bexit is true exactly when it was closed by "Close Monitor".
    static void execute(bool& bexit);

    TKeyActionList* ActionList1 = nullptr;
    QAction* ActionCofigServer = nullptr;
    QAction* ActionDatabase = nullptr;
    QAction* ActionInventories = nullptr;
    QAction* ActionCancel = nullptr;
    QAction* ActionFunctional = nullptr;
    QAction* ActionExit = nullptr;

    QWidget* Panel1 = nullptr;
    TActionButton* cancelBtn = nullptr;
    TActionButton* cxButton1 = nullptr;
    TActionButton* cxButton2 = nullptr;
    TActionButton* cxButton3 = nullptr;
    TActionButton* cxButton4 = nullptr;
    TActionButton* cxButton5 = nullptr;

private:
    void buildActions();
    void buildButtons();
    // Ends normally when the password entered is right; raises the silent abort otherwise.
    void checkPassword();

    void ActionCofigServerExecute();
    void ActionDatabaseExecute();
    void ActionInventoriesExecute();
    void ActionCancelExecute();
    void ActionFunctionalExecute();
    void ActionExitExecute();
};
