#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TgetDatabaseF {
public:
    static bool execute(QString& pwd);
};
