#pragma once

// Records the program's own keyboard and mouse input through an
// application-wide event filter: each event with the widget that took it
// (by object path), the pointer position relative to that widget and the
// delay since the event before. Only input from the window system is taken,
// once per event: the copies Qt hands on to parent widgets and the events
// the program sends itself are left out. A key that a shortcut takes never
// arrives as a key press: the shortcut's keys are recorded as pressed in the
// widget that had the focus, so playback runs the shortcut again.

#include "files/MacroFile.h"
#include "files/MacroTiming.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace qv {

class TInputRecorder : public QObject {
public:
    using IgnoreRule = std::function<bool(const QWidget* target)>;

    explicit TInputRecorder(QObject* parent = nullptr);
    ~TInputRecorder() override;

    // Starts taking input; input to widgets that ignore() names is left out
    // (the button that stops the recording, say).
    void Start(IgnoreRule ignore = {});
    // Stops and hands over what was recorded.
    std::vector<MacroEvent> Stop();
    bool Recording() const { return m_recording; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(MacroEvent event);

    bool m_recording = false;
    IgnoreRule m_ignore;
    QElapsedTimer m_time;
    MacroRecordClock m_clock;
    std::vector<MacroEvent> m_events;
};

} // namespace qv
