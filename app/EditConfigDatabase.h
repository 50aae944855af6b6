#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TEditConfigDatabaseF {
public:
    static QString getConfigServer();
    static bool execute();
};
