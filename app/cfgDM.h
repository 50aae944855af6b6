#pragma once

#include "FIB.h"
#include "Strings.h"
#include "Types.h"
#include "Variant.h"

#include <QString>
#include <QStringList>

// The configuration store: local values from the settings file beside the program, remote values of this
// station from the configuration database, and the program's fixed colours. One instance per process,
// made by the program's main block (tests make their own); every public operation is class-level.
class TcfgDMF {
public:
    // propertiesFile: the settings file (empty: beside the program, named like it with ".properties");
    // arguments: the command-line arguments without the program's name (empty: the application's own).
    explicit TcfgDMF(const QString& propertiesFile = QString(), const QStringList& arguments = QStringList());
    ~TcfgDMF();
    TcfgDMF(const TcfgDMF&) = delete;
    TcfgDMF& operator=(const TcfgDMF&) = delete;

    static TcfgDMF* instance();

    static QString getCfgValue(const QString& key);
    static void setCfgValue(const QString& key, const Variant& value);
    static QString getRemoteCfgValue(const QString& key);
    static void enumerateNodes(const QString& parentNode, TStrings& nodes);
    static void checkConnection(const QString& server);
    // Whether the text of a configuration server names a host. Blank text, text with nothing before its
    // port or database (":", "/3051", "[]") and text after a protocol prefix ("inet://") name none.
    static bool namesHost(const QString& server);
    static void invalidate();
    static void invalidateRemote();
    // The settings file's path.
    static QString getPropertiesFileName();

    static constexpr TColor getFontColorDefault() { return clBlack; }
    static constexpr TColor getFontColorComplete() { return clGray; }
    static constexpr TColor getFontColorVoid() { return clRed; }
    static constexpr TColor getFontColorGroupModifier() { return clMaroon; }
    static constexpr TColor getFontColorItemQty() { return clBlue; }
    static constexpr TColor getFontColorHeaderInvent() { return clGray; }
    static constexpr TColor getFontColorHeaderSeqNo() { return RGBColor(210, 255, 210); }
    static constexpr TColor getBackgroundColorHeaderSeqNo() { return clGray; }
    static constexpr TColor getFontColorWarning() { return RGBColor(204, 204, 0); }
    static constexpr TColor getFontColorWarningCritical() { return clRed; }
    static constexpr TColor getBackgroundFocused() { return clLime; }

private:
    static TcfgDMF& self();
    void loadLocalValues();
    void saveLocalValues();
    bool hasTerminalSessionSwitch() const;
    void loadRemoteValues();
    void setUpConnection(TpFIBDatabase& db, const QString& server);
    QString getLocalHostName() const;
    QString getMachineName() const;

    QString FPropertiesFile;
    QStringList FArguments;

    TpFIBDatabase dbConn;
    TpFIBTransaction loadTransaction;
    TpFIBQuery getCFGQ;
    TpFIBDatabase tempConn;

    TStringList FRemoteValues;
    TStringList FValues;
};
