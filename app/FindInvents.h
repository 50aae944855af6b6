#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TFindInventsF {
public:
    static void execute();
    static void checkInvents();
};
