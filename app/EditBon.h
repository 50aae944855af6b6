#pragma once

#include <QString>

// Placeholder until the dialog is built.
class TEditBonF {
public:
    static void execute(int id, int seqNo);
};
