// labels: util
// Card rows that need no ticket: the base fonts, the sequence-number band, the group row, the quantity and
// elapsed-time texts.
#include "Clock.h"
#include "FormatSettings.h"
#include "PrintQString.h"
#include "SavedRegionalSettings.h"
#include "SettingsStoreTest.h"
#include "bonRows.h"
#include "cfgDM.h"
#include "cfgSettings.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <string>

namespace {

class CardRowsTest : public SettingsStoreTest {
protected:
    // Writes the font size setting directly, so each case changes only this one value.
    static void setFontSize(const QString& value) { cfg::defaultFontSize.setText(value); }
    // A font as the board might hand it over: nothing of it may survive a preparation.
    static TFont usedFont() {
        // Every field is set away from its default, so each check below proves that a preparation
        // overwrites it.
        TFont font;
        font.Color = clRed;
        font.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
        font.Size = 20;
        font.Height = 16;
        return font;
    }

    SavedRegionalSettings FSavedFormat;
};

TEST_F(CardRowsTest, BaseFontFollowsTheSizeSettingAndForgetsThePreviousFont) {
    struct Case {
        const char* setting;
        int base;
    };
    // An empty or non-numeric setting falls back to size 10, and a numeric one is used as given.
    for (const Case c : {Case{"", 10}, Case{"14", 14}, Case{"abc", 10}, Case{"12", 12}}) {
        SCOPED_TRACE(c.setting);
        setFontSize(QString::fromLatin1(c.setting));
        TTouchElementRowContent row(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), 2);
        for (auto prepare :
             {&TTouchElementRowContent::prepareLeftFont, &TTouchElementRowContent::prepareCenterFont,
              &TTouchElementRowContent::prepareRightFont}) {
            TFont font = usedFont();
            (row.*prepare)(font);
            EXPECT_EQ(font.Color, clBlack);
            EXPECT_EQ(font.Style, 0u);
            EXPECT_EQ(font.Size, c.base);
            EXPECT_EQ(font.Height, 0) << "a pixel height would override the point size";
        }

        TBonHeaderSeqNo band(7);
        TFont center = usedFont();
        band.prepareCenterFont(center);
        // The band's number is 3 points above the base, for example 17 for the setting "14".
        EXPECT_EQ(center.Size, c.base + 3);
        EXPECT_EQ(center.Style, TFontStyles(fsBold));
        EXPECT_EQ(center.Color, RGBColor(210, 255, 210));
        TFont left = usedFont();
        band.prepareLeftFont(left);
        EXPECT_EQ(left.Size, c.base);
        EXPECT_EQ(left.Style, 0u);
    }
}

TEST_F(CardRowsTest, BandGroupAndSeparatorRows) {
    TBonHeaderSeqNo band(42);
    EXPECT_EQ(band.getLeftText(), QString());
    EXPECT_EQ(band.getCenterText(), QStringLiteral("42"));
    EXPECT_EQ(band.getRightText(), QString());
    EXPECT_EQ(band.getMinHeight(), 2);
    TBrush brush;
    brush.Color = RGBColor(1, 2, 3);
    // The band paints its own grey background over the brush it is given.
    band.prepareBackground(brush);
    EXPECT_EQ(brush.Color, clGray);

    TBonRowLineGroup group(QStringLiteral("Side, Well done"));
    EXPECT_EQ(group.getLeftText(), QStringLiteral("Side, Well done"));
    EXPECT_EQ(group.getCenterText(), QString());
    EXPECT_EQ(group.getRightText(), QString());
    EXPECT_EQ(group.getMinHeight(), 2);
    TFont font = usedFont();
    group.prepareLeftFont(font);
    EXPECT_EQ(font.Color, clMaroon);
    EXPECT_EQ(font.Style, 0u);
    brush.Color = RGBColor(1, 2, 3);
    // The group row leaves the brush untouched.
    group.prepareBackground(brush);
    EXPECT_EQ(brush.Color, RGBColor(1, 2, 3)) << "the card's own background shows";

    // The last constructor argument is the row's minimum height.
    TTouchElementRowContent spacer(QString(), QString(), QString(), 15);
    EXPECT_EQ(spacer.getMinHeight(), 15);
    EXPECT_TRUE(spacer.getLeftText().isEmpty() && spacer.getCenterText().isEmpty() &&
                spacer.getRightText().isEmpty());
}

TEST_F(CardRowsTest, QuantityText) {
    struct Case {
        double value;
        const char* text;
    };
    // The quantity is printed with a leading space and two decimals, rounded half away from zero.
    // 2.005 gives 2.01 and 999.995 carries to 1000.00. -0.001 rounds to zero and loses its sign,
    // while -2 keeps it.
    for (const Case c : {Case{2, " 2.00"}, Case{0.5, " 0.50"}, Case{0, " 0.00"}, Case{2.005, " 2.01"},
                         Case{0.125, " 0.13"}, Case{0.004, " 0.00"}, Case{999.995, " 1000.00"},
                         Case{1234567.891, " 1234567.89"}, Case{-2, " -2.00"}, Case{-0.001, " 0.00"}}) {
        EXPECT_EQ(formatQuantity(c.value), QString::fromLatin1(c.text)) << c.value;
    }
    // The decimal separator comes from the format settings, and no thousands grouping is added, so
    // 1234.5 prints as " 1234,50".
    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(formatQuantity(2), QStringLiteral(" 2,00"));
    EXPECT_EQ(formatQuantity(1234.5), QStringLiteral(" 1234,50"));
}

