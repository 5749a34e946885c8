#include "engine/InBandDecoder.h"

namespace qv {

void InBandDecoder::decode(const char* raw, qsizetype size, QByteArray& data, Counts& counts)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(raw[i]);
        switch (m_state) {
        case State::Data:
            if (byte == 0xFF)
                m_state = State::AfterFF;
            else
                data.append(char(byte));
            break;
        case State::AfterFF:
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
            break;
        case State::AfterFF00:
            if (byte == 0x00) {
                ++counts.breaks;
            } else {
                ++counts.badCharacters;
                data.append(m_replaceBad ? '\0' : char(byte));
            }
            m_state = State::Data;
            break;
        }
    }
}

} // namespace qv
