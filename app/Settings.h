#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TSettingsF {
public:
    static void execute(bool& bexit);
};
