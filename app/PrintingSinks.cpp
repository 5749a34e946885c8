#include "app/PrintingSinks.h"

namespace qv {

bool LinePrinter::Print(const QString& line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_stream) == size_t(bytes.size());
    if (std::fflush(m_stream) == 0 && written)
        return true;
    if (!m_failed) {
        m_failed = true;
        if (Failed)
            Failed();
    }
    return false;
}

void PrintingDisplaySink::PrintLastLine()
{
    if (!m_lastPending)
        return;
    m_lastPending = false;
    m_printer.Print(m_unprinted);
    m_unprinted.clear();
}

void PrintingDisplaySink::AddLine(const QString& text)
{
    PrintLastLine();
    ++m_count;
    m_last = text;
    m_unprinted = text;
    m_lastPending = true;
    NoteChange();
}

void PrintingDisplaySink::AppendToLastLine(const QString& text)
{
    if (m_count == 0) {
        AddLine(text);
        return;
    }
    m_last += text;
    m_unprinted += text;
    m_lastPending = true;
    NoteChange();
}

void PrintingDisplaySink::DeleteFirstLine()
{
    if (m_count == 0)
        return;
    if (--m_count == 0) {
        // The last line itself goes; it was shown, so it is printed.
        PrintLastLine();
        m_last.clear();
    }
    NoteChange();
}

void PrintingDisplaySink::Clear()
{
    PrintLastLine();
    m_count = 0;
    m_last.clear();
    NoteChange();
}

void PrintingDisplaySink::EndUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        if (Changed)
            Changed();
    }
}

void PrintingDisplaySink::NoteChange()
{
    if (m_updateDepth > 0)
        m_changedInUpdate = true;
    else if (Changed)
        Changed();
}

void PrintingTraceSink::AddLine(const QString& text)
{
    ++m_count;
    m_printer.Print(text);
}

void PrintingTraceSink::DeleteFirstLine()
{
    if (m_count > 0)
        --m_count;
}

} // namespace qv
