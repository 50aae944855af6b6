#pragma once

#include <QString>
#include <memory>

class TpFIBDatabase;

// Rows of "system_cfg" in the configuration database of the test server.
class ConfigBuilder {
public:
    // The tree the program reads.
    static QString tree() { return QStringLiteral("Quenlark_3"); }

    // Empty: the test server's configuration database.
    explicit ConfigBuilder(const QString& connectionString = QString());
    ~ConfigBuilder();
    ConfigBuilder(const ConfigBuilder&) = delete;
    ConfigBuilder& operator=(const ConfigBuilder&) = delete;

    void add(const QString& tree, const QString& cls, const QString& criteria, const QString& key,
             const QString& value);
    // A "global" row of the program's tree.
    void global(const QString& key, const QString& value);
    // A "station" row of the program's tree for one machine name.
    void station(const QString& machine, const QString& key, const QString& value);
    // The connection string of a point-of-sale alias and the point-of-sale account of the test server.
    void database(const QString& alias, const QString& connectionString);
    void posAccount();
    // Removes every row.
    void clear();

private:
    std::unique_ptr<TpFIBDatabase> FDb;
};
