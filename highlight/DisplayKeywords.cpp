/*
 * Edits the keyword list, where each change raises a revision counter, and marks its entries in
 * one line of text. The KeywordMatcher constructor sorts the non-empty entries longest first and
 * files them by their case-folded first character. Match walks the line and asks Candidates for
 * the entries that start with the current character. It takes the first entry that MatchesAt
 * accepts and continues after it.
 */
#include "highlight/DisplayKeywords.h"

#include <algorithm>

namespace qv {

void TKeywordList::Add(const TKeyword& entry)
{
    m_entries.append(entry);
    // Raised even when an equal entry is already present, so every Add marks the matcher out of
    // date.
    ++m_revision;
}

void TKeywordList::Delete(int index)
{
    // An index out of range returns before the revision is raised, so a no-op Delete does not make
    // the display rebuild its matcher.
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries.removeAt(index);
    ++m_revision;
}

void TKeywordList::Clear()
{
    m_entries.clear();
    ++m_revision;
}

bool IsWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case '\t': case '\n': case '\r': case ' ': case '$': case '%': case '&': case ',':
    case '.': case '/': case ':': case ';': case '<': case '=': case '>':
        return true;
    default:
        return false;
    }
}

bool IsWholeWordAt(QStringView text, qsizetype start, qsizetype length)
{
    const qsizetype end = start + length;
    // text[start-1] is read only when start > 0, and text[end] only when end is not the size.
    // Example: in "a=foo;", "foo" at 2 with length 3 is whole, since '=' and ';' are separators.
    return (start == 0 || IsWordSeparator(text[start - 1])) && (end == text.size() || IsWordSeparator(text[end]));
}

static char16_t FoldedKey(QChar c)
{
    return c.toCaseFolded().unicode();
}

KeywordMatcher::KeywordMatcher(const QList<TKeyword>& keywords) : m_keywords(keywords)
{
    for (int i = 0; i < m_keywords.size(); ++i) {
        // Empty texts are left out; a zero-length match would add nothing to pos and Match would
        // loop for ever.
        if (!m_keywords[i].text.isEmpty())
            m_byLength.push_back(i);
    }
    // Stable: on equal lengths the earlier entry is tried first.
    std::stable_sort(m_byLength.begin(), m_byLength.end(),
                     [this](int a, int b) { return m_keywords[a].text.size() > m_keywords[b].text.size(); });
    // Filing in longest-first order keeps every bucket sorted that way too.
    for (int i : m_byLength) {
        // Lines are looked up by the folded first character too, so one key
        // serves a keyword with or without case.
        const char16_t key = FoldedKey(m_keywords[i].text[0]);
        (key < 256 ? m_byFirst[key] : m_other).push_back(i);
    }
}

const std::vector<int>& KeywordMatcher::Candidates(QChar c) const
{
    const char16_t key = FoldedKey(c);
    // Keys of 256 and above share one list; MatchesAt still checks the whole text, so sharing only
    // costs extra tries.
    return key < 256 ? m_byFirst[key] : m_other;
}

bool KeywordMatcher::MatchesAt(QStringView line, qsizetype pos, int keyword) const
{
    const TKeyword& entry = m_keywords[keyword];
    const qsizetype length = entry.text.size();
    if (pos + length > line.size())
        return false;
    const Qt::CaseSensitivity cs = (entry.options & koMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (line.mid(pos, length).compare(entry.text, cs) != 0)
        return false;
    return !(entry.options & koWholeWordOnly) || IsWholeWordAt(line, pos, length);
}

QList<KeywordSpan> KeywordMatcher::Match(QStringView line) const
{
    QList<KeywordSpan> spans;
    if (IsEmpty())
        return spans;
    qsizetype pos = 0;
    while (pos < line.size()) {
        int found = -1;
        // Candidates are longest first, so the first hit is the longest: with "ab" and "abc", at
        // "abcd" the span is "abc", length 3.
        for (int keyword : Candidates(line[pos])) {
            if (MatchesAt(line, pos, keyword)) {
                found = keyword;
                break;
            }
        }
        if (found < 0) {
            ++pos;
            continue;
        }
        const qsizetype length = m_keywords[found].text.size();
        spans.append({pos, length, found});
        // Jumping past the whole span keeps spans from overlapping.
        pos += length;
    }
    return spans;
}

} // namespace qv
