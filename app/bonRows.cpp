/*
 * Defines the rows that make up ticket cards and line cards. Each row is a TTouchElementRowContent
 * with left, center and right texts and a minimum height. Its prepare hooks first apply the base
 * styling and then override colour, size or style using the TcfgDMF colours. Quantities on line
 * rows go through formatQuantity, which rounds to two decimals. TLineFontRule holds a line's
 * complete and void flags and is shared by the ticket card's line rows and the editor's rows.
 */
#include "bonRows.h"

#include "Clock.h"
#include "FormatSettings.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "dateparsing.h"
#include "vdkStrUtils.h"

#include <cmath>
#include <iterator>

namespace {

const int kRowMinHeight = 2;

// " ", the whole part, the decimal separator and two decimals, built in one go.
QString quantityText(bool negative, qint64 hundredths) {
    // 24 units are enough for the longest case: the 19 digits of a qint64, the separator, the sign
    // and the leading space.
    char16_t buffer[24];
    char16_t* const end = buffer + std::size(buffer);
    char16_t* p = end;
    qint64 rest = hundredths;
    *--p = char16_t(u'0' + rest % 10);
    rest /= 10;
    *--p = char16_t(u'0' + rest % 10);
    rest /= 10;
    *--p = FormatSettings().DecimalSeparator.unicode();
    do {
        *--p = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    // A value that rounds to zero hundredths is shown without a minus sign.
    if (negative && hundredths != 0)
        *--p = u'-';
    *--p = u' ';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

// Rounds on the 15-digit decimal form, as the platform's float formatting does, so that 2.005 gives 2.01.
QString formatQuantityExact(double value) {
    // Infinity and NaN skip the rounding and are printed as QString::number writes them, after the
    // space.
    if (!std::isfinite(value))
        return QLatin1Char(' ') + QString::number(value);
    const QString digits = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±x
    const int ePos = int(digits.indexOf(u'e'));
    const int exponent = digits.mid(ePos + 1).toInt();
    QString mantissa = digits.left(ePos);
    // For 2.005 the text is 2.00500000000000e+00, so the mantissa is 200500000000000 and the
    // exponent is 0.
    mantissa.remove(1, 1); // the 15 significant digits
    // The value as a whole number of hundredths: the digits up to the second decimal place, then rounding.
    const int keep = exponent + 3; // digits before the hundredths' cut
    qint64 hundredths = 0;
    if (keep > 0) {
        // More than 18 digits could overflow the qint64.
        if (keep > 18)
            return QLatin1Char(' ') + QString::number(value, 'f', 2); // beyond every real quantity
        for (int i = 0; i < keep; ++i)
            hundredths = hundredths * 10 + (i < mantissa.size() ? mantissa[i].digitValue() : 0);
        if (keep < mantissa.size() && mantissa[keep].digitValue() >= 5)
            ++hundredths;
    } else if (keep == 0 && mantissa[0].digitValue() >= 5) {
        // With keep 0 only the rounding digit is left: 0.005 has exponent -3 and first digit 5,
        // which gives one hundredth. Smaller values stay at zero.
        hundredths = 1;
    }
    return quantityText(value < 0, hundredths);
}

} // namespace

QString formatQuantity(double value) {
    // Away from a half hundredth the binary value rounds as its 15-digit form does: below a million the two
    // differ by far less than the margin kept here. Only values that close to a half take the exact way.
    const double magnitude = std::fabs(value);
    if (magnitude < 1e6) {
        const double cents = magnitude * 100;
        const double whole = std::floor(cents);
        const double fraction = cents - whole;
        // For example, 1.25 gives 125 cents with fraction 0, far from the half, so it becomes 125
        // hundredths directly. 2.005 gives just under 200.5, which is inside the margin, so the
        // exact path rounds it up.
        if (std::fabs(fraction - 0.5) > 1e-6)
            return quantityText(value < 0, qint64(whole) + (fraction > 0.5 ? 1 : 0));
    }
    return formatQuantityExact(value);
}

// TBonHeaderSeqNo

TBonHeaderSeqNo::TBonHeaderSeqNo(int seqNo)
    : TTouchElementRowContent(QString(), QString::number(seqNo), QString(), kRowMinHeight) {}

void TBonHeaderSeqNo::prepareBackground(TBrush& brush) const {
    TTouchElementRowContent::prepareBackground(brush);
    brush.Color = TcfgDMF::getBackgroundColorHeaderSeqNo();
}

void TBonHeaderSeqNo::prepareCenterFont(TFont& font) const {
    TTouchElementRowContent::prepareCenterFont(font);
    font.Color = TcfgDMF::getFontColorHeaderSeqNo();
    font.Size = font.Size + 3;
    font.Style = fsBold;
}

// TBonHeader

TBonHeader::TBonHeader(const IBon& bon, const QString& leftText, const QString& centerText,
                       const QString& rightText)
    : TTouchElementRowContent(leftText, centerText, rightText, kRowMinHeight), FVoid(bon.isVoid()) {}

void TBonHeader::prepareLeftFont(TFont& font) const {
    TTouchElementRowContent::prepareLeftFont(font);
    // A void ticket's header texts take the void colour on all three sides.
    if (FVoid)
        font.Color = TcfgDMF::getFontColorVoid();
}

void TBonHeader::prepareCenterFont(TFont& font) const {
    TTouchElementRowContent::prepareCenterFont(font);
    if (FVoid)
        font.Color = TcfgDMF::getFontColorVoid();
}

void TBonHeader::prepareRightFont(TFont& font) const {
    TTouchElementRowContent::prepareRightFont(font);
    if (FVoid)
        font.Color = TcfgDMF::getFontColorVoid();
}

// TBonHeaderInvent

bool TBonHeaderInvent::severalInvents() {
    // More than one invent counts as selected when the setting's text holds a comma.
    return cfg::selectedInvents.text().contains(u',');
}

bool TBonHeaderInvent::showObject() {
    return cfg::showObject.text() == QLatin1String("1");
}

TBonHeaderInvent::Texts TBonHeaderInvent::textsFor(const IBon& bon) {
    const bool several = severalInvents();
    // With the object shown and several invents, the invent goes left and the object right. With
    // the object only, the object is centred. With several invents only, the invent is centred.
    // Otherwise the row is empty and hidden.
    if (showObject())
        return several ? Texts{bon.getInventName(), QString(), bon.getObjectName(), true}
                       : Texts{QString(), bon.getObjectName(), QString(), true};
    if (several)
        return Texts{QString(), bon.getInventName(), QString(), true};
    return Texts{QString(), QString(), QString(), false};
}

TBonHeaderInvent::TBonHeaderInvent(const IBon& bon) : TBonHeaderInvent(bon, textsFor(bon)) {}

TBonHeaderInvent::TBonHeaderInvent(const IBon& bon, const Texts& texts)
    : TBonHeader(bon, texts.left, texts.center, texts.right) {
    // A hidden band gets height 0 and drops the void colour.
    if (!texts.shown) {
        FMinHeight = 0;
        FVoid = false;
    }
}

void TBonHeaderInvent::prepareLeftFont(TFont& font) const {
    TBonHeader::prepareLeftFont(font);
    // The invent band's colour replaces whatever TBonHeader set, including the void colour.
    font.Color = TcfgDMF::getFontColorHeaderInvent();
}

void TBonHeaderInvent::prepareCenterFont(TFont& font) const {
    TBonHeader::prepareCenterFont(font);
    font.Color = TcfgDMF::getFontColorHeaderInvent();
}

void TBonHeaderInvent::prepareRightFont(TFont& font) const {
    TBonHeader::prepareRightFont(font);
    font.Color = TcfgDMF::getFontColorHeaderInvent();
}

// TBonRowTime

TBonRowTime::TBonRowTime(const std::shared_ptr<IBon>& bon)
    : TTouchElementRowContent(QString(), QString(), QString(), kRowMinHeight), FBon(bon) {}

QString TBonRowTime::elapsedSince(TDateTime start) {
    // Whole milliseconds, so that the day count and the time of day agree at the day's edge.
    TDateTime span = double(std::llround((Now() - start) * MSecsPerDay)) / MSecsPerDay;
    // A start ahead of this clock (the point of sale's runs fast) has not begun: no time counted backwards.
    if (span < 0)
        span = 0;
    const double days = std::trunc(span);
    // Under one day no day count is given, only the hours and minutes.
    const QString dayText = days > 0 ? QString::number(qint64(days)) : QString();
    return TvdkStrUtils::concatenate({dayText, formatDateTimeText(QStringLiteral("hh:nn"), span)},
                                     QStringLiteral("        "));
}

QString TBonRowTime::getCenterText() const {
    // The ticket is held through a pointer that must be locked; once the ticket is gone, the row
    // shows nothing.
    const auto bon = FBon.lock();
    if (!bon)
        return QString();
    return elapsedSince(bon->getBonStart());
}

void TBonRowTime::prepareCenterFont(TFont& font) const {
    TTouchElementRowContent::prepareCenterFont(font);
    font.Style = fsBold;
    const auto bon = FBon.lock();
    if (!bon)
        return;
    // The critical threshold is checked first, so a ticket past both thresholds shows the critical
    // colour.
    if (bon->isWarningCritical())
        font.Color = TcfgDMF::getFontColorWarningCritical();
    else if (bon->isWarning())
        font.Color = TcfgDMF::getFontColorWarning();
}

// TLineFontRule

void TLineFontRule::prepareText(TFont& font) const {
    if (complete)
        font.Color = TcfgDMF::getFontColorComplete();
    // A void line is struck out only when the whole ticket is not void.
    if (isVoid && !voidBon)
        font.Style = fsStrikeOut;
}

void TLineFontRule::prepareQuantity(TFont& font) const {
    font.Color = complete ? TcfgDMF::getFontColorComplete() : TcfgDMF::getFontColorItemQty();
    if (isVoid && !voidBon)
        font.Style = fsStrikeOut;
}

// TBonRowLine

TBonRowLine::Columns TBonRowLine::Columns::of(const TpFIBQuery& query) {
    return Columns{query.RequiredFieldIndex(QStringLiteral("GROUP_NAME")),
                   query.RequiredFieldIndex(QStringLiteral("STOCK_NAME")),
                   query.RequiredFieldIndex(QStringLiteral("QTY")),
                   query.RequiredFieldIndex(QStringLiteral("IS_COMPLETE")),
                   query.RequiredFieldIndex(QStringLiteral("IS_VOID")),
                   query.RequiredFieldIndex(QStringLiteral("IS_VOID_BON"))};
}

TBonRowLine::TBonRowLine(const TpFIBQuery& query) : TBonRowLine(query, Columns::of(query)) {}

TBonRowLine::TBonRowLine(const TpFIBQuery& query, const Columns& columns)
    : TTouchElementRowContent(
          (query.Fields(columns.groupName).AsString().isEmpty() ? QString() : QStringLiteral("  ")) +
              query.Fields(columns.stockName).AsString(),
          QString(), formatQuantity(query.Fields(columns.qty).AsFloat()), kRowMinHeight),
      FRule{query.Fields(columns.isComplete).AsInteger() == 1, query.Fields(columns.isVoid).AsInteger() == 1,
            query.Fields(columns.isVoidBon).AsInteger() == 1} {}

void TBonRowLine::prepareLeftFont(TFont& font) const {
    TTouchElementRowContent::prepareLeftFont(font);
    FRule.prepareText(font);
}

void TBonRowLine::prepareRightFont(TFont& font) const {
    TTouchElementRowContent::prepareRightFont(font);
    FRule.prepareQuantity(font);
}

// TBonRowLineGroup

TBonRowLineGroup::TBonRowLineGroup(const QString& groupName)
    : TTouchElementRowContent(groupName, QString(), QString(), kRowMinHeight) {}

void TBonRowLineGroup::prepareLeftFont(TFont& font) const {
    TTouchElementRowContent::prepareLeftFont(font);
    font.Color = TcfgDMF::getFontColorGroupModifier();
}
