#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TFunctionalSettingsF {
public:
    static void execute();
    static void checkSettings();
};
