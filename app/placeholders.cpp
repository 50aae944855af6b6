// Placeholders of the dialogs until each is built; each owner removes its part.
#include "EditBon.h"
#include "EditConfigDatabase.h"
#include "Exceptions.h"
#include "FindInvents.h"
#include "FunctionalSettings.h"
#include "Settings.h"
#include "getDatabase.h"
#include "selectDBAlias.h"

namespace {
// Throws an Exception with a fixed message and never returns, so the stubs below that return a
// bool or a QString need no return statement.
[[noreturn]] void notYet() { throw Exception(QStringLiteral("Not available yet")); }
} // namespace

// Each dialog entry point below throws as soon as it is called. Its caller gets the exception in
// place of the dialog, and no bool or QString result is ever produced.
void TEditBonF::execute(int, int) { notYet(); }
void TSettingsF::execute(bool&) { notYet(); }
bool TgetDatabaseF::execute(QString&) { notYet(); }
QString TEditConfigDatabaseF::getConfigServer() { notYet(); }
bool TEditConfigDatabaseF::execute() { notYet(); }
QString TselectDBAliasF::getConnectionAlias() { notYet(); }
QString TselectDBAliasF::getConnectionString() { notYet(); }
void TselectDBAliasF::execute() { notYet(); }
void TFindInventsF::execute() { notYet(); }
void TFindInventsF::checkInvents() { notYet(); }
void TFunctionalSettingsF::execute() { notYet(); }
void TFunctionalSettingsF::checkSettings() { notYet(); }
