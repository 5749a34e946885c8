#pragma once

// The lines of a line view, held compactly: one byte buffer with the text of
// every line and one end offset per line; no QString per line. A line whose
// characters all fit in Latin-1 (what the engine and capture files produce)
// is kept as Latin-1 bytes, any other line as UTF-8.
//
// Lines are added at the end; the last line can be extended (the open data
// line). Lines leave from the front at the line limit in amortized constant
// time: the front is only skipped, and the space is given back once the
// skipped part outweighs the rest. Dropped() counts every line that ever
// left the front, so Dropped() + index is a line's number for its lifetime.
// QtCore only.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace qv {

// Whether every character of text has a Latin-1 byte.
bool FitsLatin1(QStringView text);

class LineStore {
public:
    LineStore() = default;
    // A copy would be large and slow; nothing needs one.
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    qsizetype Count() const { return qsizetype(m_ends.size()) - m_head; }
    bool IsEmpty() const { return Count() == 0; }
    // Lines dropped from the front since the store was made (Clear counts).
    qint64 Dropped() const { return m_dropped; }
    // The length in characters of the longest line added since the last
    // Clear (lines that left the front still count).
    qsizetype LongestLine() const { return m_longest; }
    // Bytes of text held.
    qsizetype TextBytes() const { return m_bytes.size() - m_headByte; }

    void Append(QStringView text);
    // Adds a line given as Latin-1 bytes, as read from a capture file.
    void AppendLatin1(QByteArrayView bytes);
    // Extends the last line; adds a line when there is none.
    void ExtendLast(QStringView text);
    // Drops up to count lines from the front.
    void DropFirst(qsizetype count = 1);
    void Clear();
    // Makes room for bytes more text and lines more lines, so that a bulk
    // load grows the buffers once.
    void Reserve(qsizetype bytes, qsizetype lines);

    // The line at index (0 is the first line held); empty when out of range.
    QString Line(qsizetype index) const;
    QStringList Lines(qsizetype first, qsizetype count) const;
    QStringList AllLines() const { return Lines(0, Count()); }
    QString LastLine() const { return IsEmpty() ? QString() : Line(Count() - 1); }

    // A line's bytes as held, for scans that should not make a QString per
    // line: Latin-1, or UTF-8 when utf8 is set. Valid until the store changes.
    struct StoredLine {
        QByteArrayView bytes;
        bool utf8 = false;
    };
    StoredLine Stored(qsizetype index) const;

private:
    static constexpr quint64 Utf8Flag = quint64(1) << 63;

    qsizetype StartOf(qsizetype slot) const;
    qsizetype EndOf(qsizetype slot) const { return qsizetype(m_ends[size_t(slot)] & ~Utf8Flag); }
    bool IsUtf8(qsizetype slot) const { return m_ends[size_t(slot)] & Utf8Flag; }
    void Compact();
    void NoteLength(qsizetype length);

    QByteArray m_bytes;
    qsizetype m_headByte = 0;    // where the first line held begins
    std::vector<quint64> m_ends; // end offset of each line, with the UTF-8 flag
    qsizetype m_head = 0;        // slot of the first line held
    qint64 m_dropped = 0;
    qsizetype m_longest = 0;
};

} // namespace qv
