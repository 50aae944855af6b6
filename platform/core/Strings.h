#pragma once

#include <QString>
#include <QStringList>

// What a sorted list does with a line equal to one it holds: drop it, keep it, or raise EListError.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// The list of text lines (TStrings / TStringList). A line's name is the text before its first "=", its value
// the text after it; a line without "=" has the empty name, which no lookup finds. Names compare without
// regard to case unless CaseSensitive is set; the first matching line wins.
class TStringList {
public:
    bool CaseSensitive = false;
    // Only for a sorted list.
    TDuplicates Duplicates = dupIgnore;
    // A sorted list keeps its lines in order (compared as CaseSensitive says); replacing or inserting a line
    // at a position raises EListError "Operation not allowed on sorted list".
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    void Sort();

    int Count() const { return int(FLines.size()); }
    const QString& Strings(int index) const;
    void SetStrings(int index, const QString& line);
    const QString& operator[](int index) const { return Strings(index); }
    // Appends the line, or with Sorted set inserts it in order (Duplicates decides about an equal line).
    void Add(const QString& line);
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
    int compareText(const QString& a, const QString& b) const;
    void checkNotSorted() const;
    QStringList FLines;
    bool FSorted = false;
};

using TStrings = TStringList;
