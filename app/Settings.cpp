/*
 * Shows the settings menu: six buttons, each bound to an action with keys. Configuration server,
 * database, inventories and functional settings each check the password first, open their own
 * dialog, and then close the menu with mrOk. Cancel closes it with mrCancel, and Close Monitor
 * closes it with mrAbort, which execute reports through bexit. When password entry is cancelled or
 * the password does not match, Abort ends the handler before any dialog opens.
 */
#include "Settings.h"

#include "Application.h"
#include "DialogLook.h"
#include "EditConfigDatabase.h"
#include "Exceptions.h"
#include "FindInvents.h"
#include "FunctionalSettings.h"
#include "Keys.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "getDatabase.h"
#include "selectDBAlias.h"

#include <QAction>

namespace {
// Returns the primary key, plus a second sequence parsed from text when one is given, for example
// F2 and "Ctrl+2".
QList<QKeySequence> keys(Qt::Key primary, const char* secondary = nullptr) {
    QList<QKeySequence> result{QKeySequence(primary)};
    if (secondary)
        result.append(QKeySequence(QString::fromLatin1(secondary)));
    return result;
}
} // namespace

TSettingsF::TSettingsF(QWidget* parent) : TDialog(parent) {
    setWindowTitle(QStringLiteral("Settings"));
    Panel1 = applyDialogLook(this);
    setDialogSize(417, 417);
    buildActions();
    buildButtons();
    cancelBtn->setFocus();
}

void TSettingsF::buildActions() {
    // List order decides which action a shared key runs: Esc is Cancel's, never Close Monitor's.
    ActionList1 = new TKeyActionList(this);
    ActionCofigServer =
        ActionList1->addAction(QStringLiteral("Configuration Server (F2)"), keys(Qt::Key_F2, "Ctrl+2"));
    ActionDatabase = ActionList1->addAction(QStringLiteral("Database (F3)"), keys(Qt::Key_F3, "Ctrl+3"));
    ActionInventories =
        ActionList1->addAction(QStringLiteral("Inventories (F4)"), keys(Qt::Key_F4, "Ctrl+4"));
    ActionCancel = ActionList1->addAction(QStringLiteral("Cancel (Esc)"), keys(Qt::Key_Escape));
    ActionFunctional =
        ActionList1->addAction(QStringLiteral("Functional Settings (F5)"), keys(Qt::Key_F5, "Ctrl+5"));
    // Also bound to Esc, but the Cancel action listed earlier takes that key, so Close Monitor is
    // reached only through its button.
    ActionExit = ActionList1->addAction(QStringLiteral("Close Monitor"), keys(Qt::Key_Escape));

    // Each handler is bound through a pointer to member, so all six connections share one form.
    const auto bind = [this](QAction* action, void (TSettingsF::*handler)()) {
        connect(action, &QAction::triggered, this,
                TApplication::guardedSlot([this, handler] { (this->*handler)(); }));
    };
    bind(ActionCofigServer, &TSettingsF::ActionCofigServerExecute);
    bind(ActionDatabase, &TSettingsF::ActionDatabaseExecute);
    bind(ActionInventories, &TSettingsF::ActionInventoriesExecute);
    bind(ActionCancel, &TSettingsF::ActionCancelExecute);
    bind(ActionFunctional, &TSettingsF::ActionFunctionalExecute);
    bind(ActionExit, &TSettingsF::ActionExitExecute);
}

void TSettingsF::buildButtons() {
    const auto button = [this](const char* name, QAction* action, int left, int top, int width, int height) {
        auto* b = new TActionButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setAction(action);
        b->setGeometry(left, top, width, height);
        // Word wrap is on only for the 65-pixel buttons; the 49-pixel Cancel button keeps one
        // line.
        b->setWordWrap(height == 65);
        return b;
    };
    cancelBtn = button("cancelBtn", ActionCancel, 219, 352, 150, 49);
    cxButton1 = button("cxButton1", ActionCofigServer, 51, 32, 150, 65);
    cxButton2 = button("cxButton2", ActionDatabase, 219, 32, 150, 65);
    cxButton3 = button("cxButton3", ActionInventories, 51, 144, 150, 65);
    cxButton4 = button("cxButton4", ActionFunctional, 219, 144, 150, 65);
    // The width of 318 spans both button columns, from x 51 to 369.
    cxButton5 = button("cxButton5", ActionExit, 51, 248, 318, 65);
    setTabOrder(cancelBtn, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    setTabOrder(cxButton2, cxButton3);
    setTabOrder(cxButton3, cxButton4);
    setTabOrder(cxButton4, cxButton5);
}

void TSettingsF::checkPassword() {
    QString entered;
    // Fills entered with the typed password; a false result, meaning cancelled, stops the handler.
    if (!TgetDatabaseF::execute(entered))
        Abort();
    // A match with the stored password passes. An empty entry also passes when no password is
    // stored.
    if (entered == cfg::settingsPassword.value())
        return;
    // The installation's service code opens the menu whatever the password is.
    const QString code = cfg::serviceCode.value();
    if (!code.isEmpty() && entered == code)
        return;
    // Reached when the entry matches neither the password nor the service code.
    Abort();
}

void TSettingsF::ActionCofigServerExecute() {
    checkPassword();
    TEditConfigDatabaseF::execute();
    // The menu closes with mrOk whatever the sub-dialog returned.
    done(mrOk);
}

void TSettingsF::ActionDatabaseExecute() {
    checkPassword();
    TselectDBAliasF::execute();
    done(mrOk);
}

void TSettingsF::ActionInventoriesExecute() {
    checkPassword();
    TFindInventsF::execute();
    done(mrOk);
}

void TSettingsF::ActionCancelExecute() {
    done(mrCancel);
}

void TSettingsF::ActionFunctionalExecute() {
    checkPassword();
    TFunctionalSettingsF::execute();
    done(mrOk);
}

void TSettingsF::ActionExitExecute() {
    // mrAbort is the result that execute turns into bexit being true.
    done(mrAbort);
}

void TSettingsF::execute(bool& bexit) {
    // Set before the dialog opens, so bexit is false when exec ends by exception or with any
    // result other than mrAbort.
    bexit = false;
    TSettingsF form;
    bexit = form.exec() == mrAbort;
}
