/*
 * Defines the interface ids of the two card interfaces and the base row class. A base row keeps
 * its texts and minimum height as given at construction, leaves the background brush untouched,
 * and prepares all three fonts in the same default state.
 */
#include "touchElement.h"

#include "cfgDM.h"
#include "cfgSettings.h"

const TGUID ITouchElement::IID = TGUID::fromString("{66D5A37A-3A9A-4847-B941-67743A91F4E6}");
const TGUID ITouchElementRowContent::IID = TGUID::fromString("{E72F61C7-3AF1-4607-BF6F-8BB46AD0F3E4}");

// The center text is the second argument but is initialised after the right text.
TTouchElementRowContent::TTouchElementRowContent(const QString& leftText, const QString& centerText,
                                                 const QString& rightText, int minHeight)
    : FLeftText(leftText), FRightText(rightText), FCenterText(centerText), FMinHeight(minHeight) {}

std::shared_ptr<void> TTouchElementRowContent::queryInterface(const TGUID& iid) {
    return queryImpl<ITouchElementRowContent>(this, iid);
}

// The brush is left exactly as the caller prepared it.
void TTouchElementRowContent::prepareBackground(TBrush&) const {}

int TTouchElementRowContent::baseFontSize() {
    // The setting is read again on every call rather than kept.
    return cfg::defaultFontSize.value();
}

void TTouchElementRowContent::prepareDefaultFont(TFont& font) {
    font.Color = TcfgDMF::getFontColorDefault();
    font.Style = 0;
    font.Size = baseFontSize();
    font.Height = 0; // the point size rules, as setting a size does on the platform's fonts
}

void TTouchElementRowContent::prepareLeftFont(TFont& font) const {
    prepareDefaultFont(font);
}
void TTouchElementRowContent::prepareCenterFont(TFont& font) const {
    prepareDefaultFont(font);
}
void TTouchElementRowContent::prepareRightFont(TFont& font) const {
    prepareDefaultFont(font);
}
