#pragma once

// Turning received bytes into text: the line prefix (time stamp and
// direction), the rendering of a byte in the three formats, and the
// assembly of pending bytes into line pieces. Pure functions of their
// inputs, so they are tested without ports.

#include "engine/MonitorState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace qv {

// The separators a time stamp uses; FromSystemLocale() reads them from the
// user's locale.
struct TimeStampStyle {
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString DecimalPoint = QStringLiteral(".");

    static TimeStampStyle FromSystemLocale();
};

// "dd/mm/yy hh:nn:ss.zzz" of now, or with relative set, the seconds from
// origin to now with three decimals ("12.345").
QString FormatTimeStamp(const QDateTime& now, const QDateTime& origin, bool relative,
                        const TimeStampStyle& style);

// Direction tags of the prefix.
enum class Direction { DTE, DCE, Unknown };
QString DirectionTag(Direction direction);     // "DTE: ", "DCE: ", "Unknown: "

// Rendering of bytes by one format, from a table built once per format.
class ByteRenderer {
public:
    // The renderer of a format; a Format outside the three renders nothing.
    static const ByteRenderer& For(TCaptureFormat format, bool useASCIICtrlCodes);

    QString RenderByte(std::uint8_t byte) const;
    QString Render(const char* data, qsizetype count) const;
    // Length of the rendering, without writing it.
    qsizetype RenderedLength(const char* data, qsizetype count) const;
    // Writes the rendering to dest, which has room for MaxRenderedLength
    // characters per byte (plus that many spare); returns the length written.
    qsizetype RenderInto(char* dest, const char* data, qsizetype count) const;
    static constexpr int MaxRenderedLength = 6;

private:
    ByteRenderer(TCaptureFormat format, bool useASCIICtrlCodes);
    // Eight bytes, so that RenderInto copies an entry as one machine word;
    // what it copies past the text is overwritten by the next byte's text
    // or lands in the spare room.
    struct Entry {
        char text[7];
        std::uint8_t length;
    };
    static_assert(sizeof(Entry) <= 2 * MaxRenderedLength);
    std::array<Entry, 256> m_table{};
};

QString RenderByte(std::uint8_t byte, TCaptureFormat format, bool useASCIICtrlCodes);

// The byte sequence that ends a data line; empty for dtNone or an unknown
// value.
QByteArray TerminatorSequence(TDataTerminator terminator);

// Longest piece cut from text without a terminator or from flushed text.
inline constexpr int MaxPieceLength = 1024;

// Renders pending bytes (state.FRxBuffer, state.FRxCount) into parts:
// everything when Flush is set or no terminator is in force (cut into pieces
// of at most 1024 characters), otherwise the bytes up to the last complete
// terminator, one piece per line, split at the terminator bytes. Sets
// state.FLineComplete when the last piece ended at a terminator.
void AssembleLines(TMonitorState& state, bool flush, LineParts& parts);

} // namespace qv
