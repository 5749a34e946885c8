#include "ui/LineSearch.h"

#include "highlight/DisplayKeywords.h"
#include "ui/LineStore.h"

#include <algorithm>

namespace qv {

namespace {

template <typename View>
bool WholeWordAt(View line, qsizetype start, qsizetype length)
{
    const qsizetype end = start + length;
    return (start == 0 || IsWordSeparator(QChar(line[start - 1])))
           && (end == line.size() || IsWordSeparator(QChar(line[end])));
}

// The first match in line starting at or after column.
template <typename View, typename Text>
qsizetype FirstMatch(View line, Text text, qsizetype column, const SearchOptions& options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = line.indexOf(text, column, cs); at >= 0; at = line.indexOf(text, at + 1, cs)) {
        if (!options.wholeWord || WholeWordAt(line, at, text.size()))
            return at;
    }
    return -1;
}

// The last match in line that ends at or before limit. Found by searching
// forward: Qt's backward search of Latin-1 text converts it first.
template <typename View, typename Text>
qsizetype LastMatch(View line, Text text, qsizetype limit, const SearchOptions& options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype last = -1;
    for (qsizetype at = line.indexOf(text, 0, cs); at >= 0 && at + text.size() <= limit;
         at = line.indexOf(text, at + 1, cs)) {
        if (!options.wholeWord || WholeWordAt(line, at, text.size()))
            last = at;
    }
    return last;
}

// Runs search on each line as the store holds it. A Latin-1 line is searched
// in place, without making a QString of it, when the text fits Latin-1 too:
// within Latin-1 both ways fold letter case alike. Any other pairing (a
// UTF-8 line, or a text whose case folding may reach Latin-1 letters from
// outside, as the Kelvin sign does) is searched as QString.
class LineHaystack {
public:
    explicit LineHaystack(QStringView text) : m_text(text)
    {
        if (FitsLatin1(text))
            m_latin1 = text.toLatin1();
    }

    template <typename Search>
    qsizetype Find(const LineStore& lines, qsizetype line, Search search) const
    {
        const LineStore::StoredLine stored = lines.Stored(line);
        if (!stored.utf8 && !m_latin1.isNull())
            return search(QLatin1StringView(stored.bytes), QLatin1StringView(m_latin1));
        const QString content = lines.Line(line);
        return search(QStringView(content), m_text);
    }

private:
    QStringView m_text;
    QByteArray m_latin1; // the text in Latin-1, or null when it does not fit
};

} // namespace

std::optional<TextRange> FindText(const LineStore& lines, QStringView text, TextPosition from,
                                  const SearchOptions& options)
{
    if (text.isEmpty() || lines.IsEmpty())
        return std::nullopt;
    const qsizetype count = lines.Count();
    const LineHaystack haystack(text);
    const auto found = [&text](qsizetype line, qsizetype at) {
        return TextRange{{line, at}, {line, at + text.size()}};
    };
    if (options.forward) {
        qsizetype column = std::max<qsizetype>(from.column, 0);
        for (qsizetype line = std::max<qsizetype>(from.line, 0); line < count; ++line, column = 0) {
            const qsizetype at = haystack.Find(lines, line, [&](auto content, auto needle) {
                return FirstMatch(content, needle, column, options);
            });
            if (at >= 0)
                return found(line, at);
        }
    } else {
        const qsizetype first = std::min(from.line, count - 1);
        for (qsizetype line = first; line >= 0; --line) {
            const qsizetype at = haystack.Find(lines, line, [&](auto content, auto needle) {
                const qsizetype limit = line == from.line ? std::min(from.column, content.size()) : content.size();
                return LastMatch(content, needle, limit, options);
            });
            if (at >= 0)
                return found(line, at);
        }
    }
    return std::nullopt;
}

} // namespace qv
