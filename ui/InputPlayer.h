#pragma once

// Plays recorded input back to the widgets that took it, with the recorded
// delays, driven by a timer: the main thread never sleeps. Each event is sent
// to the widget its object path names now, at the recorded position relative
// to it; Qt offers a key press to the shortcuts first, as it does typed keys. An
// event whose widget is gone, or whose window a modal dialog blocks, is
// skipped. The next event is planned before one is sent, so input that opens
// a modal dialog goes on inside the dialog's loop.

#include "files/MacroFile.h"
#include "files/MacroTiming.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace qv {

class TInputPlayer : public QObject {
    Q_OBJECT
public:
    explicit TInputPlayer(QObject* parent = nullptr);

    void Play(std::vector<MacroEvent> events);
    bool Playing() const { return m_playing; }

signals:
    // The last event has been sent.
    void finished();

private:
    void step();
    void planNext();
    void dispatch(const MacroEvent& event);

    std::vector<MacroEvent> m_events;
    size_t m_next = 0;
    bool m_playing = false;
    QTimer m_timer;
    QElapsedTimer m_time;
    MacroPlaybackClock m_clock;
};

} // namespace qv
