/*
 * Reads and writes macro files: recorded key, mouse and wheel events as text, one event per line,
 * between a header that names the format version and an "end" line that gives the event count.
 * FormatMacro turns each event into fields through the name tables, flag words and quoting.
 * ParseMacro splits each line into tokens, FieldReader hands them out by kind, and parseEvent
 * rebuilds the event; any line problem surfaces as a LineError and becomes one EMacroFileError
 * naming the file and line.
 */
#include "files/MacroFile.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <optional>

namespace qv {
namespace {

// The header line is this text followed by one blank and the format version number.
const QByteArray Magic = "Quorvane macro";

struct FlagName {
    quint32 bit;
    const char* name;
};

// Writing joins the set bits with "+" in table order and reading looks each word up here, so both
// sides depend on these tables; bits with no entry are not written.
constexpr std::array<FlagName, 6> ModifierNames = {{
    {Qt::ShiftModifier, "shift"},
    {Qt::ControlModifier, "ctrl"},
    {Qt::AltModifier, "alt"},
    {Qt::MetaModifier, "meta"},
    {Qt::KeypadModifier, "keypad"},
    {Qt::GroupSwitchModifier, "groupswitch"},
}};

constexpr std::array<FlagName, 5> ButtonNames = {{
    {Qt::LeftButton, "left"},
    {Qt::RightButton, "right"},
    {Qt::MiddleButton, "middle"},
    {Qt::BackButton, "back"},
    {Qt::ForwardButton, "forward"},
}};

struct KindName {
    MacroEventKind kind;
    const char* name;
};

// Each event kind's word on disk; reading accepts only these words.
constexpr std::array<KindName, 7> KindNames = {{
    {MacroEventKind::KeyPress, "key-press"},
    {MacroEventKind::KeyRelease, "key-release"},
    {MacroEventKind::MousePress, "mouse-press"},
    {MacroEventKind::MouseRelease, "mouse-release"},
    {MacroEventKind::MouseDoubleClick, "mouse-double"},
    {MacroEventKind::MouseMove, "mouse-move"},
    {MacroEventKind::Wheel, "wheel"},
}};

bool isKey(MacroEventKind kind)
{
    return kind == MacroEventKind::KeyPress || kind == MacroEventKind::KeyRelease;
}

bool hasButton(MacroEventKind kind)
{
    return kind == MacroEventKind::MousePress || kind == MacroEventKind::MouseRelease
        || kind == MacroEventKind::MouseDoubleClick;
}

// --- Writing ----------------------------------------------------------------

template <size_t N>
QByteArray flagsText(quint32 flags, const std::array<FlagName, N>& names)
{
    QByteArray text;
    for (const FlagName& flag : names) {
        if (flags & flag.bit)
            text += (text.isEmpty() ? "" : "+") + QByteArray(flag.name);
    }
    // A value with no bits set is written "none", the word that Flags reads back as 0.
    return text.isEmpty() ? QByteArray("none") : text;
}

QByteArray quoted(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (u < 0x100) {
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += "\\u" + QByteArray::number(u, 16).rightJustified(4, '0');
        }
    }
    return out + '"';
}

QByteArray eventLine(const MacroEvent& e)
{
    // Fields are separated by single blanks: delay, kind word and quoted target, then for keys the
    // hex key code, modifiers, quoted text and an optional "repeat"; for other events x, y, the
    // wheel's two turns, the single button of a press, release or double click, the buttons held
    // and the modifiers. Example: 40 mouse-press "view" 10 20 left left none.
    QByteArray line = QByteArray::number(e.delayMs);
    for (const KindName& k : KindNames) {
        if (k.kind == e.kind)
            line += ' ' + QByteArray(k.name);
    }
    line += ' ' + quoted(e.target);
    const QByteArray modifiers = flagsText(e.modifiers.toInt(), ModifierNames);
    if (isKey(e.kind)) {
        line += " 0x" + QByteArray::number(e.key, 16) + ' ' + modifiers + ' ' + quoted(e.text);
        if (e.autoRepeat)
            line += " repeat";
        return line;
    }
    line += ' ' + QByteArray::number(e.pos.x()) + ' ' + QByteArray::number(e.pos.y());
    if (e.kind == MacroEventKind::Wheel)
        line += ' ' + QByteArray::number(e.angleDelta.x()) + ' ' + QByteArray::number(e.angleDelta.y());
    if (hasButton(e.kind))
        line += ' ' + flagsText(e.button, ButtonNames);
    return line + ' ' + flagsText(e.buttons.toInt(), ButtonNames) + ' ' + modifiers;
}

// --- Reading ----------------------------------------------------------------

// What is wrong with a line; the parser adds the file and line number.
struct LineError {
    QString reason;
};

// A line's fields: bare words, or texts in double quotes.
struct Token {
    // Only one of the two is used: bare for a word, text for a quoted field, even an empty one.
    QByteArray bare;
    std::optional<QString> text;
};

// at enters on the opening quote and leaves just past the closing one. Unescaped, only printable
// ASCII is accepted, which is the same set that quoted writes as itself, so any text quoted
// produced reads back unchanged.
QString unquote(const QByteArray& line, qsizetype& at)
{
    QString text;
    ++at; // the opening quote
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"')
            return text;
        if (c != '\\') {
            if (uchar(c) < 0x20 || uchar(c) >= 0x7f)
                throw LineError{QStringLiteral("a character that must be escaped inside quotes")};
            text += QLatin1Char(c);
            continue;
        }
        if (at >= line.size())
            break;
        const char escape = line[at++];
        if (escape == '"' || escape == '\\') {
            text += QLatin1Char(escape);
            continue;
        }
        const int digits = escape == 'x' ? 2 : escape == 'u' ? 4 : 0;
        if (digits == 0)
            throw LineError{QStringLiteral("an unknown escape \\%1").arg(QLatin1Char(escape))};
        bool ok = false;
        const uint code = line.mid(at, digits).toUInt(&ok, 16);
        if (!ok || at + digits > line.size())
            throw LineError{QStringLiteral("a broken \\%1 escape").arg(QLatin1Char(escape))};
        at += digits;
        text += QChar(char16_t(code));
    }
    throw LineError{QStringLiteral("a text without its closing quote")};
}

