#pragma once

#include "Types.h"

#include <QtGlobal>
#include <optional>

// The one source of the current local date-time. Tests fix it with setNowOverride.
TDateTime Now();
// Midnight of the current day.
TDateTime Date();
void setNowOverride(std::optional<TDateTime> value);

// The local date-time of an instant (milliseconds since 1970 UTC), as Now() works it out: the system zone's
// offset is kept until the zone's next transition and looked up again when TZ changes, when the clock is
// set, and at least once a second (so a new zone of the machine counts within a second).
TDateTime localDateTimeAt(qint64 utcMsecs);
