#pragma once

// What waits to go out of one port, in order: byte runs, and actions (break
// on or off, a line change, a pause, a completion callback) that must keep
// their place behind the bytes queued before them. A plain container: the
// port decides when the head goes out.

#include <QByteArray>

#include <deque>
#include <functional>

namespace qv {

class OutputQueue {
public:
    // An action runs once everything before it has left the driver. A hold
    // keeps whatever follows it waiting for that many milliseconds.
    struct Action {
        std::function<void()> run;
        int holdMs = 0;
    };

    bool isEmpty() const { return m_items.empty(); }
    // Bytes waiting (actions do not count).
    qint64 size() const { return m_bytes; }

    void append(const char* data, qsizetype count);
    void appendAction(Action action);

    bool headIsAction() const { return !m_items.empty() && m_items.front().isAction; }
    // The unsent part of the byte run at the head; only when !headIsAction().
    const char* headData() const;
    qsizetype headSize() const;
    // Drops n bytes of the head run (n <= headSize()).
    void consume(qsizetype n);
    Action takeAction();
    void clear();

private:
    struct Item {
        QByteArray bytes;
        qsizetype pos = 0;
        bool isAction = false;
        Action action;
    };
    // Runs appended one after another are joined up to this size, so that a
    // backed-up queue of small forwards is written in large pieces.
    static constexpr qsizetype JoinLimit = 64 * 1024;

    std::deque<Item> m_items;
    qint64 m_bytes = 0;
};

} // namespace qv
