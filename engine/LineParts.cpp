#include "engine/LineParts.h"

namespace qv {

void LineParts::clear()
{
    // resize keeps the capacity, where QByteArray::clear would free it.
    m_text.resize(0);
    m_ends.clear();
}

char* LineParts::Room(qsizetype maxLength)
{
    m_text.resize(End() + maxLength);
    return m_text.data() + End();
}

void LineParts::AddCutPieces(qsizetype length, qsizetype maxPieceLength)
{
    const qsizetype start = End();
    for (qsizetype at = start + maxPieceLength; at < start + length; at += maxPieceLength)
        m_ends.append(at);
    m_ends.append(start + length);
}

} // namespace qv
