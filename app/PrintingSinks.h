#pragma once

// The data display and the trace panel of the headless front end: lines are
// printed instead of shown. The display keeps only its last line, which may
// still grow while it is the open data line; the owner says when it can no
// longer change (PrintLastLine), and a line is printed at the latest when the
// next one begins. Both keep a line count so that the line limits work.

#include "engine/DisplaySink.h"

#include <QByteArray>

#include <cstdio>
#include <functional>

namespace qv {

// Gathers lines, each with its line end, and writes what it gathered in one
// write when flushed: the owner flushes once a reception has been handled, so
// a pipe sees every completed line as soon as its reception is over, at the
// cost of one system call per reception rather than one per line.
class LinePrinter {
public:
    explicit LinePrinter(std::FILE* stream) : m_stream(stream) {}
    // Writes what is still gathered.
    ~LinePrinter() { Flush(); }
    LinePrinter(const LinePrinter&) = delete;
    LinePrinter& operator=(const LinePrinter&) = delete;

    void Print(const QString& line);
    // Writes the gathered lines; returns false when the stream refuses (a
    // closed pipe).
    bool Flush();

    // Called when a line is gathered while none was waiting, so the owner
    // can arrange a flush.
    std::function<void()> Pending;
    // Called at the first write the stream refuses.
    std::function<void()> Failed;

private:
    void appendEncoded(const QString& line);

    std::FILE* m_stream;
    QByteArray m_gathered;
    bool m_failed = false;
};

class PrintingDisplaySink : public DisplaySink {
public:
    explicit PrintingDisplaySink(LinePrinter& printer) : m_printer(printer) {}

    // Called once after each change, or after the outermost EndUpdate of a
    // bracket of changes.
    std::function<void()> Changed;

    // Prints the last line if it has not been printed yet; text appended to
    // a line after it was printed follows as a line of its own.
    void PrintLastLine();

    void AddLine(const QString& text) override;
    void AppendToLastLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return m_count; }
    QString LastLine() const override { return m_last; }
    void BeginUpdate() override { ++m_updateDepth; }
    void EndUpdate() override;
    void ScrollToEnd() override {}
    void SetDisplayOnly(bool) override {}
    void Clear() override;

private:
    void NoteChange();

    LinePrinter& m_printer;
    int m_count = 0;
    QString m_last;
    QString m_unprinted;        // the part of the last line not printed yet
    bool m_lastPending = false; // the last line (or its new part) awaits printing
    int m_updateDepth = 0;
    bool m_changedInUpdate = false;
};

class PrintingTraceSink : public TraceSink {
public:
    explicit PrintingTraceSink(LinePrinter& printer) : m_printer(printer) {}

    void AddLine(const QString& text) override;
    void DeleteFirstLine() override;
    int Count() const override { return m_count; }
    void Clear() override { m_count = 0; }

private:
    LinePrinter& m_printer;
    int m_count = 0;
};

} // namespace qv
