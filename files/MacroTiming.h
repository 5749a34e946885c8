#pragma once

// The timing of macros, apart from any clock: recording turns the moments of
// input into delays between events, and playback turns the delays back into
// waits for a timer.
//
// Playback keeps the recorded rhythm without adding up the timer's small
// lateness: each event is due its delay after the moment the previous one was
// due, so a long macro takes as long as its recording. When an event comes
// out much later than it was due (the handler of the one before ran long,
// say a port opening), the events after it keep their spacing from the late
// one instead of following in a burst.

#include <QtGlobal>

namespace qv {

class MacroRecordClock {
public:
    // Recording begins at nowMs.
    void Start(qint64 nowMs);
    // The delay of an event taken at nowMs: the time since the previous
    // event (the first: since Start), never negative.
    qint64 Lap(qint64 nowMs);

private:
    qint64 m_last = 0;
};

class MacroPlaybackClock {
public:
    // Lateness up to this much is made up by the following events.
    static constexpr qint64 CatchUpLimitMs = 100;

    // Playback begins at nowMs.
    void Start(qint64 nowMs);
    // The wait from nowMs until the next event, recorded delayMs after the
    // previous one, is due; 0 when it is due already.
    qint64 WaitFor(qint64 delayMs, qint64 nowMs);
    // The event that WaitFor planned came out at nowMs.
    void Dispatched(qint64 nowMs);

private:
    qint64 m_due = 0;
    qint64 m_base = 0;
};

} // namespace qv
