#pragma once

#include <QByteArray>

namespace qv {

// Splits what a terminal in PARMRK mode delivers into data and line events:
//   FF FF    a data byte FF
//   FF 00 00 a received break
//   FF 00 c  character c arrived with a parity or framing error
// A marker may be split between two reads, so the decoder keeps its place
// from one call to the next.
class InBandDecoder {
public:
    struct Counts {
        int breaks = 0;
        int badCharacters = 0;
    };

    // Characters with an error are passed on as NUL when true, else as they
    // arrived.
    void setReplaceBadCharacters(bool replace) { m_replaceBad = replace; }

    // Appends the data of `size` raw bytes to `data` and adds the markers
    // found to `counts`.
    void decode(const char* raw, qsizetype size, QByteArray& data, Counts& counts);
    // Forgets a partly read marker (the port was closed or purged).
    void reset() { m_state = State::Data; }

private:
    enum class State { Data, AfterFF, AfterFF00 };
    State m_state = State::Data;
    bool m_replaceBad = false;
};

} // namespace qv
