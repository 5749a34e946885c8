#include "ui/LineStore.h"

#include <algorithm>

namespace qv {

bool FitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
}

namespace {

// Appends text as Latin-1 or UTF-8; returns whether it is UTF-8.
bool AppendEncoded(QByteArray& bytes, QStringView text, bool utf8)
{
    if (!utf8 && FitsLatin1(text)) {
        bytes.append(text.toLatin1());
        return false;
    }
    bytes.append(text.toUtf8());
    return true;
}

} // namespace

qsizetype LineStore::StartOf(qsizetype slot) const
{
    return slot == m_head ? m_headByte : EndOf(slot - 1);
}

void LineStore::NoteLength(qsizetype length)
{
    m_longest = std::max(m_longest, length);
}

void LineStore::Append(QStringView text)
{
    const bool utf8 = AppendEncoded(m_bytes, text, false);
    m_ends.push_back(quint64(m_bytes.size()) | (utf8 ? Utf8Flag : 0));
    NoteLength(text.size());
}

void LineStore::AppendLatin1(QByteArrayView bytes)
{
    m_bytes.append(bytes);
    m_ends.push_back(quint64(m_bytes.size()));
    NoteLength(bytes.size());
}

void LineStore::ExtendLast(QStringView text)
{
    if (IsEmpty()) {
        Append(text);
        return;
    }
    const qsizetype last = qsizetype(m_ends.size()) - 1;
    bool utf8 = IsUtf8(last);
    if (!utf8 && !FitsLatin1(text)) {
        // The line becomes UTF-8 as a whole.
        const qsizetype start = StartOf(last);
        const QString line = QString::fromLatin1(m_bytes.constData() + start, m_bytes.size() - start);
        m_bytes.truncate(start);
        m_bytes.append(line.toUtf8());
        utf8 = true;
    }
    AppendEncoded(m_bytes, text, utf8);
    m_ends.back() = quint64(m_bytes.size()) | (utf8 ? Utf8Flag : 0);
    // A Latin-1 line has a character a byte; only a UTF-8 one is decoded to
    // be measured.
    NoteLength(utf8 ? Line(Count() - 1).size() : m_bytes.size() - StartOf(last));
}

void LineStore::DropFirst(qsizetype count)
{
    count = std::min(count, Count());
    if (count <= 0)
        return;
    m_head += count;
    m_headByte = EndOf(m_head - 1);
    m_dropped += count;
    if (IsEmpty()) {
        // Nothing left to keep: start the buffers afresh, keeping capacity.
        m_bytes.resize(0);
        m_ends.clear();
        m_head = 0;
        m_headByte = 0;
    } else if (m_head > 4096 && m_head > Count()) {
        Compact();
    }
}

// Gives back the skipped front; runs after at least as many drops as lines
// remain, so each drop pays for a constant share of it.
void LineStore::Compact()
{
    const qsizetype shift = m_headByte;
    m_bytes.remove(0, shift);
    m_ends.erase(m_ends.begin(), m_ends.begin() + m_head);
    for (quint64& end : m_ends)
        end -= quint64(shift);
    m_head = 0;
    m_headByte = 0;
}

void LineStore::Clear()
{
    m_dropped += Count();
    m_bytes = QByteArray();
    m_ends = {};
    m_head = 0;
    m_headByte = 0;
    m_longest = 0;
}

void LineStore::Reserve(qsizetype bytes, qsizetype lines)
{
    m_bytes.reserve(m_bytes.size() + bytes);
    m_ends.reserve(m_ends.size() + size_t(lines));
}

LineStore::StoredLine LineStore::Stored(qsizetype index) const
{
    if (index < 0 || index >= Count())
        return {};
    const qsizetype slot = m_head + index;
    const qsizetype start = StartOf(slot);
    return {QByteArrayView(m_bytes.constData() + start, EndOf(slot) - start), IsUtf8(slot)};
}

QString LineStore::Line(qsizetype index) const
{
    const StoredLine line = Stored(index);
    return line.utf8 ? QString::fromUtf8(line.bytes) : QString::fromLatin1(line.bytes);
}

QStringList LineStore::Lines(qsizetype first, qsizetype count) const
{
    QStringList lines;
    first = std::max<qsizetype>(first, 0);
    const qsizetype end = std::min(first + std::max<qsizetype>(count, 0), Count());
    for (qsizetype i = first; i < end; ++i)
        lines << Line(i);
    return lines;
}

} // namespace qv
