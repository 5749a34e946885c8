/*
 * Turns received bytes into text. FormatTimeStamp and DirectionTag build the line prefix.
 * ByteRenderer keeps an eight-byte entry for each of the 256 byte values, one table per format,
 * and renders a run of bytes by copying entries. AssembleLines finds terminators in the pending
 * receive buffer and renders the complete lines, or everything on flush, into LineParts pieces. It
 * then moves the unconsumed tail to the front of the buffer. The renderers are function-local
 * statics built on first use.
 */
#include "engine/LineAssembly.h"

#include <QLocale>

#include <cstring>
#include <string.h>   // memrchr

namespace qv {

namespace {

// Names of control codes 0 to 31, indexed by byte value; the ASCII renderer uses them when
// useASCIICtrlCodes is set.
const char* const ControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
    "VT", "FF", "CR", "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// The first separator character of a locale's date or time pattern.
QChar SeparatorOf(const QString& pattern, QChar fallback)
{
    // Quoted text is literal in a Qt date pattern, so each quote toggles skipping. The first other
    // character that is neither a letter nor a space wins: "dd.MM.yy" gives '.', and a pattern of
    // only letters and spaces gives the fallback.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

void AppendDigits(QString& out, int value, int width)
{
    // Pads with zeros on the left up to width and keeps a longer number whole: value 7 with width
    // 3 gives "007".
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

TimeStampStyle TimeStampStyle::FromSystemLocale()
{
    const QLocale locale = QLocale::system();
    TimeStampStyle style;
    style.DateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
    style.TimeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
    style.DecimalPoint = locale.decimalPoint();
    return style;
}

QString FormatTimeStamp(const QDateTime& now, const QDateTime& origin, bool relative,
                        const TimeStampStyle& style)
{
    QString out;
    out.reserve(24);
    if (relative) {
        const qint64 elapsed = origin.msecsTo(now);
        // The sign is written apart from the magnitude so that values under one second keep it.
        // Elapsed -250 gives "-0.250", where magnitude / 1000 alone would lose the minus, and
        // 12345 gives "12.345".
        const qint64 magnitude = elapsed < 0 ? -elapsed : elapsed;
        if (elapsed < 0)
            out += QLatin1Char('-');
        out += QString::number(magnitude / 1000);
        out += style.DecimalPoint;
        AppendDigits(out, int(magnitude % 1000), 3);
        return out;
    }
    const QDate date = now.date();
    const QTime time = now.time();
    AppendDigits(out, date.day(), 2);
    out += style.DateSeparator;
    AppendDigits(out, date.month(), 2);
    out += style.DateSeparator;
    AppendDigits(out, date.year() % 100, 2);
    out += QLatin1Char(' ');
    AppendDigits(out, time.hour(), 2);
    out += style.TimeSeparator;
    AppendDigits(out, time.minute(), 2);
    out += style.TimeSeparator;
    AppendDigits(out, time.second(), 2);
    // The millisecond separator here is always '.', unlike the relative form, which uses the
    // locale's decimal point.
    out += QLatin1Char('.');
    AppendDigits(out, time.msec(), 3);
    return out;
}

QString DirectionTag(Direction direction)
{
    switch (direction) {
    case Direction::DTE: return QStringLiteral("DTE: ");
    case Direction::DCE: return QStringLiteral("DCE: ");
    case Direction::Unknown: break;
    }
    return QStringLiteral("Unknown: ");
}

ByteRenderer::ByteRenderer(TCaptureFormat format, bool useASCIICtrlCodes)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        Entry& e = m_table[b];
        std::string text;
        switch (format) {
        case cfASCII:
            // Bytes 32..126 render as themselves. Other bytes below 32 take their control name or
            // their decimal value in angle brackets, and bytes 127..255 always take the decimal
            // form: 10 gives "<LF>" or "<10>", and 200 gives "<200>".
            if (b >= 32 && b <= 126)
                text = char(b);
            else if (b < 32 && useASCIICtrlCodes)
                text = std::string("<") + ControlNames[b] + ">";
            else
                text = "<" + std::to_string(b) + ">";
            break;
        case cfHex:
            // A leading space, then two uppercase hex digits: 10 gives " 0A".
            text = {' ', hexDigits[b >> 4], hexDigits[b & 15]};
            break;
        case cfDecimal:
            text = " " + std::to_string(b);
            break;
        }
        std::memcpy(e.text, text.data(), text.size());
        e.length = std::uint8_t(text.size());
    }
}

const ByteRenderer& ByteRenderer::For(TCaptureFormat format, bool useASCIICtrlCodes)
{
    // Built once, on the first call, and shared by all callers. Hex and decimal ignore
    // useASCIICtrlCodes, so each needs one renderer.
    static const ByteRenderer renderers[] = {
        {cfASCII, true}, {cfASCII, false}, {cfHex, true}, {cfDecimal, true},
        {TCaptureFormat(255), true},
    };
    switch (format) {
    case cfASCII: return renderers[useASCIICtrlCodes ? 0 : 1];
    case cfHex: return renderers[2];
    case cfDecimal: return renderers[3];
    }
    // Any other format value gets the renderer built from format 255; that format matches no case
    // in the constructor, so every entry stays empty with length 0.
    return renderers[4];
}

qsizetype ByteRenderer::RenderInto(char* dest, const char* data, qsizetype count) const
{
    char* const begin = dest;
    for (qsizetype i = 0; i < count; ++i) {
        const Entry& e = m_table[std::uint8_t(data[i])];
        // Copies the whole eight-byte entry but advances only by its length, so the next entry
        // overwrites the surplus. The last entry spills at most into the spare MaxRenderedLength
        // bytes that callers reserve.
        std::memcpy(dest, &e, sizeof(e));
        dest += e.length;
    }
    return dest - begin;
}

qsizetype ByteRenderer::RenderedLength(const char* data, qsizetype count) const
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < count; ++i)
        length += m_table[std::uint8_t(data[i])].length;
    return length;
}

