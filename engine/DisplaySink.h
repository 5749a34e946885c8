#pragma once

// Where the monitor's text goes: the data display (lines of received and sent
// data, break reports, capture headers, annotations) and the trace panel (the
// action list). The main window supplies widget-backed sinks; the in-memory
// ones in MemorySinks.h serve the headless front end and the tests.

#include <QString>

namespace qv {

class DisplaySink {
public:
    virtual ~DisplaySink() = default;

    virtual void AddLine(const QString& text) = 0;
    // Replaces the last line by itself followed by text (adds a line when
    // the display is empty).
    virtual void AppendToLastLine(const QString& text) = 0;
    virtual void DeleteFirstLine() = 0;
    virtual int Count() const = 0;
    virtual QString LastLine() const = 0;
    // Changes between BeginUpdate and EndUpdate are shown once, at the end.
    // Calls nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Puts the caret at the end of the text and scrolls it into view.
    virtual void ScrollToEnd() = 0;
    // Display-only: no caret, no selection by mouse or keys. The display is
    // read-only either way.
    virtual void SetDisplayOnly(bool on) = 0;
    virtual void Clear() = 0;
};

class TraceSink {
public:
    virtual ~TraceSink() = default;

    virtual void AddLine(const QString& text) = 0;
    virtual void DeleteFirstLine() = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;
};

// Deletes lines from the top of a display or trace until no more than limit
// remain; a limit of 0 or less keeps every line.
template <typename Sink>
void DeleteLinesAbove(Sink& sink, int limit)
{
    if (limit <= 0)
        return;
    while (sink.Count() > limit)
        sink.DeleteFirstLine();
}

// Brackets display changes in BeginUpdate/EndUpdate; the end also runs when
// the changes fail half-way, so the display never stays frozen.
class DisplayUpdate {
public:
    explicit DisplayUpdate(DisplaySink& display) : m_display(display) { m_display.BeginUpdate(); }
    ~DisplayUpdate() { m_display.EndUpdate(); }
    DisplayUpdate(const DisplayUpdate&) = delete;
    DisplayUpdate& operator=(const DisplayUpdate&) = delete;

private:
    DisplaySink& m_display;
};

} // namespace qv
