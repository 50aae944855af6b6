#pragma once

#include "FormatSettings.h"
#include "SavedRegionalSettings.h"

#include <QChar>
#include <QString>
#include <gtest/gtest.h>

// A fixture on fixed regional settings (date "dd/mm/yyyy" with '/', time with ':', decimal '.'), given back
// afterwards together with the real clock.
class RegionalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { use(u'/', u':', u'.', QStringLiteral("dd/mm/yyyy")); }
    static void use(QChar date, QChar time, QChar decimal, const QString& shortDate) {
        FormatSettings().DateSeparator = date;
        FormatSettings().TimeSeparator = time;
        FormatSettings().DecimalSeparator = decimal;
        FormatSettings().ShortDateFormat = shortDate;
    }

private:
    SavedRegionalSettings FSaved;
};
