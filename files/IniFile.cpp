/*
 * Keeps a settings file as its list of text lines and answers every read by scanning them:
 * FindSection bounds a section from its header to the next header, FindKey finds the first
 * matching key line, and the read functions convert the value text. Every write runs inside an
 * IniFileUpdate. The outermost BeginUpdate reloads the lines from disk, the write edits them in
 * memory, and the outermost EndUpdate either writes them all back with WriteFile or reloads them
 * to drop the edits.
 */
#include "files/IniFile.h"

#include "files/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <cmath>
#include <limits>
#include <utility>

namespace qv {

namespace {

// The name of a "[name]" line, trimmed; nothing for any other line.
std::optional<QString> SectionNameOf(const QString& line)
{
    // A header may carry text after its "]": "[Ports] ; ports" names "Ports", and "[]" names the
    // empty section.
    const QString text = line.trimmed();
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return text.mid(1, close - 1).trimmed();
}

struct KeyLine {
    QString key;
    QString value;
};

// A "key=value" line, both parts trimmed. Comment lines (";") and lines
// without "=" hold no key.
std::optional<KeyLine> KeyLineOf(const QString& line)
{
    const QString text = line.trimmed();
    // A header line is never a key, even when its name holds "=".
    if (text.isEmpty() || text.startsWith(u';') || text.startsWith(u'['))
        return std::nullopt;
    const qsizetype equals = text.indexOf(u'=');
    // equals == 0 means "=value" with no name, which holds no key; the value is everything after
    // the first "=", so "a=b=c" reads key a with value "b=c".
    if (equals <= 0)
        return std::nullopt;
    return KeyLine{text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value must stay on its line: a line break in it would start new keys.
QString OneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

// 0-15 for an ASCII digit or letter a-f/A-F, -1 for anything else.
int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile(QString path, QString decimalSeparator)
    : m_path(std::move(path)), m_decimalSeparator(std::move(decimalSeparator))
{
    // An empty separator would make FormatFloat delete the point, so it falls back to ".".
    if (m_decimalSeparator.isEmpty())
        m_decimalSeparator = QStringLiteral(".");
    Load();
}

QString IniFile::SystemDecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

void IniFile::Load()
{
    // Both are reset first, so a file that has been deleted or has become readable again no longer
    // blocks writing.
    m_lines.clear();
    m_unreadable = false;
    if (!QFileInfo::exists(m_path))
        return; // a missing file reads as empty
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The lines stay empty, so every read returns its default.
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    QList<QByteArray> lines = bytes.split('\n');
    // split gives an empty last element when the bytes end in "\n", and a single empty element for
    // an empty file; either way it is dropped, so an empty file has no lines.
    if (lines.last().isEmpty())
        lines.removeLast(); // the file ended with a line end
    m_lines.reserve(lines.size());
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Line by line: a line another program added in its own code page
        // does not turn the rest of the file into Latin-1.
        m_lines << FileTextFromBytes(line);
    }
}

void IniFile::BeginUpdate()
{
    // Only the outermost update reloads: reloading inside a nested one would drop the edits the
    // outer update has made so far.
    if (m_updateDepth++ == 0)
        Load();
}

void IniFile::EndUpdate(bool commit)
{
    if (--m_updateDepth > 0)
        return;
    if (!commit) {
        Load();
        return;
    }
    try {
        WriteFile();
    } catch (const EIniFileError&) {
        // After a failed write the lines are read again, so the object matches the file still on
        // disk before the error passes on.
        Load();
        throw;
    }
}

IniFileUpdate::~IniFileUpdate()
{
    // For an outer update this reloads; for a nested one it only lowers the depth, leaving the
    // edits for the outer update to commit or drop.
    if (!m_ended)
        m_ini.EndUpdate(false);
}

void IniFileUpdate::Commit()
{
    if (m_ended)
        return;
    // Marked as ended before the write, so that when EndUpdate throws, the destructor does not
    // call it a second time and lower the depth twice.
    m_ended = true;
    m_ini.EndUpdate(true);
}

std::optional<IniFile::SectionRange> IniFile::FindSection(const QString& section) const
{
    // The first header with a matching name wins, so a later section of the same name is never
    // seen. The range runs to the next header of any name and includes comments and blank lines.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionNameOf(m_lines[i]);
        if (!name || !SameName(*name, section))
            continue;
        qsizetype end = i + 1;
        while (end < m_lines.size() && !SectionNameOf(m_lines[end]))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

qsizetype IniFile::FindKey(const SectionRange& range, const QString& key) const
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const auto line = KeyLineOf(m_lines[i]);
        if (line && SameName(line->key, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::FindValue(const QString& section, const QString& key) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    const qsizetype index = FindKey(*range, key);
    if (index < 0)
        return std::nullopt;
    return KeyLineOf(m_lines[index])->value;
}

bool IniFile::SectionExists(const QString& section) const
{
    return FindSection(section).has_value();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindValue(section, key).has_value();
}

QStringList IniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    if (const auto range = FindSection(section)) {
        for (qsizetype i = range->header + 1; i < range->end; ++i) {
            if (const auto line = KeyLineOf(m_lines[i]))
                keys << line->key;
        }
    }
    return keys;
}

QStringList IniFile::ReadSectionValues(const QString& section) const
{
    QStringList values;
    if (const auto range = FindSection(section)) {
        for (qsizetype i = range->header + 1; i < range->end; ++i) {
            if (const auto line = KeyLineOf(m_lines[i]))
                values << line->key + u'=' + line->value;
        }
    }
    return values;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    return FindValue(section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const auto text = FindValue(section, key);
    if (!text)
        return defaultValue;
    // A value that is present but does not parse also gives the default: "12abc" reads as
    // defaultValue.
    return ParseInteger(*text).value_or(defaultValue);
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default goes in as 1 or 0; any other non-zero value, such as "2" or "0x10", reads as
    // true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const auto text = FindValue(section, key);
    if (!text)
        return defaultValue;
    return ParseFloat(*text, m_decimalSeparator).value_or(defaultValue);
}

std::optional<int> IniFile::ParseInteger(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < t.size() && (t[pos] == u'-' || t[pos] == u'+'))
        negative = t[pos++] == u'-';

    const bool hex = t.mid(pos, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0;
    if (hex)
        pos += 2;
    if (pos == t.size())
        return std::nullopt;

    // Decimal text must fit a signed 32-bit value; hexadecimal takes up to
    // eight digits, the top bit becoming the sign ("0xFFFFFFFF" is -1).
    const int base = hex ? 16 : 10;
    // Decimal text may reach 2147483648 only when negative, so "-2147483648" reads but
    // "2147483648" does not.
    const qint64 limit = hex ? qint64(std::numeric_limits<quint32>::max())
                             : qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    qint64 value = 0;
    for (; pos < t.size(); ++pos) {
        const int digit = DigitValue(t[pos]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // The limit is checked after every digit, so the 64-bit value cannot overflow however long
        // the text is.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    return hex ? int(quint32(value)) : int(value);
}

std::optional<double> IniFile::ParseFloat(const QString& text, const QString& decimalSeparator)
{
    QString t = text.trimmed();
    // With separator ",", "1,5" becomes "1.5"; a text written with a point still reads, since the
    // point is left alone.
    if (!decimalSeparator.isEmpty() && decimalSeparator != u'.')
        t.replace(decimalSeparator, QStringLiteral("."));
    QLocale c = QLocale::c();
    // With the point as separator, "1,000" fails and reads as the default rather than as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString IniFile::FormatFloat(double value, const QString& decimalSeparator)
{
    // Example: 0.5 with separator "," is written "0,5"; very large or very small values get an
    // exponent, as in "1e+20".
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', decimalSeparator);
    return text;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // When no update is open this one is outermost: the file is read again here and written at
    // Commit.
    IniFileUpdate update(*this);
    const QString newValue = OneLine(value);
    const auto range = FindSection(section);
    if (!range) {
        m_lines << u'[' + section + u']' << key + u'=' + newValue;
    } else if (const qsizetype index = FindKey(*range, key); index >= 0) {
        // The line is rebuilt, so any blanks the file had around "=" are not kept.
        m_lines[index] = KeyLineOf(m_lines[index])->key + u'=' + newValue; // keeps the file's spelling
    } else {
        // Walks back over trailing blank lines: with "[A]", "x=1", "", "[B]" the new key goes
        // after "x=1", and the blank line still separates the sections. An empty section gets the
        // key right after its header.
        qsizetype last = range->end - 1;
        while (last > range->header && m_lines[last].trimmed().isEmpty())
            --last;
        m_lines.insert(last + 1, key + u'=' + newValue);
    }
    update.Commit();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FormatFloat(value, m_decimalSeparator));
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    IniFileUpdate update(*this);
    const auto range = FindSection(section);
    const qsizetype index = range ? FindKey(*range, key) : -1;
    if (index < 0)
        return; // nothing to write
    m_lines.removeAt(index);
    update.Commit();
}

void IniFile::EraseSection(const QString& section)
{
    IniFileUpdate update(*this);
    const auto range = FindSection(section);
    if (!range)
        return;
    // Removes the header and every line up to the next header, comments and blank lines included.
    m_lines.remove(range->header, range->end - range->header);
    update.Commit();
}

void IniFile::WriteFile() const
{
    QByteArray bytes;
    for (const QString& line : m_lines)
        bytes += line.toLocal8Bit() + "\r\n";

    // An existing file we could not read must not be replaced by the few
    // keys written since.
    bool written = !m_unreadable;
    if (written) {
        QSaveFile file(m_path);
        // A file the user may write in a folder they may not (a shared
        // project folder) is written in place rather than refused.
        file.setDirectWriteFallback(true);
        written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    }
    if (!written)
        throw EIniFileError(("Unable to write to " + m_path).toStdString());
}

} // namespace qv
