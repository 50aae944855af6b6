#pragma once

#include <QString>
#include <QStringView>

// Every key the program reads from the settings file or the configuration database, with the value that
// stands while a setting is empty. Nothing is kept here: each read asks the configuration store.
namespace cfg {

// A value of the settings file under its key.
class TSetting {
public:
    explicit constexpr TSetting(QStringView key) : FKey(key) {}

    QString key() const { return QString::fromRawData(FKey.data(), FKey.size()); }
    // The stored text, empty when the file holds none.
    QString text() const;
    // An empty text removes the key.
    void setText(const QString& value) const;

private:
    QStringView FKey;
};

// A setting with a text that stands for an empty one.
class TTextSetting : public TSetting {
public:
    constexpr TTextSetting(QStringView key, QStringView defaultText) : TSetting(key), FDefault(defaultText) {}

    QString defaultText() const { return QString::fromRawData(FDefault.data(), FDefault.size()); }
    // The stored text, or the default when it is empty.
    QString value() const;

private:
    QStringView FDefault;
};

// A whole-number setting with the number that stands for an empty one.
class TNumberSetting : public TSetting {
public:
    constexpr TNumberSetting(QStringView key, int defaultValue) : TSetting(key), FDefault(defaultValue) {}

    constexpr int defaultValue() const { return FDefault; }
    // The stored number, or the default when the text is empty or not a whole number.
    int value() const;

private:
    int FDefault;
};

// The configuration server's host name or address.
inline constexpr TSetting configServer{u"config"};
// The chosen point-of-sale database.
inline constexpr TSetting alias{u"alias"};
// Comma-separated ids: the production points shown, the modifiers that group ticket lines.
inline constexpr TSetting selectedInvents{u"selected_invents"};
inline constexpr TSetting groupModifiers{u"group_modifiers"};
// Minutes after which a ticket is a warning, a critical warning; empty: never.
inline constexpr TSetting warningDuration{u"warning_duration"};
inline constexpr TSetting warningDurationCritical{u"warning_duration_critical"};
// Sound files; empty: silent.
inline constexpr TSetting soundNewBon{u"sound.new_bon"};
inline constexpr TSetting soundNewWarning{u"sound.new_warning"};
inline constexpr TSetting soundNewWarningCritical{u"sound.new_warning_critical"};
// "1" shows the sales object on the cards.
inline constexpr TSetting showObject{u"show_object"};
inline constexpr TNumberSetting defaultFontSize{u"default.font.size", 10};
inline constexpr TNumberSetting columnWidth{u"column.width", 150};
inline constexpr TTextSetting settingsPassword{u"settings.password", u"ZUQ"};

// Installation settings, never shown or logged: the configuration database's account and the code that
// opens the settings menu whatever its password is.
inline constexpr TTextSetting configUser{u"install.config.user", u"VUFYWW"};
inline constexpr TTextSetting configPassword{u"install.config.password", u"KWELB"};
inline constexpr TTextSetting serviceCode{u"install.service_code", u"86047"};

// A value of this station in the configuration database under its key.
class TRemoteSetting {
public:
    explicit constexpr TRemoteSetting(QStringView key) : FKey(key) {}

    QString key() const { return QString::fromRawData(FKey.data(), FKey.size()); }
    QString text() const;

private:
    QStringView FKey;
};

// The point-of-sale account.
inline constexpr TRemoteSetting systemUser{u"db.system.user"};
inline constexpr TRemoteSetting systemPassword{u"db.system.password"};
// The node whose children are the database aliases.
inline constexpr QStringView databasesNode = u"common.databases";
// The key of the connection string of the database with this alias, and its value.
QString databaseConnectionKey(const QString& aliasName);
QString databaseConnection(const QString& aliasName);

} // namespace cfg
