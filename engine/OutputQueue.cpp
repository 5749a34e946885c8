/*
 * Keeps a port's outgoing byte runs and actions in one deque, in the order they were queued. Small
 * runs are joined, and the byte count leaves actions out. The port reads, consumes or takes the
 * head in that same order.
 */
#include "engine/OutputQueue.h"

namespace qv {

void OutputQueue::append(const char* data, qsizetype count)
{
    if (count <= 0)
        return;
    // The head run may be half written; joining onto it is still fine.
    if (!m_items.empty() && !m_items.back().isAction && m_items.back().bytes.size() < JoinLimit)
        m_items.back().bytes.append(data, count);
    else
        m_items.push_back(Item{QByteArray(data, count), 0, false, {}});
    m_bytes += count;
}

void OutputQueue::appendAction(Action action)
{
    m_items.push_back(Item{{}, 0, true, std::move(action)});
}

const char* OutputQueue::headData() const
{
    const Item& head = m_items.front();
    return head.bytes.constData() + head.pos;
}

qsizetype OutputQueue::headSize() const
{
    const Item& head = m_items.front();
    return head.bytes.size() - head.pos;
}

void OutputQueue::consume(qsizetype n)
{
    Item& head = m_items.front();
    head.pos += n;
    m_bytes -= n;
    // A finished run is popped at once, so the head never has a size of zero.
    if (head.pos >= head.bytes.size())
        m_items.pop_front();
}

OutputQueue::Action OutputQueue::takeAction()
{
    // Only valid when headIsAction() holds; it pops whatever item is at the front.
    Action action = std::move(m_items.front().action);
    m_items.pop_front();
    return action;
}

void OutputQueue::clear()
{
    // Queued actions are dropped without running.
    m_items.clear();
    m_bytes = 0;
}

} // namespace qv
