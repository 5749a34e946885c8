#pragma once

// SIGINT and SIGTERM as a Qt signal on the main thread. The signal handler
// only writes the signal number into a pipe; the event loop reads it there,
// so no work runs inside the handler. The previous handlers come back when
// the object goes.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace qv {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

} // namespace qv
