/*
 * Records input through an application-wide event filter installed by Start and removed by Stop or
 * the destructor; m_recording keeps it from being installed twice. The filter always returns
 * false, so recording never consumes an event or changes what the program does. Each taken event
 * gets its delay from the record clock's lap since the previous one and is appended in arrival
 * order. Stop hands the list over and leaves the recorder empty for the next recording.
 */
#include "ui/InputRecorder.h"

#include "ui/MouseEventKinds.h"
#include "ui/ObjectPath.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QWheelEvent>
#include <QWidget>

#include <optional>

namespace qv {
namespace {

// Only these modifier bits are stored; any other bits in an event are masked off.
constexpr Qt::KeyboardModifiers RecordedModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier
    | Qt::MetaModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
// Other buttons are masked out of the held-buttons state, and a press or release of one is dropped
// in eventFilter.
constexpr Qt::MouseButtons RecordedButtons = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton | Qt::BackButton
    | Qt::ForwardButton;

MacroEvent keyEvent(MacroEventKind kind, const QWidget* target, const QKeyEvent& key)
{
    MacroEvent e;
    e.kind = kind;
    e.target = ObjectPath(target);
    e.key = key.key();
    e.text = key.text();
    e.autoRepeat = key.isAutoRepeat();
    e.modifiers = key.modifiers() & RecordedModifiers;
    return e;
}

MacroEvent pointerEvent(MacroEventKind kind, const QWidget* target, const QSinglePointEvent& pointer)
{
    MacroEvent e;
    e.kind = kind;
    e.target = ObjectPath(target);
    // The position is rounded to whole pixels, relative to the target widget.
    e.pos = pointer.position().toPoint();
    e.buttons = pointer.buttons() & RecordedButtons;
    e.modifiers = pointer.modifiers() & RecordedModifiers;
    return e;
}

} // namespace

TInputRecorder::TInputRecorder(QObject* parent)
    : QObject(parent)
{
}

TInputRecorder::~TInputRecorder()
{
    if (m_recording)
        qApp->removeEventFilter(this);
}

void TInputRecorder::Start(IgnoreRule ignore)
{
    m_ignore = std::move(ignore);
    m_events.clear();
    m_time.start();
    m_clock.Start(0);
    // Guarded so a second Start while recording restarts the list and clocks without installing
    // the filter twice.
    if (!m_recording)
        qApp->installEventFilter(this);
    m_recording = true;
}

std::vector<MacroEvent> TInputRecorder::Stop()
{
    if (m_recording)
        qApp->removeEventFilter(this);
    m_recording = false;
    return std::exchange(m_events, {});
}

void TInputRecorder::take(MacroEvent event)
{
    // Capped so a long pause plays back as at most MaxMacroDelayMs.
    event.delayMs = std::min(m_clock.Lap(m_time.elapsed()), MaxMacroDelayMs);
    m_events.push_back(std::move(event));
}

bool TInputRecorder::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut) {
        // The keys went to the shortcut instead of the focus widget; played
        // back to that widget, they run the shortcut again.
        if (QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow()) {
            const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
            // A sequence of several combinations becomes one key press per combination; no release
            // is recorded for them.
            for (int i = 0; i < keys.count(); ++i) {
                const QKeyCombination combination = keys[i];
                MacroEvent e;
                e.kind = MacroEventKind::KeyPress;
                e.target = ObjectPath(focus);
                e.key = combination.key();
                e.modifiers = combination.keyboardModifiers() & RecordedModifiers;
                take(std::move(e));
            }
        }
        return false;
    }
    // The window system's input reaches the window first, then the widget
    // under the pointer or with the focus; the copies handed on to its
    // parents are not spontaneous.
    if (!event->spontaneous() || !watched->isWidgetType())
        return false;
    const auto* target = static_cast<const QWidget*>(watched);
    // The rule is asked only about spontaneous widget events, so input to an ignored widget is
    // dropped entirely.
    if (m_ignore && m_ignore(target))
        return false;

    switch (type) {
    case QEvent::KeyPress:
        take(keyEvent(MacroEventKind::KeyPress, target, *static_cast<QKeyEvent*>(event)));
        break;
    case QEvent::KeyRelease:
        take(keyEvent(MacroEventKind::KeyRelease, target, *static_cast<QKeyEvent*>(event)));
        break;
    case QEvent::Wheel: {
        const auto& wheel = *static_cast<QWheelEvent*>(event);
        MacroEvent e = pointerEvent(MacroEventKind::Wheel, target, wheel);
        e.angleDelta = wheel.angleDelta();
        take(std::move(e));
        break;
    }
    default:
        if (const std::optional<MacroEventKind> kind = MouseKindOf(type)) {
            const auto& mouse = *static_cast<QMouseEvent*>(event);
            MacroEvent e = pointerEvent(*kind, target, mouse);
            // A move keeps only the held buttons; other mouse kinds also store the button that
            // changed.
            if (*kind != MacroEventKind::MouseMove) {
                // A button outside the recorded set leaves nothing to play.
                if (!(mouse.button() & RecordedButtons))
                    break;
                e.button = mouse.button();
            }
            take(std::move(e));
        }
        break;
    }
    return false;
}

} // namespace qv
