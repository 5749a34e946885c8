/*
 * Converts the five XML-special characters to and from named entities, using one shared table for
 * both directions so that what escapeText writes unescapeText reads back, provided both sides use
 * the same semicolon setting.
 */
#include "highlight/XMLEscape.h"

#include "highlight/XMLDatasetError.h"

#include <cstring>

namespace qv {

namespace {

struct Entity {
    char character;
    const char* name;
};

// Order does not matter for escaping, since each character appears once; for reading, no name is a
// prefix of another, so at most one entity can match.
constexpr Entity kEntities[] = {
    {'&', "amp"}, {'\'', "apos"}, {'>', "gt"}, {'<', "lt"}, {'"', "quot"}};

} // namespace

void appendEscaped(QByteArray& out, const char* text, qsizetype size, bool ignoreSemicolons)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        const char* name = nullptr;
        for (const Entity& e : kEntities)
            if (e.character == c)
                name = e.name;
        if (!name) {
            out.append(c);
            continue;
        }
        out.append('&').append(name);
        if (!ignoreSemicolons)
            out.append(';');
    }
}

QByteArray escapeText(const QByteArray& text, bool ignoreSemicolons)
{
    QByteArray out;
    out.reserve(text.size());
    appendEscaped(out, text.constData(), text.size(), ignoreSemicolons);
    return out;
}

QByteArray unescapeText(const QByteArray& text, bool ignoreSemicolons)
{
    // Text without any "&" is returned as it is, skipping the copy.
    if (!text.contains('&'))
        return text;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != '&') {
            out.append(text[i]);
            continue;
        }
        bool matched = false;
        for (const Entity& e : kEntities) {
            const qsizetype len = qsizetype(std::strlen(e.name));
            if (i + 1 + len > n || qstrnicmp(text.constData() + i + 1, e.name, len) != 0)
                continue;
            qsizetype end = i + 1 + len;
            // With ignoreSemicolons false, "&lt;b" gives "<b", while "&ltb" breaks out unmatched
            // and throws; with it true, "&lt;b" gives "<;b", because the ";" is an ordinary
            // character.
            if (!ignoreSemicolons) {
                if (end >= n || text[end] != ';')
                    break;
                ++end;
            }
            out.append(e.character);
            i = end - 1;
            matched = true;
            break;
        }
        if (!matched)
            throw EXMLDatasetError("Invalid Escaped AnsiString");
    }
    return out;
}

} // namespace qv
