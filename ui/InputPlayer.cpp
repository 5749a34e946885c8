/*
 * Drives playback with a single-shot precise timer: Play resets the index and both clocks, and
 * each timeout runs step, which takes the next event, tells the playback clock when it was sent,
 * plans the following timeout and only then sends the event. Once the index passes the end, the
 * next timeout clears the list, resets the playing flag and emits finished. Each event is resolved
 * to a widget when it is sent and turned into a Qt key, wheel or mouse event that is delivered
 * synchronously.
 */
#include "ui/InputPlayer.h"

#include "ui/MouseEventKinds.h"
#include "ui/ObjectPath.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace qv {
namespace {

// Input to a window behind a modal dialog goes nowhere.
bool blockedByModal(const QWidget* target)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // The target is reachable only when the modal widget is the target itself or one of its
    // parents; otherwise it lies behind the dialog.
    for (const QWidget* w = target; w; w = w->parentWidget()) {
        if (w == modal)
            return false;
    }
    return true;
}

// A click gives the focus to the widget that takes it by clicking, as the
// window system's clicks do.
void giveClickFocus(QWidget* target)
{
    // Stops at the first enabled ancestor that takes click focus, and gives up at the window so
    // focus is never moved into another window.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
    }
}

} // namespace

TInputPlayer::TInputPlayer(QObject* parent)
    : QObject(parent)
{
    // Single shot: each step restarts the timer through planNext, so one timeout leads to exactly
    // one step.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TInputPlayer::step);
}

void TInputPlayer::Play(std::vector<MacroEvent> events)
{
    m_events = std::move(events);
    m_next = 0;
    m_playing = true;
    m_time.start();
    m_clock.Start(0);
    planNext();
}

void TInputPlayer::planNext()
{
    // After the last event a delay of 0 is asked for, so step runs once more and ends the playback
    // there.
    const qint64 delay = m_next < m_events.size() ? m_events[m_next].delayMs : 0;
    m_timer.start(int(m_clock.WaitFor(delay, m_time.elapsed())));
}

void TInputPlayer::step()
{
    if (m_next >= m_events.size()) {
        m_playing = false;
        m_events.clear();
        emit finished();
        return;
    }
    // Copied rather than referenced so it stays valid if Play replaces the list while the event is
    // being handled.
    const MacroEvent event = m_events[m_next++];
    m_clock.Dispatched(m_time.elapsed());
    planNext();
    dispatch(event);
}

void TInputPlayer::dispatch(const MacroEvent& e)
{
    QWidget* target = FindObjectPath(e.target);
    if (!target || blockedByModal(target))
        return;
    switch (e.kind) {
    case MacroEventKind::KeyPress:
    case MacroEventKind::KeyRelease: {
        // Qt offers a key press sent this way to the shortcuts first, as it
        // does a typed one.
        QKeyEvent key(e.kind == MacroEventKind::KeyPress ? QEvent::KeyPress : QEvent::KeyRelease, e.key, e.modifiers,
                      e.text, e.autoRepeat);
        QApplication::sendEvent(target, &key);
        return;
    }
    case MacroEventKind::Wheel: {
        // The recorded local position is also mapped to global coordinates from the widget's
        // current place; the pixel delta is empty and no scroll phase is given.
        QWheelEvent wheel(e.pos, target->mapToGlobal(QPointF(e.pos)), QPoint(), e.angleDelta, e.buttons, e.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        return;
    }
    default: {
        if (e.kind == MacroEventKind::MousePress)
            giveClickFocus(target);
        const QPointF local(e.pos);
        // The window-relative and global positions are recomputed from the widget's current
        // geometry, not taken from the recording.
        QMouseEvent mouse(MouseTypeOf(e.kind), local, target->mapTo(target->window(), local),
                          target->mapToGlobal(local), e.button, e.buttons, e.modifiers);
        QApplication::sendEvent(target, &mouse);
        return;
    }
    }
}

} // namespace qv
