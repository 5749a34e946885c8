#pragma once

// Received bytes waiting for the program to read them: grows as needed and
// never drops data; reading from the front costs no copy of the rest.

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace qv {

class InputQueue {
public:
    qsizetype size() const { return m_data.size() - m_pos; }
    bool isEmpty() const { return size() == 0; }

    void append(const QByteArray& bytes)
    {
        if (m_pos > 0 && m_pos >= m_data.size() / 2) {
            m_data.remove(0, m_pos);
            m_pos = 0;
        }
        m_data += bytes;
    }

    // Moves up to count bytes into buffer; returns how many.
    int read(char* buffer, int count)
    {
        const int n = int(std::min<qsizetype>(count, size()));
        std::memcpy(buffer, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        if (m_pos == m_data.size())
            clear();
        return n;
    }

    void clear()
    {
        m_data.clear();
        m_pos = 0;
    }

private:
    QByteArray m_data;      // bytes before m_pos are read
    qsizetype m_pos = 0;
};

} // namespace qv