// The quantity rounds as the 15-digit decimal form of the value does, half away from zero: checked against
// the C library's own 15-digit form, around every half hundredth and on a grid of thousandths.
TEST_F(CardRowsTest, QuantityRoundsOnTheFifteenDigitForm) {
    // Prints the magnitude with 15 significant digits, keeps exponent+3 of them (the integer
    // digits plus two decimals), and rounds up when the next digit is 5 or more. For 2.675 this
    // gives exponent 0 and keep 3, so 267, rounded up on the next 5 to 268 and printed as " 2.68".
    // Values below 0.001 give keep below 0 and print as zero. The minus sign appears only when the
    // hundredths are not zero.
    const auto expected = [](double value) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.14e", std::fabs(value)); // d.dddddddddddddde±x
        const int exponent = std::atoi(std::strchr(digits, 'e') + 1);
        std::string mantissa = std::string(1, digits[0]) + std::string(digits + 2, 14);
        const int keep = exponent + 3;
        qint64 hundredths = 0;
        for (int i = 0; i < keep; ++i)
            hundredths = hundredths * 10 + (i < 15 ? mantissa[size_t(i)] - '0' : 0);
        if (keep >= 0 && keep < 15 && mantissa[size_t(keep)] >= '5')
            ++hundredths;
        return QStringLiteral(" %1%2.%3")
            .arg(value < 0 && hundredths != 0 ? QStringLiteral("-") : QString())
            .arg(hundredths / 100)
            .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    };
    // All differences are counted, but only the first ten are reported.
    int differences = 0;
    const auto check = [&](double value) {
        if (formatQuantity(value) != expected(value) && ++differences <= 10)
            ADD_FAILURE() << std::setprecision(17) << value << ": " << formatQuantity(value).toStdString()
                          << " instead of " << expected(value).toStdString();
    };
    // Covers every half hundredth up to 2000.005, each with its nearest neighbours on both sides
    // and its negative.
    for (int k = 0; k <= 200000; ++k) {
        const double half = k / 100.0 + 0.005;
        check(half);
        check(std::nextafter(half, 0.0));
        check(std::nextafter(half, 1e9));
        check(-half);
    }
    // Thousandths from -5 to 100.
    for (int k = -5000; k <= 100000; ++k)
        check(k / 1000.0);
    for (const double value : {0.285, 2.675, 1.005, 1.115, 8.345, 0.045, 12345.675, 999999.995, 999999.994,
                               1000000.005, 123456789.125, 1e-300, 0.0049999999999999})
        check(value);
    // Negative zero prints without a minus sign.
    EXPECT_EQ(formatQuantity(-0.0), QStringLiteral(" 0.00"));
}

TEST_F(CardRowsTest, ElapsedTextFollowsTheClock) {
    const TDateTime now = EncodeDate(2024, 3, 1) + EncodeTime(12, 0, 0, 0);
    // Clears the clock override even when an assertion ends the test early.
    const auto clock = qScopeGuard([] { setNowOverride(std::nullopt); });
    setNowOverride(now);
    // TDateTime counts in days, so a minute is 1/MinsPerDay.
    const TDateTime minute = 1.0 / MinsPerDay;
    struct Case {
        TDateTime age; // now minus the start
        const char* text;
    };
    // Below a day the text is hours:minutes. From one day on, the day count comes first, followed
    // by eight spaces. 1 - 1e-12 days already shows as one full day. A start after the clock shows
    // 00:00.
    for (const Case c :
         {Case{25 * minute, "00:25"}, Case{0, "00:00"}, Case{1 + (2 * 60 + 5) * minute, "1        02:05"},
          Case{3 + 40 * minute, "3        00:40"}, Case{1, "1        00:00"},
          Case{1 - 1e-12, "1        00:00"}, Case{23 * 60 * minute + 59 * minute, "23:59"},
          // A start ahead of the clock has not begun yet.
          Case{-10 * minute, "00:00"}, Case{-(1 + 6 * 60 * minute), "00:00"}, Case{-1e-12, "00:00"}}) {
        EXPECT_EQ(TBonRowTime::elapsedSince(now - c.age), QString::fromLatin1(c.text)) << c.age / minute;
    }
    // The time separator comes from the format settings.
    FormatSettings().TimeSeparator = u'.';
    EXPECT_EQ(TBonRowTime::elapsedSince(now - 25 * minute), QStringLiteral("00.25"));
}

} // namespace