// Blanks and tabs separate tokens and may repeat. A quoted text must be followed by a blank or the
// line end, so "a"b is refused, while a bare word may contain quotes.
std::vector<Token> tokenize(const QByteArray& line)
{
    std::vector<Token> tokens;
    qsizetype at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        Token token;
        if (line[at] == '"') {
            token.text = unquote(line, at);
            if (at < line.size() && line[at] != ' ' && line[at] != '\t')
                throw LineError{QStringLiteral("no blank after a quoted text")};
        } else {
            const qsizetype start = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t')
                ++at;
            token.bare = line.mid(start, at - start);
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Hands out a line's tokens in order, each call taking the next one and checking its kind; the
// what text names the field in the LineError thrown when a token is missing or of the wrong kind.
class FieldReader {
public:
    explicit FieldReader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

    bool AtEnd() const { return m_next >= m_tokens.size(); }

    QByteArray Word(const char* what)
    {
        const Token& token = take(what);
        if (token.text)
            throw LineError{QStringLiteral("%1 in quotes").arg(QLatin1String(what))};
        return token.bare;
    }

    QString Text(const char* what)
    {
        const Token& token = take(what);
        if (!token.text)
            throw LineError{QStringLiteral("%1 not in quotes").arg(QLatin1String(what))};
        return *token.text;
    }

    qint64 Number(const char* what, qint64 min, qint64 max)
    {
        const QByteArray word = Word(what);
        bool ok = false;
        // Only a lowercase "0x" prefix selects hex, which is how eventLine writes key codes;
        // anything else is read as decimal.
        const qint64 value = word.startsWith("0x") ? word.mid(2).toLongLong(&ok, 16) : word.toLongLong(&ok, 10);
        if (!ok || value < min || value > max)
            throw LineError{QStringLiteral("%1 \"%2\" is not a number from %3 to %4")
                                .arg(QLatin1String(what), QString::fromLatin1(word))
                                .arg(min)
                                .arg(max)};
        return value;
    }

    template <size_t N>
    quint32 Flags(const char* what, const std::array<FlagName, N>& names)
    {
        const QByteArray word = Word(what);
        // Words joined by "+" in any order, each of which must be in the table; a repeated word
        // simply sets its bit again.
        if (word == "none")
            return 0;
        quint32 flags = 0;
        for (const QByteArray& part : word.split('+')) {
            const auto found = std::find_if(names.begin(), names.end(),
                                            [&part](const FlagName& flag) { return part == flag.name; });
            if (found == names.end())
                throw LineError{QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), QString::fromLatin1(part))};
            flags |= found->bit;
        }
        return flags;
    }

private:
    const Token& take(const char* what)
    {
        if (AtEnd())
            throw LineError{QStringLiteral("%1 is missing").arg(QLatin1String(what))};
        return m_tokens[m_next++];
    }

    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

constexpr qint64 Coordinate = 1'000'000;

MacroEvent parseEvent(FieldReader& fields, const QByteArray& kindWord, qint64 delay)
{
    MacroEvent e;
    e.delayMs = delay;
    const auto kind = std::find_if(KindNames.begin(), KindNames.end(),
                                   [&kindWord](const KindName& k) { return kindWord == k.name; });
    if (kind == KindNames.end())
        throw LineError{QStringLiteral("unknown event \"%1\"").arg(QString::fromLatin1(kindWord))};
    e.kind = kind->kind;
    e.target = fields.Text("the target");
    if (e.target.isEmpty())
        throw LineError{QStringLiteral("an empty target")};
    if (isKey(e.kind)) {
        e.key = int(fields.Number("the key", 0, 0x7fffffff));
        e.modifiers = Qt::KeyboardModifiers::fromInt(int(fields.Flags("modifier", ModifierNames)));
        e.text = fields.Text("the key text");
        if (!fields.AtEnd()) {
            if (fields.Word("the repeat mark") != "repeat")
                throw LineError{QStringLiteral("an unknown word where \"repeat\" may stand")};
            e.autoRepeat = true;
        }
    } else {
        e.pos.setX(int(fields.Number("x", -Coordinate, Coordinate)));
        e.pos.setY(int(fields.Number("y", -Coordinate, Coordinate)));
        if (e.kind == MacroEventKind::Wheel) {
            e.angleDelta.setX(int(fields.Number("the wheel's x turn", -Coordinate, Coordinate)));
            e.angleDelta.setY(int(fields.Number("the wheel's y turn", -Coordinate, Coordinate)));
        }
        if (hasButton(e.kind)) {
            const quint32 button = fields.Flags("button", ButtonNames);
            // button & (button - 1) clears the lowest set bit, so it is zero only when a single
            // bit is set: "left" (1) passes, while "left+right" (3 & 2 = 2) does not.
            if (button == 0 || (button & (button - 1)) != 0)
                throw LineError{QStringLiteral("not exactly one button")};
            e.button = Qt::MouseButton(button);
        }
        // Read in the order eventLine writes them: the buttons held, then the modifiers.
        e.buttons = Qt::MouseButtons::fromInt(int(fields.Flags("button", ButtonNames)));
        e.modifiers = Qt::KeyboardModifiers::fromInt(int(fields.Flags("modifier", ModifierNames)));
    }
    if (!fields.AtEnd())
        throw LineError{QStringLiteral("more fields than a %1 event has").arg(QLatin1String(kind->name))};
    return e;
}

QString damaged(const QString& fileName, int lineNumber, const QString& reason)
{
    return QStringLiteral("The macro file %1 is damaged (line %2: %3). Nothing was played.")
        .arg(fileName)
        .arg(lineNumber)
        .arg(reason);
}

// The version the first line names; throws for a line that names none.
int readVersion(const QByteArray& line)
{
    // The line must start with Magic and exactly one blank; the rest, trimmed, must be a whole
    // number of at least 1.
    if (!line.startsWith(Magic + ' '))
        throw LineError{QStringLiteral("not a Quorvane macro file")};
    bool ok = false;
    const int version = line.mid(Magic.size() + 1).trimmed().toInt(&ok);
    if (!ok || version < 1)
        throw LineError{QStringLiteral("no format version")};
    return version;
}

} // namespace

