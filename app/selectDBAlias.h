#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TselectDBAliasF {
public:
    static QString getConnectionAlias();
    static QString getConnectionString();
    static void execute();
};
