/*
 * A test double for SerialPort that holds injected input in m_input and reports it through the
 * inherited dispatchEvents. The do* overrides record each call in public logs and counters. While
 * reading is paused, injected bytes wait; unpausing re-reports whatever is queued. Open failures
 * and read and write limits are scripted ahead of the calls they affect.
 */
#include "engine/FakeSerialPort.h"

#include <algorithm>
#include <cstring>

namespace qv {

void FakeSerialPort::InjectBytes(const QByteArray& bytes)
{
    if (!m_open)
        return;
    m_input += bytes;
    if (ReadingPaused())
        return;
    PendingEvents events;
    // rxCount is the whole queue, bytes queued earlier by QueueBytes or held while paused
    // included: 4 queued plus 3 injected reports 7.
    events.rxCount = int(m_input.size());
    dispatchEvents(events);
}

void FakeSerialPort::doPauseReading(bool paused)
{
    // Injecting an empty array adds nothing but reports the backlog held during the pause.
    if (!paused && !m_input.isEmpty())
        InjectBytes({});
}

void FakeSerialPort::SetLine(ModemLine line, bool high)
{
    bool& level = m_lines[int(line)];
    // The level is stored even while closed, so doLineState sees it after the next open, but only
    // a change on an open port is reported.
    if (level == high)
        return;
    level = high;
    if (!m_open)
        return;
    PendingEvents events;
    switch (line) {
    case ModemLine::Cts: events.cts = true; break;
    case ModemLine::Dsr: events.dsr = true; break;
    case ModemLine::Ring: events.ring = true; break;
    case ModemLine::Rlsd: events.rlsd = true; break;
    }
    dispatchEvents(events);
}

void FakeSerialPort::InjectBreak()
{
    PendingEvents events;
    events.brk = true;
    dispatchEvents(events);
}

void FakeSerialPort::InjectErrors(unsigned errors)
{
    PendingEvents events;
    events.errors = errors;
    dispatchEvents(events);
}

void FakeSerialPort::doOpen()
{
    if (m_openFailure) {
        // The message is copied before reset destroys it, and the reset makes the failure apply to
        // one open only.
        const std::string message = *m_openFailure;
        m_openFailure.reset();
        throw EVaCommError(message);
    }
    m_open = true;
    ++openCount;
}

void FakeSerialPort::doClose()
{
    m_open = false;
    m_wantsWrite = false;
    breakOn = false;
    ++closeCount;
}

int FakeSerialPort::doRead(char* buffer, int count)
{
    int n = std::min<int>(count, int(m_input.size()));
    // With 10 queued, count 8 and a limit of 3, the read returns 3.
    if (m_readLimit >= 0)
        n = std::min(n, m_readLimit);
    std::memcpy(buffer, m_input.constData(), size_t(n));
    m_input.remove(0, n);
    return n;
}

int FakeSerialPort::doWrite(const char* buffer, int count)
{
    // writeSizes logs the size asked for, while written gets only the accepted bytes; a limit of 0
    // logs the size and appends nothing.
    const int n = m_writeLimit >= 0 ? std::min(count, m_writeLimit) : count;
    written.append(buffer, n);
    writeSizes.append(count);
    return n;
}

void FakeSerialPort::doSetDTR(bool high)
{
    dtr = high;
    dtrLog.append(high);
}

void FakeSerialPort::doSetRTS(bool high)
{
    rts = high;
    rtsLog.append(high);
}

void FakeSerialPort::doSetBreak(bool on)
{
    breakOn = on;
    breakLog.append(on);
}

bool FakeSerialPort::doLineState(ModemLine line) const
{
    return m_lines[int(line)];
}

void FakeSerialPort::doPurgeRead()
{
    m_input.clear();
    ++purgeReadCount;
}

void FakeSerialPort::doPurgeWrite()
{
    ++purgeWriteCount;
}

} // namespace qv
