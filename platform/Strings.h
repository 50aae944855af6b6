#pragma once

#include <QString>
#include <QStringList>

// The list of text lines (TStrings / TStringList). A line's name is the text before its first "=", its value
// the text after it; a line without "=" has the empty name, which no lookup finds. Names compare without
// regard to case unless CaseSensitive is set; the first matching line wins.
class TStringList {
public:
    bool CaseSensitive = false;

    int Count() const { return int(FLines.size()); }
    const QString& Strings(int index) const;
    void SetStrings(int index, const QString& line);
    const QString& operator[](int index) const { return Strings(index); }
    void Add(const QString& line) { FLines.append(line); }
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Clear() { FLines.clear(); }
    // Exact line lookup (case as CaseSensitive says).
    int IndexOf(const QString& line) const;

    int IndexOfName(const QString& name) const;
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString& name) const;
    // A non-empty value replaces the first line of that name (written as the caller wrote the name) or
    // appends "name=value"; an empty value removes that first line.
    void SetValue(const QString& name, const QString& value);

    // Lines, each followed by CR LF.
    QString Text() const;
    // Splits at CR, LF or CR LF; a break at the very end starts no empty line; U+0000 ends the text.
    void SetText(const QString& text);
    static QStringList splitLines(const QString& text);

    const QStringList& lines() const { return FLines; }

private:
    bool sameText(const QString& a, const QString& b) const;
    QStringList FLines;
};

using TStrings = TStringList;
