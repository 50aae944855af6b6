/*
 * Edits and supplies the host of the configuration server, which is stored in cfg::configServer.
 * getConfigServer tests any stored host with TcfgDMF::checkConnection. A failure is reported and
 * then treated as no host. With no host and the monitor already started, it returns an empty
 * string. Otherwise it opens the dialog, and a cancel ends in Abort. On OK, the text must pass
 * TcfgDMF::namesHost; it is then stored and TcfgDMF::invalidateRemote is called, in that order.
 */
#include "EditConfigDatabase.h"

#include "Application.h"
#include "DialogLook.h"
#include "Exceptions.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "monitorDM.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Filled in as real field text rather than a placeholder, so pressing OK without editing sends
// this text to validate.
const char* const kHostHint = "Server name or IP";
}

TEditConfigDatabaseF::TEditConfigDatabaseF(QWidget* parent) : TDialog(parent) {
    setObjectName(QStringLiteral("EditConfigDatabaseF"));
    setWindowTitle(QStringLiteral("Config Database"));
    Panel1 = applyDialogLook(this);
    setDialogSize(693, 159, false);

    Label1 = new QLabel(QStringLiteral("Host or IP"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(24, 16);
    Label1->adjustSize();

    hostE = new QLineEdit(Panel1);
    hostE->setObjectName(QStringLiteral("hostE"));
    hostE->setGeometry(112, 13, 561, hostE->sizeHint().height());

    okBtn = makeOkButton(Panel1);
    okBtn->move(349, 72);
    cancelBtn = makeCancelButton(Panel1);
    cancelBtn->move(523, 72);
    // Only OK gets a handler here; validate, saveData and done run in okBtnClick.
    connect(okBtn, &QPushButton::clicked, this, TApplication::guardedSlot([this] { okBtnClick(); }));

    setTabOrder(hostE, okBtn);
    setTabOrder(okBtn, cancelBtn);
    hostE->setFocus();
}

TEditConfigDatabaseF::~TEditConfigDatabaseF() = default;

QString TEditConfigDatabaseF::getConfigServer() {
    QString server = cfg::configServer.text();
    if (!server.isEmpty()) {
        try {
            TcfgDMF::checkConnection(server);
        } catch (const std::exception& e) {
            TApplication::handleException(e);
            // Clearing the string sends a failed host down the same path as a missing one.
            server.clear();
        }
    }
    if (server.isEmpty()) {
        // Once started, no dialog opens and the caller gets an empty string.
        if (TmonitorDMF::isStarted())
            return QString();
        if (!execute())
            Abort();
    }
    // Reads the setting again, so a host just saved in the dialog is the one returned.
    return cfg::configServer.text();
}

bool TEditConfigDatabaseF::execute() {
    TEditConfigDatabaseF dialog;
    dialog.loadData();
    return dialog.exec() == mrOk;
}

void TEditConfigDatabaseF::loadData() {
    const QString server = cfg::configServer.text();
    // An empty setting shows the hint text instead of an empty field.
    hostE->setText(server.isEmpty() ? QString::fromLatin1(kHostHint) : server);
}

void TEditConfigDatabaseF::okBtnClick() {
    // validate throws before saveData and done, so rejected text stores nothing and the dialog
    // stays open.
    validate();
    saveData();
    done(mrOk);
}

void TEditConfigDatabaseF::validate() {
    // Text that names no host would be tried on a server nobody named.
    if (!TcfgDMF::namesHost(hostE->text()))
        throw Exception(QStringLiteral("No host name entered!"));
}

void TEditConfigDatabaseF::saveData() {
    cfg::configServer.setText(hostE->text());
    // Runs after the new host is stored, so anything that reconnects afterwards uses the new
    // value.
    TcfgDMF::invalidateRemote();
}
