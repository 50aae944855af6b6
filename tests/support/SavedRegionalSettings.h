#pragma once

#include "Clock.h"
#include "FormatSettings.h"

// The process-wide regional settings as they were when it was made, given back together with the real clock
// when it goes: a fixture's member, so that its tests may change both.
class SavedRegionalSettings {
public:
    SavedRegionalSettings() : FSaved(FormatSettings()) {}
    ~SavedRegionalSettings() {
        FormatSettings() = FSaved;
        setNowOverride(std::nullopt);
    }
    SavedRegionalSettings(const SavedRegionalSettings&) = delete;
    SavedRegionalSettings& operator=(const SavedRegionalSettings&) = delete;

private:
    TFormatSettings FSaved;
};
