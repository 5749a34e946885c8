#pragma once

// Received bytes waiting for the program to read them: grows as needed and
// never drops data; reading from the front costs no copy of the rest.

#include "engine/SerialPort.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cstring>

namespace qv {

class InputQueue {
public:
    qsizetype size() const { return m_data.size() - m_pos; }

    // Adds bytes just received, without their NULs when nullStrip is set,
    // and flags the receive events: what now waits, and a NUL among them
    // (the event character). Returns whether anything was added.
    bool accept(QByteArray bytes, bool nullStrip, SerialPort::PendingEvents& events)
    {
        if (nullStrip)
            bytes.removeIf([](char c) { return c == '\0'; });
        if (bytes.isEmpty())
            return false;
        events.rxFlag = bytes.contains('\0');
        append(bytes);
        events.rxCount = int(std::min<qsizetype>(size(), INT_MAX));
        return true;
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
    void append(const QByteArray& bytes)
    {
        if (m_pos > 0 && m_pos >= m_data.size() / 2) {
            m_data.remove(0, m_pos);
            m_pos = 0;
        }
        m_data += bytes;
    }

    QByteArray m_data;      // bytes before m_pos are read
    qsizetype m_pos = 0;
};

} // namespace qv
