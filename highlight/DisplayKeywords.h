#pragma once

// The data display's keyword list and the matcher that marks its entries in
// one line of text. The list is what a highlight theme becomes when it is put
// in force: the theme loader clears it and adds one entry per keyword, then
// asks the display to apply it anew. The display marks lines when it draws
// them, so only the lines in view are ever matched.
//
// Matching rules (KeywordMatcher):
// - A line is scanned from the left. At each position the longest entry that
//   matches there wins (on equal lengths, the earlier entry); its span is
//   marked and the scan goes on after it, so marks never overlap. Where no
//   entry matches, the scan moves on by one character.
// - Without MatchCase, letters compare without case.
// - With WholeWordOnly, an occurrence counts only when it begins at the start
//   of the line or after a word separator, and ends at the end of the line or
//   before one (IsWordSeparator).
// - An entry with an empty text marks nothing.

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

namespace qv {

// The keyword options, a bit set.
enum KeywordOption : quint8 {
    koMatchCase = 0x01,     // occurrences must have the same letter case
    koWholeWordOnly = 0x02, // occurrences must stand as a whole word
};

// The keyword style, a bit set.
enum KeywordStyle : quint8 {
    ksBold = 0x01,
    ksItalic = 0x02,
    ksUnderline = 0x04,
    ksStrikeOut = 0x08,
    ksHighlight = 0x10,     // the display's highlight marking: red text on the window colour
    ksAlternateFont = 0x20, // the display's alternate (sans-serif) font
};

// One entry of the keyword list. Colours are 32-bit RGB values with red in
// the lowest byte (255 is red, 16777215 white).
struct TKeyword {
    QString text;
    quint8 options = 0; // KeywordOption bits
    quint8 style = 0;   // KeywordStyle bits
    qint32 context = 1;
    quint16 attribute = 0;
    quint32 bgColor = 0;
    quint32 fgColor = 0;

    bool operator==(const TKeyword&) const = default;
};

// The keyword list of the data display. Every change raises Revision(), by
// which the display knows its matcher is out of date; the display shows the
// change when it is asked to apply the list anew (or repaints anyway).
class TKeywordList {
public:
    int Count() const { return int(m_entries.size()); }
    const TKeyword& At(int index) const { return m_entries.at(index); }
    const QList<TKeyword>& Entries() const { return m_entries; }
    void Add(const TKeyword& entry);
    // Deletes the entry at index; an index out of range changes nothing.
    void Delete(int index);
    void Clear();
    quint64 Revision() const { return m_revision; }

private:
    QList<TKeyword> m_entries;
    quint64 m_revision = 0;
};

// Tab, LF, CR, blank and $ % & , . / : ; < = >.
bool IsWordSeparator(QChar c);
// Whether text[start, start+length) begins at the start of the text or after
// a separator, and ends at its end or before a separator.
bool IsWholeWordAt(QStringView text, qsizetype start, qsizetype length);

struct KeywordSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    int keyword = 0; // index into the keyword list

    bool operator==(const KeywordSpan&) const = default;
};

class KeywordMatcher {
public:
    KeywordMatcher() = default;
    explicit KeywordMatcher(const QList<TKeyword>& keywords);

    bool IsEmpty() const { return m_byLength.empty(); }
    // The marked spans of line, left to right.
    QList<KeywordSpan> Match(QStringView line) const;

private:
    bool MatchesAt(QStringView line, qsizetype pos, int keyword) const;
    const std::vector<int>& Candidates(QChar c) const;

    QList<TKeyword> m_keywords;
    std::vector<int> m_byLength; // non-empty entries, longest first
    // Candidates by the case-folded first character: Latin-1 in the table,
    // the rest in m_other; each list keeps the longest-first order.
    std::array<std::vector<int>, 256> m_byFirst;
    std::vector<int> m_other;
};

} // namespace qv
