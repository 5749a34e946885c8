/*
 * Deleting from an empty list does nothing, and an update counts only when the outermost EndUpdate
 * closes it.
 */
#include "engine/MemorySinks.h"

namespace qv {

void MemoryDisplaySink::AppendToLastLine(const QString& text)
{
    if (lines.isEmpty())
        lines.append(text);
    else
        lines.last() += text;
}

void MemoryDisplaySink::DeleteFirstLine()
{
    if (!lines.isEmpty())
        lines.removeFirst();
}

void MemoryDisplaySink::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate changes nothing.
    if (updateDepth > 0 && --updateDepth == 0)
        ++updateCount;
}

void MemoryTraceSink::DeleteFirstLine()
{
    if (!lines.isEmpty())
        lines.removeFirst();
}

} // namespace qv
