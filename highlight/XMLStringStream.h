#pragma once

// A stream over one growable memory block, in which the data-packet writer
// assembles a whole packet before it is copied out in one go.

#include <QtGlobal>

#include <memory>

#include "highlight/XMLDatasetError.h"

namespace qv {

class XMLStringStream
{
public:
    enum class Origin { Begin, Current, End };

    // `deltaKB`: writing past the end grows the block to the size needed
    // plus this many kilobytes (1024 when 0 is given), or to twice its
    // size when that is more.
    explicit XMLStringStream(quint32 deltaKB = 1024);

    // Copies at most `count` bytes from the position; returns how many.
    qint64 read(char* buffer, qint64 count);
    // Writes at the position, growing the block as needed; throws
    // "XMLStringStream Error" when the memory cannot be had.
    void write(const char* data, qint64 count);
    // Returns the new position, clamped to [0, size].
    qint64 seek(qint64 offset, Origin origin);

    qint64 size() const { return m_size; }
    qint64 position() const { return m_pos; }
    qint64 capacity() const { return m_capacity; }
    const char* data() const { return m_block.get(); }

private:
    void grow(qint64 needed);

    std::unique_ptr<char[]> m_block;
    qint64 m_capacity = 0;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    qint64 m_delta;
};

} // namespace qv
