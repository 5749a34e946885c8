#pragma once

// Macro files (".mac"): the program's own keyboard and mouse input with the
// delays between events, as a small line-oriented text file (README.md,
// "Macro files", describes it for users):
//
//     Quorvane macro 1
//     <delay> key-press <target> <key> <modifiers> <text> [repeat]
//     <delay> mouse-press <target> <x> <y> <button> <buttons> <modifiers>
//     ...
//     end <number of events>
//
// The first line names the format and its version. Each event line starts
// with the delay in milliseconds since the previous event (the first event:
// since recording began) and the event's kind; the target is the object path
// of the widget that took the input, and positions are relative to it. Texts
// (target, key text) are written in double quotes with C-like escapes, so a
// file is 7-bit ASCII whatever the input was. The closing "end" line counts
// the events, so a file cut short is told from a complete one. Blank lines
// and lines starting with "#" are ignored. Lines end in CR LF on writing; LF
// alone is accepted on reading.
//
// A file is read whole before anything is played: a damaged file, or one of
// a newer format, is refused with a message and plays nothing.

#include "engine/UserMessage.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <vector>

namespace qv {

// A macro file that cannot be read, written or understood; the message
// names the file and says why.
class EMacroFileError : public EUserMessage {
public:
    explicit EMacroFileError(const QString& message) : EUserMessage(message.toStdString()) {}
};

enum class MacroEventKind {
    KeyPress,
    KeyRelease,
    MousePress,
    MouseRelease,
    MouseDoubleClick,
    MouseMove,
    Wheel,
};

struct MacroEvent {
    // Milliseconds since the previous event (the first: since recording
    // began), 0 to MaxDelayMs.
    qint64 delayMs = 0;
    MacroEventKind kind = MacroEventKind::KeyPress;
    // Object path of the widget that took the input.
    QString target;
    // Keys: Qt::Key code, the text the key produced, auto-repeat.
    int key = 0;
    QString text;
    bool autoRepeat = false;
    // Mouse and wheel: the pointer position relative to the target, the
    // button that changed (press, release, double click) and the buttons
    // held; the wheel's turn in eighths of a degree.
    QPoint pos;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QPoint angleDelta;
    Qt::KeyboardModifiers modifiers;

    bool operator==(const MacroEvent&) const = default;
};

// The longest delay a file may hold (about 24 days): a timer can wait it.
constexpr qint64 MaxMacroDelayMs = 0x7fffffff;
constexpr int MacroFormatVersion = 1;

// The file's whole text for the events.
QByteArray FormatMacro(const std::vector<MacroEvent>& events);
// The events of a file's text; fileName serves the messages. Throws
// EMacroFileError for a damaged text or a newer format.
std::vector<MacroEvent> ParseMacro(const QByteArray& text, const QString& fileName);

// Reads and parses the file; throws EMacroFileError.
std::vector<MacroEvent> LoadMacroFile(const QString& path);
// Replaces the file atomically (a failed write keeps the old file); throws
// EMacroFileError "Unable to write to " + path.
void SaveMacroFile(const QString& path, const std::vector<MacroEvent>& events);
// Whether SaveMacroFile could write path now (its folder takes a new file),
// without touching an existing file.
bool CanWriteMacroFile(const QString& path);

} // namespace qv
