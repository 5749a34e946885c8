/*
 * Keeps one heap block with separate capacity, size and position: write copies in at the position
 * and moves the end only when it writes past it, read copies out from the position up to the size,
 * and seek moves the position within [0, size]. The position therefore never passes the size, so a
 * write never leaves a gap of unset bytes. Growing replaces the block with a larger copy, so a
 * pointer taken from data() before a write that grows the block no longer points into it.
 */
#include "highlight/XMLStringStream.h"

#include <cstring>
#include <new>

namespace qv {

XMLStringStream::XMLStringStream(quint32 deltaKB)
    : m_delta(qint64(deltaKB == 0 ? 1024 : deltaKB) * 1024)
{
}

qint64 XMLStringStream::read(char* buffer, qint64 count)
{
    // Clamps to what is left after the position, so a negative count or a position at the end
    // reads 0 bytes.
    const qint64 n = qBound<qint64>(0, count, m_size - m_pos);
    if (n > 0) {
        std::memcpy(buffer, m_block.get() + m_pos, size_t(n));
        m_pos += n;
    }
    return n;
}

void XMLStringStream::grow(qint64 needed)
{
    // At least the growth step beyond the size needed; at least doubling, so
    // that assembling a large packet stays linear in its size.
    const qint64 capacity = qMax(needed + m_delta, 2 * m_capacity);
    std::unique_ptr<char[]> block(new (std::nothrow) char[size_t(capacity)]);
    if (!block)
        throw EXMLDatasetError("XMLStringStream Error");
    if (m_size > 0)
        std::memcpy(block.get(), m_block.get(), size_t(m_size));
    m_block = std::move(block);
    m_capacity = capacity;
}

void XMLStringStream::write(const char* data, qint64 count)
{
    if (count <= 0)
        return;
    const qint64 end = m_pos + count;
    if (end > m_capacity)
        grow(end);
    std::memcpy(m_block.get() + m_pos, data, size_t(count));
    m_pos = end;
    // Writing after a backward seek overwrites existing bytes and leaves the size alone unless it
    // runs past the end.
    if (end > m_size)
        m_size = end;
}

qint64 XMLStringStream::seek(qint64 offset, Origin origin)
{
    qint64 base = 0;
    if (origin == Origin::Current)
        base = m_pos;
    else if (origin == Origin::End)
        base = m_size;
    m_pos = qBound<qint64>(0, base + offset, m_size);
    return m_pos;
}

} // namespace qv
