/*
 * Loading runs as repeated ReadBlock calls from a zero-interval timer. Each call reads one block,
 * splits it into lines appended to the store, reports progress, and at end of input or on a read
 * error calls Finish, which stops the timer, closes the source and emits Finished.
 */
#include "ui/LineFileLoader.h"

namespace qv {

LineFileLoader::LineFileLoader(std::unique_ptr<QIODevice> source, LineStore& store, qsizetype blockSize,
                               QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_store(store)
{
    m_block.resize(blockSize);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &LineFileLoader::ReadBlock);
}

void LineFileLoader::Start()
{
    // A sequential device has no known size, so m_total stays 0 and no progress is reported.
    m_total = m_source->isSequential() ? 0 : m_source->size();
    // Capture lines average some tens of bytes: the store grows once.
    m_store.Reserve(m_total, m_total / 40);
    m_timer.start();
}

void LineFileLoader::Cancel()
{
    if (Running())
        Finish(false, QString());
}

void LineFileLoader::ReadBlock()
{
    const qint64 got = m_source->read(m_block.data(), m_block.size());
    if (got < 0) {
        Finish(false, m_source->errorString());
        return;
    }
    m_read += got;
    m_splitter.Feed(QByteArrayView(m_block.constData(), got),
                    [this](QByteArrayView line) { m_store.AppendLatin1(line); });
    if (got == 0 || m_source->atEnd())
        m_splitter.Finish([this](QByteArrayView line) { m_store.AppendLatin1(line); });
    emit LinesAdded();
    if (m_total > 0) {
        // Clamped at 100 in case more bytes are read than the size at Start; 3 MB read of 12 MB
        // gives 25.
        const int percent = int(std::min<qint64>(100, m_read * 100 / m_total));
        if (percent != m_percent) {
            m_percent = percent;
            emit Progress(percent);
        }
    }
    if (got == 0 || m_source->atEnd())
        Finish(true, QString());
}

void LineFileLoader::Finish(bool ok, const QString& error)
{
    m_timer.stop();
    m_source->close();
    emit Finished(ok, error);
}

} // namespace qv
