#pragma once

#include "Types.h"

#include <QString>

// Formats a date-time by the platform's date-time codes ("dd", "mm", "yy", "hh", "nn", "ss", "/", ":" and
// the rest), with the separators of the regional settings in force.
QString formatDateTimeText(const QString& fmt, TDateTime value);
// Empty text for 0; the time alone for a value on `today`'s day; day, month and time for another day of
// today's year; day, month, two-digit year and time otherwise.
QString formatRelativeDateTime(TDateTime value, TDateTime today);
// formatRelativeDateTime against the current date.
QString formatRelativeToToday(TDateTime value);
