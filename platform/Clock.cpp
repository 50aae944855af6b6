/*
 * Supplies the current local date-time, or the fixed value stored by setNowOverride, and Date
 * truncates whichever Now gives to its whole day.
 */
#include "Clock.h"

#include <QDateTime>
#include <cmath>

namespace {
std::optional<TDateTime>& nowOverride() {
    static std::optional<TDateTime> value;
    return value;
}
} // namespace

TDateTime Now() {
    if (nowOverride())
        return *nowOverride();
    return dateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date() {
    return std::floor(Now());
}

void setNowOverride(std::optional<TDateTime> value) {
    nowOverride() = value;
}
