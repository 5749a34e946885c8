#pragma once

// Waiting on a condition with the event loop running, so that timers and
// queued calls keep being served.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qv::test {

// Keeps the event loop running until done() holds or timeoutMs passes.
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace qv::test
