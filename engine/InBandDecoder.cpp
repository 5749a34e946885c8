#include "engine/InBandDecoder.h"

#include <cstring>

namespace qv {

void InBandDecoder::decode(const char* raw, qsizetype size, QByteArray& data, Counts& counts)
{
    const char* p = raw;
    const char* const end = raw + size;
    while (p < end) {
        if (m_state == State::Data) {
            // Markers are rare: the data up to the next FF goes over in one piece.
            const auto* ff = static_cast<const char*>(std::memchr(p, 0xFF, size_t(end - p)));
            data.append(p, (ff ? ff : end) - p);
            if (!ff)
                break;
            m_state = State::AfterFF;
            p = ff + 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(*p++);
        if (m_state == State::AfterFF) {
            if (byte == 0x00) {
                m_state = State::AfterFF00;
            } else {
                // FF FF is an escaped FF; the driver sends nothing else after
                // FF, but a stray byte is kept rather than lost.
                if (byte != 0xFF)
                    data.append(char(0xFF));
                data.append(char(byte));
                m_state = State::Data;
            }
        } else {    // AfterFF00
            if (byte == 0x00) {
                ++counts.breaks;
            } else {
                ++counts.badCharacters;
                data.append(m_replaceBad ? '\0' : char(byte));
            }
            m_state = State::Data;
        }
    }
}

} // namespace qv
