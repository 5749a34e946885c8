#pragma once

// The pieces of rendered text that one line assembly produces, in order.
// Rendered bytes are always Latin-1, so the pieces are kept as Latin-1 text
// in one buffer; the buffer keeps its room between assemblies, and a busy
// link costs no allocation per piece.

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>

namespace qv {

class LineParts {
public:
    qsizetype size() const { return m_ends.size(); }
    QLatin1StringView operator[](qsizetype index) const
    {
        const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
        return QLatin1StringView(m_text.constData() + begin, m_ends[index] - begin);
    }

    // Forgets the pieces but keeps the room they took.
    void clear();
    void reserve(qsizetype pieces) { m_ends.reserve(pieces); }

    // Pieces written in place: Room gives room for up to maxLength
    // characters after the pieces so far; AddPiece then takes the next
    // length characters written there as a piece, and AddCutPieces takes
    // them as pieces of maxPieceLength (> 0) characters and a last one of
    // the rest (text of at most maxPieceLength characters, even empty, is
    // one piece). Pieces written one after the other need room only once.
    char* Room(qsizetype maxLength);
    void AddPiece(qsizetype length) { m_ends.append(End() + length); }
    void AddCutPieces(qsizetype length, qsizetype maxPieceLength);

private:
    qsizetype End() const { return m_ends.isEmpty() ? 0 : m_ends.last(); }

    QByteArray m_text;          // the pieces, then room not yet taken
    QList<qsizetype> m_ends;    // where each piece ends in m_text
};

} // namespace qv
