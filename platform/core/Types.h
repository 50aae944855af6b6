#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <vector>

// A colour: red in the low byte, then green, then blue.
using TColor = quint32;
constexpr TColor RGBColor(int r, int g, int b) {
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
constexpr int GetRValue(TColor c) {
    return int(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
    return int((c >> 16) & 0xFF);
}

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clMaroon = RGBColor(128, 0, 0);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clLime = RGBColor(0, 255, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clBtnFace = RGBColor(240, 240, 240);
constexpr TColor clWindowText = clBlack;

// Days since 30 December 1899 at midnight; the fraction is the time of day.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;
constexpr double MinsPerDay = 1440.0;

TDateTime dateTimeFromQDateTime(const QDateTime& value);
// Local time; 0 and other values before 1 January 100 still convert.
QDateTime dateTimeToQDateTime(TDateTime value);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// Splits a value into calendar date and time of day (negative values as the platform does: the fraction is
// the absolute time of day).
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec);

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// The list of 32-bit ids (TList of integers).
class TList {
public:
    int Count() const { return int(FItems.size()); }
    void Add(qint32 value) { FItems.push_back(value); }
    int IndexOf(qint32 value) const;
    bool Contains(qint32 value) const { return IndexOf(value) >= 0; }
    qint32 Items(int index) const;
    void Delete(int index);
    void Clear() { FItems.clear(); }
    const std::vector<qint32>& items() const { return FItems; }

private:
    std::vector<qint32> FItems;
};