QString ByteRenderer::Render(const char* data, qsizetype count) const
{
    QByteArray text((count + 1) * MaxRenderedLength, Qt::Uninitialized);
    text.truncate(RenderInto(text.data(), data, count));
    return QString::fromLatin1(text);
}

QString ByteRenderer::RenderByte(std::uint8_t byte) const
{
    const char b = char(byte);
    return Render(&b, 1);
}

QString RenderByte(std::uint8_t byte, TCaptureFormat format, bool useASCIICtrlCodes)
{
    return ByteRenderer::For(format, useASCIICtrlCodes).RenderByte(byte);
}

QByteArray TerminatorSequence(TDataTerminator terminator)
{
    switch (terminator) {
    case dtNone: break;
    case dtCR: return QByteArrayLiteral("\r");
    case dtCRLF: return QByteArrayLiteral("\r\n");
    case dtLF: return QByteArrayLiteral("\n");
    case dtETX: return QByteArrayLiteral("\x03");
    }
    return QByteArray();
}

namespace {

// Position of the last complete terminator in the first count bytes, or -1.
qsizetype LastTerminator(const char* bytes, qsizetype count, const QByteArray& sequence)
{
    const qsizetype length = sequence.size();
    // With count 6, bytes "ab\r\ncd" and sequence "\r\n", limit is 5: memrchr finds '\r' at 2 and
    // the compare succeeds, so 2 is returned. A count shorter than the sequence gives a limit of 0
    // or less, and the result is -1.
    qsizetype limit = count - length + 1;     // candidate starts lie below this
    while (limit > 0) {
        const void* found = memrchr(bytes, sequence[0], size_t(limit));
        if (!found)
            return -1;
        const qsizetype at = static_cast<const char*>(found) - bytes;
        if (std::memcmp(bytes + at, sequence.constData(), size_t(length)) == 0)
            return at;
        limit = at;
    }
    return -1;
}

// Position of the first complete terminator at or after start; the caller
// knows one lies before end.
qsizetype NextTerminator(const char* bytes, qsizetype start, qsizetype end, const QByteArray& sequence)
{
    for (;;) {
        // found is not null here: the caller's promise of a terminator starting before end means
        // memchr reaches one at the latest there.
        const char* found = static_cast<const char*>(std::memchr(bytes + start, sequence[0], size_t(end - start)));
        const qsizetype at = found - bytes;
        if (std::memcmp(found, sequence.constData(), size_t(sequence.size())) == 0)
            return at;
        start = at + 1;
    }
}

} // namespace

void AssembleLines(TMonitorState& state, bool flush, LineParts& parts)
{
    parts.clear();
    if (state.FRxCount <= 0)
        return;
    const TCaptureSettings& settings = state.CaptureSettings;
    const ByteRenderer& renderer = ByteRenderer::For(settings.Format, state.UseASCIICtrlCodes);
    const QByteArray sequence = TerminatorSequence(settings.Terminator);
    // Without a terminator, or on flush, all pending bytes are consumed; otherwise only those up
    // to and including the last complete terminator.
    const bool whole = sequence.isEmpty() || flush;
    char* const bytes = state.FRxBuffer.data();

    qsizetype k = state.FRxCount;
    if (!whole) {
        const qsizetype last = LastTerminator(bytes, state.FRxCount, sequence);
        // With no complete terminator yet, nothing is rendered and all bytes stay pending.
        if (last < 0)
            return;
        // k counts the bytes consumed: with "\r\n" found at 2 in six bytes, k is 4 and "cd" stays
        // pending.
        k = last + sequence.size();
    }

    // Room for the rendering of all k bytes (RenderInto writes a whole table
    // entry per byte); the pieces are written one after the other.
    char* out = parts.Room((k + 1) * ByteRenderer::MaxRenderedLength);
    if (whole) {
        parts.AddCutPieces(renderer.RenderInto(out, bytes, k), MaxPieceLength);
    } else if (renderer.RenderedLength(sequence.constData(), sequence.size()) == 0) {
        // A format that renders nothing gives one empty piece, not one a line.
        parts.AddPiece(renderer.RenderInto(out, bytes, k));
    } else {
        // Lines are split where the terminator bytes are, not where their
        // rendering happens to appear in the text: in Decimal a rendered 130
        // begins like a rendered 13, and in ASCII the characters "<CR>" may
        // themselves have been received.
        qsizetype start = 0;
        while (start < k) {
            const qsizetype end = NextTerminator(bytes, start, k, sequence);
            const qsizetype count = end - start + (settings.StripTerminator ? 0 : sequence.size());
            const qsizetype length = renderer.RenderInto(out, bytes + start, count);
            parts.AddPiece(length);
            out += length;
            start = end + sequence.size();
            // Only the last iteration ends at k, so the flag is true when the loop finishes; the
            // other two paths leave it unchanged.
            state.FLineComplete = start == k;
        }
    }

    // Moves the unconsumed tail to the front of FRxBuffer, so the next reception appends after it.
    std::memmove(bytes, bytes + k, size_t(state.FRxCount - k));
    state.FRxCount -= int(k);
}

} // namespace qv
