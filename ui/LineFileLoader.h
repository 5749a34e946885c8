#pragma once

// Bulk loading of a text file's lines into a line store, for reviewing a
// capture file. Lines are separated by CR LF; a lone CR or LF stays part of
// its line, and text after the last CR LF is a last line of its own. Bytes
// are taken as Latin-1, as capture files are written.
//
// The file is read in blocks on the main thread, one block per turn of the
// event loop (a zero-delay timer), so the window stays responsive however
// long the file is. Progress is reported only when the percentage changes.
// QtCore only.

#include "ui/LineStore.h"

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <memory>

namespace qv {

// Cuts a byte stream into CR LF separated lines, whatever the block
// boundaries; a CR LF split between two blocks still ends a line.
class CrLfSplitter {
public:
    template <typename LineFn>
    void Feed(QByteArrayView block, LineFn&& line)
    {
        if (block.isEmpty())
            return;
        if (m_partial.endsWith('\r') && block.front() == '\n') {
            m_partial.chop(1);
            line(QByteArrayView(m_partial));
            m_partial.clear();
            block = block.sliced(1);
        }
        qsizetype from = 0;
        for (qsizetype at = block.indexOf("\r\n"); at >= 0; at = block.indexOf("\r\n", from)) {
            if (m_partial.isEmpty()) {
                line(block.sliced(from, at - from));
            } else {
                m_partial.append(block.sliced(from, at - from));
                line(QByteArrayView(m_partial));
                m_partial.clear();
            }
            from = at + 2;
        }
        m_partial.append(block.sliced(from));
    }

    // The text after the last CR LF, if any, as the last line.
    template <typename LineFn>
    void Finish(LineFn&& line)
    {
        if (!m_partial.isEmpty())
            line(QByteArrayView(m_partial));
        m_partial.clear();
    }

private:
    QByteArray m_partial;
};

class LineFileLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype DefaultBlockSize = 4 * 1024 * 1024;

    // Adds the lines of source, open for reading, below the lines of store.
    // Both must outlive the loading; the loader owns source and closes it
    // when done.
    LineFileLoader(std::unique_ptr<QIODevice> source, LineStore& store, qsizetype blockSize = DefaultBlockSize,
                   QObject* parent = nullptr);

    // Starts reading at the next turn of the event loop.
    void Start();
    // Stops after the block being read; the lines read so far stay.
    void Cancel();
    bool Running() const { return m_timer.isActive(); }

signals:
    // Lines were added (after each block).
    void LinesAdded();
    void Progress(int percent);
    // ok is false when reading failed (error names the reason) or the load
    // was cancelled (error is empty).
    void Finished(bool ok, const QString& error);

private:
    void ReadBlock();
    void Finish(bool ok, const QString& error);

    std::unique_ptr<QIODevice> m_source;
    LineStore& m_store;
    QByteArray m_block;
    CrLfSplitter m_splitter;
    QTimer m_timer;
    qint64 m_total = 0;
    qint64 m_read = 0;
    int m_percent = -1;
};

} // namespace qv
