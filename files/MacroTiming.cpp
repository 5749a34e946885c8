/*
 * Turns input timestamps into delays between events, and turns delays back into timer waits; each
 * clock needs Start before its other calls.
 */
#include "files/MacroTiming.h"

#include <algorithm>

namespace qv {

void MacroRecordClock::Start(qint64 nowMs)
{
    m_last = nowMs;
}

qint64 MacroRecordClock::Lap(qint64 nowMs)
{
    const qint64 delay = std::max<qint64>(0, nowMs - m_last);
    // A clock that steps back leaves m_last alone: last 500, now 400 gives delay 0.
    m_last = std::max(m_last, nowMs);
    return delay;
}

void MacroPlaybackClock::Start(qint64 nowMs)
{
    m_base = nowMs;
    m_due = nowMs;
}

qint64 MacroPlaybackClock::WaitFor(qint64 delayMs, qint64 nowMs)
{
    m_due = m_base + std::max<qint64>(0, delayMs);
    return std::max<qint64>(0, m_due - nowMs);
}

void MacroPlaybackClock::Dispatched(qint64 nowMs)
{
    // Due 1000 and out at 1050 keeps the base at 1000; out at 1250 moves it to 1250.
    m_base = nowMs - m_due > CatchUpLimitMs ? nowMs : m_due;
}

} // namespace qv
