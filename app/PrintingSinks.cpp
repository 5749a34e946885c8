#include "app/PrintingSinks.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace qv {

void LinePrinter::Print(const QString& line)
{
    const bool wasEmpty = m_gathered.isEmpty();
    appendEncoded(line);
    m_gathered += '\n';
    if (wasEmpty && Pending)
        Pending();
}

// Plain ASCII is the same in the locale's encoding (UTF-8 or Latin-1), so
// such a line is copied straight in rather than through a converted copy.
void LinePrinter::appendEncoded(const QString& line)
{
    const qsizetype start = m_gathered.size();
    const qsizetype needed = start + line.size() + 1;
    if (m_gathered.capacity() < needed)
        m_gathered.reserve(std::max(needed, 2 * m_gathered.capacity()));
    m_gathered.resize(start + line.size());
    char* out = m_gathered.data() + start;
    for (const QChar c : line) {
        if (c.unicode() >= 0x80) {
            m_gathered.truncate(start);
            m_gathered += line.toLocal8Bit();
            return;
        }
        *out++ = char(c.unicode());
    }
}

bool LinePrinter::Flush()
{
    if (m_gathered.isEmpty())
        return !m_failed;
    // Text the stream's own buffer holds (messages printed through it) goes
    // first, then the lines in one write unless the stream takes less.
    bool written = std::fflush(m_stream) == 0;
    const int fd = fileno(m_stream);
    const char* data = m_gathered.constData();
    qsizetype left = m_gathered.size();
    while (written && left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        data += n;
        left -= n;
    }
    m_gathered.resize(0); // keeps the room for the next reception's lines
    if (written)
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