QByteArray FormatMacro(const std::vector<MacroEvent>& events)
{
    // The header, one line per event and "end" with the count, every line ending in CR LF;
    // ParseMacro checks this count against the events it reads.
    QByteArray text = Magic + ' ' + QByteArray::number(MacroFormatVersion) + "\r\n";
    for (const MacroEvent& e : events)
        text += eventLine(e) + "\r\n";
    return text + "end " + QByteArray::number(qsizetype(events.size())) + "\r\n";
}

std::vector<MacroEvent> ParseMacro(const QByteArray& text, const QString& fileName)
{
    QList<QByteArray> lines = text.split('\n');
    // The last line break ends the last line rather than starting one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    std::vector<MacroEvent> events;
    bool versionSeen = false;
    std::optional<qsizetype> endCount;
    int number = 0;
    try {
        for (QByteArray line : lines) {
            ++number;
            if (line.endsWith('\r'))
                line.chop(1);
            // The header must be the very first line: blank or "#" lines before it are not
            // skipped, and they make the file damaged.
            if (!versionSeen) {
                const int version = readVersion(line);
                // EMacroFileError is not a LineError, so this message passes the catch below
                // unchanged rather than being reported as damage.
                if (version > MacroFormatVersion)
                    throw EMacroFileError(
                        QStringLiteral("The macro file %1 was written by a newer version of Quorvane (format %2); "
                                       "this version plays format %3. Nothing was played.")
                            .arg(fileName)
                            .arg(version)
                            .arg(MacroFormatVersion));
                versionSeen = true;
                continue;
            }
            // Blank and "#" lines are allowed anywhere after the header, even after the end line.
            if (line.trimmed().isEmpty() || line.startsWith('#'))
                continue;
            if (endCount)
                throw LineError{QStringLiteral("text after the end line")};
            FieldReader fields(tokenize(line));
            const QByteArray first = fields.Word("the delay");
            // The end line's count must equal the events read so far; any event or second end line
            // after it is refused by the check above.
            if (first == "end") {
                endCount = fields.Number("the event count", 0, std::numeric_limits<qint64>::max());
                if (!fields.AtEnd())
                    throw LineError{QStringLiteral("more than a count after \"end\"")};
                if (*endCount != qsizetype(events.size()))
                    throw LineError{QStringLiteral("the file holds %1 events but its end line says %2")
                                        .arg(events.size())
                                        .arg(*endCount)};
                continue;
            }
            bool ok = false;
            // The delay is decimal only, unlike the fields read through Number, and runs from 0 to
            // MaxMacroDelayMs.
            const qint64 delay = first.toLongLong(&ok);
            if (!ok || delay < 0 || delay > MaxMacroDelayMs)
                throw LineError{QStringLiteral("the delay \"%1\" is not a number of milliseconds")
                                    .arg(QString::fromLatin1(first))};
            // The event word is taken before parseEvent runs, so a line holding only a delay
            // reports the event as missing.
            events.push_back(parseEvent(fields, fields.Word("the event"), delay));
        }
    } catch (const LineError& error) {
        // number still holds the line being read, so the message points at the damaged line.
        throw EMacroFileError(damaged(fileName, number, error.reason));
    }
    // Reached only for text with no bytes: any line at all goes through readVersion, which throws
    // unless that line is a header.
    if (!versionSeen)
        throw EMacroFileError(damaged(fileName, 1, QStringLiteral("the file is empty")));
    // Events without a final end line count as damage, reported at the last line.
    if (!endCount)
        throw EMacroFileError(damaged(fileName, number, QStringLiteral("the file ends before its end line")));
    return events;
}

std::vector<MacroEvent> LoadMacroFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EMacroFileError(QStringLiteral("Unable to read the macro file %1 (%2).").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EMacroFileError(QStringLiteral("Unable to read the macro file %1 (%2).").arg(path, file.errorString()));
    return ParseMacro(text, path);
}

void SaveMacroFile(const QString& path, const std::vector<MacroEvent>& events)
{
    // QSaveFile replaces the file only at commit, so a failed save leaves any old macro file
    // whole; unlike IniFile, there is no fallback to writing in place.
    QSaveFile file(path);
    const QByteArray text = FormatMacro(events);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EMacroFileError(QStringLiteral("Unable to write to ") + path);
}

bool CanWriteMacroFile(const QString& path)
{
    // Opening starts a save without touching the target, and cancelWriting abandons it, so the
    // probe leaves any existing file as it was.
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.cancelWriting();
    return true;
}

} // namespace qv
