#include "ui/LineSearch.h"

#include "highlight/DisplayKeywords.h"

namespace qv {

namespace {

// The first match in line starting at or after column.
qsizetype FirstMatch(QStringView line, QStringView text, qsizetype column, const SearchOptions& options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = line.indexOf(text, column, cs); at >= 0; at = line.indexOf(text, at + 1, cs)) {
        if (!options.wholeWord || IsWholeWordAt(line, at, text.size()))
            return at;
    }
    return -1;
}

// The last match in line that ends at or before limit.
qsizetype LastMatch(QStringView line, QStringView text, qsizetype limit, const SearchOptions& options)
{
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype from = limit - text.size();
    if (from < 0)
        return -1;
    for (qsizetype at = line.lastIndexOf(text, from, cs); at >= 0;
         at = at == 0 ? -1 : line.lastIndexOf(text, at - 1, cs)) {
        if (!options.wholeWord || IsWholeWordAt(line, at, text.size()))
            return at;
    }
    return -1;
}

} // namespace

std::optional<TextRange> FindText(const LineStore& lines, QStringView text, TextPosition from,
                                  const SearchOptions& options)
{
    if (text.isEmpty() || lines.IsEmpty())
        return std::nullopt;
    const qsizetype count = lines.Count();
    const auto found = [&text](qsizetype line, qsizetype at) {
        return TextRange{{line, at}, {line, at + text.size()}};
    };
    if (options.forward) {
        qsizetype column = std::max<qsizetype>(from.column, 0);
        for (qsizetype line = std::max<qsizetype>(from.line, 0); line < count; ++line, column = 0) {
            const QString content = lines.Line(line);
            const qsizetype at = FirstMatch(content, text, column, options);
            if (at >= 0)
                return found(line, at);
        }
    } else {
        const qsizetype first = std::min(from.line, count - 1);
        for (qsizetype line = first; line >= 0; --line) {
            const QString content = lines.Line(line);
            const qsizetype limit = line == from.line ? std::min(from.column, content.size()) : content.size();
            const qsizetype at = LastMatch(content, text, limit, options);
            if (at >= 0)
                return found(line, at);
        }
    }
    return std::nullopt;
}

} // namespace qv
