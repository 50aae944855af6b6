#pragma once

#include <QChar>
#include <QLocale>
#include <QString>

// The regional settings in force: read once from the locale at the first use; tests assign them.
struct TFormatSettings {
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u'.';
    // Platform format codes: "d", "m", "y" date parts, "h", "n", "s" time parts, "/" and ":" separators.
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");

    static TFormatSettings fromLocale(const QLocale& locale);
};

TFormatSettings& FormatSettings();
