/*
 * Each read goes to the configuration store at the moment it is asked: local settings through
 * getCfgValue and setCfgValue, remote ones through getRemoteCfgValue. Text and number settings put
 * their default in place of an empty or unusable stored text.
 */
#include "cfgSettings.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "cfgDM.h"

namespace cfg {

QString TSetting::text() const {
    return TcfgDMF::getCfgValue(key());
}

void TSetting::setText(const QString& value) const {
    TcfgDMF::setCfgValue(key(), value);
}

QString TTextSetting::value() const {
    const QString stored = text();
    return stored.isEmpty() ? defaultText() : stored;
}

int TNumberSetting::value() const {
    qint32 number = FDefault;
    // Any text that is not a whole number, an empty one included, gives the default; "abc" and ""
    // both give FDefault.
    if (!TryStrToInt(text(), number))
        number = FDefault;
    return number;
}

QString TRemoteSetting::text() const {
    return TcfgDMF::getRemoteCfgValue(key());
}

QString databaseConnectionKey(const QString& aliasName) {
    // For the alias "main" the key is "common.databases.main.fibdbpDatabase".
    return databasesNode.toString() + QLatin1Char('.') + aliasName + QStringLiteral(".fibdbpDatabase");
}

QString databaseConnection(const QString& aliasName) {
    return TcfgDMF::getRemoteCfgValue(databaseConnectionKey(aliasName));
}

} // namespace cfg
