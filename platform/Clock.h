#pragma once

#include "Types.h"

#include <optional>

// The one source of the current local date-time. Tests fix it with setNowOverride.
TDateTime Now();
// Midnight of the current day.
TDateTime Date();
void setNowOverride(std::optional<TDateTime> value);
