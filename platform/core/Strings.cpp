/*
 * Holds an ordered list of text lines with an optional sorted order, name=value lookups and
 * conversion to and from CR LF text. Every positional accessor bounds-checks and raises
 * EListError. SetStrings and Insert also raise while the list is sorted, whereas Add keeps a
 * sorted list in order by binary search and Delete works in either state. One comparison,
 * case-sensitive or not as CaseSensitive says, serves sorting, Add and IndexOf.
 */
#include "Strings.h"

#include "Exceptions.h"

#include <algorithm>

namespace {
[[noreturn]] void indexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
} // namespace

const QString& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        indexError(index);
    return FLines[index];
}

void TStringList::SetStrings(int index, const QString& line) {
    checkNotSorted();
    if (index < 0 || index >= Count())
        indexError(index);
    FLines[index] = line;
}

void TStringList::Insert(int index, const QString& line) {
    checkNotSorted();
    // The index may equal Count, which appends.
    if (index < 0 || index > Count())
        indexError(index);
    FLines.insert(index, line);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        indexError(index);
    FLines.removeAt(index);
}

void TStringList::checkNotSorted() const {
    if (FSorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

int TStringList::compareText(const QString& a, const QString& b) const {
    return a.compare(b, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::Sort() {
    // A stable sort keeps lines that compare equal in the order they had.
    std::stable_sort(FLines.begin(), FLines.end(),
                     [this](const QString& a, const QString& b) { return compareText(a, b) < 0; });
}

void TStringList::SetSorted(bool value) {
    // Only turning sorting on sorts; turning it off leaves the order as it is.
    if (value && !FSorted)
        Sort();
    FSorted = value;
}

void TStringList::Add(const QString& line) {
    if (!FSorted) {
        FLines.append(line);
        return;
    }
    // lower_bound finds the first line not less than the new one, so an equal line, if there is
    // one, stands right there, and dupAccept inserts the new line before it.
    const auto at =
        std::lower_bound(FLines.begin(), FLines.end(), line,
                         [this](const QString& a, const QString& b) { return compareText(a, b) < 0; });
    if (at != FLines.end() && compareText(*at, line) == 0) {
        if (Duplicates == dupIgnore)
            return;
        if (Duplicates == dupError)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    }
    FLines.insert(at, line);
}

bool TStringList::sameText(const QString& a, const QString& b) const {
    return a.compare(b, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int TStringList::IndexOf(const QString& line) const {
    for (int i = 0; i < Count(); ++i)
        if (sameText(FLines[i], line))
            return i;
    return -1;
}

namespace {
char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}
} // namespace

// Example, not case-sensitive: line "Key=1" and name "kEY" differ at 0; both units are ASCII and
// fold equal, and the line's "=" stands at 3, the name's length, so "Key" and "kEY" are compared
// from 0 without case and the line's index is returned.
int TStringList::IndexOfName(const QString& name) const {
    // Every line is visited on every lookup, so its name is compared where it stands and never copied;
    // most lines are told apart at their first differing code unit, without folding case.
    const QStringView wanted(name);
    for (int i = 0; i < Count(); ++i) {
        const QStringView line(FLines[i]);
        const qsizetype limit = qMin(line.size(), wanted.size());
        qsizetype same = 0;
        while (same < limit && line[same] == wanted[same] && line[same] != u'=')
            ++same;
        // The line's name ended where the exact match stopped: it matches only if the wanted name
        // ended there too.
        if (same < line.size() && line[same] == u'=') {
            if (same == wanted.size())
                return i;
            continue;
        }
        // Case is folded code unit by code unit: names of different lengths never match.
        if (CaseSensitive || same == wanted.size() || same == line.size())
            continue;
        const char16_t a = line[same].unicode();
        const char16_t b = wanted[same].unicode();
        // Two ASCII units that still differ after folding settle it without a full comparison.
        if (a < 0x80 && b < 0x80 && asciiLower(a) != asciiLower(b))
            continue;
        const qsizetype eq = line.indexOf(u'=', same);
        if (eq != wanted.size())
            continue;
        // Stepping back over a high surrogate compares a pair split at the mismatch as a whole.
        const qsizetype from = same > 0 && line[same - 1].isHighSurrogate() ? same - 1 : same;
        if (line.sliced(from, eq - from).compare(wanted.sliced(from), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const {
    const QString& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueFromIndex(int index) const {
    const QString& line = Strings(index);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString TStringList::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValue(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    // Removal bypasses SetStrings, so it works on a sorted list, while replacing a line of a
    // sorted list raises EListError in SetStrings.
    if (value.isEmpty()) {
        if (i >= 0)
            FLines.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        SetStrings(i, line);
    else
        Add(line);
}

QString TStringList::Text() const {
    QString out;
    for (const QString& line : FLines) {
        out += line;
        // Example: lines a and b give a, CR LF, b, CR LF; an empty list gives the empty text.
        out += QStringLiteral("\r\n");
    }
    return out;
}

// Example: "a\r\n\nb" gives "a", "" and "b"; "a\n" gives only "a"; the empty text gives no lines.
// pending tells whether any characters follow the last break.
QStringList TStringList::splitLines(const QString& text) {
    QStringList out;
    QString current;
    bool pending = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            break;
        if (c == u'\r' || c == u'\n') {
            out.append(current);
            current.clear();
            pending = false;
            // CR followed by LF is one break, not two.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            continue;
        }
        current += c;
        pending = true;
    }
    if (pending)
        out.append(current);
    return out;
}

void TStringList::SetText(const QString& text) {
    FLines.clear();
    // Lines go through Add, so a sorted list keeps them in order and its Duplicates rule applies.
    for (const QString& line : splitLines(text))
        Add(line);
}
