#include "engine/DeviceReconnector.h"

#include "engine/SerialPort.h"
#include "engine/TopLevelError.h"

namespace qv {

DeviceReconnector::DeviceReconnector(SerialPort& port, std::function<void()> reopened)
    : m_port(port), m_reopened(std::move(reopened))
{
    m_timer.setInterval(PollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { RunGuarded([this] { tryOpen(); }); });
}

void DeviceReconnector::Start()
{
    m_timer.start();
}

void DeviceReconnector::tryOpen()
{
    if (m_port.Active() && !m_awaitingAnswer) {
        m_timer.stop();     // opened elsewhere
        return;
    }
    // A device that answers later (a network port connecting) is back once
    // it has answered; one that refuses closes the port quietly and is tried
    // again at the next poll.
    if (!m_port.Active()) {
        m_awaitingAnswer = false;
        try {
            m_port.Open(SerialPort::OpenMode::Quiet);
        } catch (const EVaCommError&) {
            return;     // not back yet
        }
    }
    m_awaitingAnswer = m_port.Opening();
    if (m_awaitingAnswer)
        return;
    m_timer.stop();
    if (m_reopened)
        m_reopened();
}

} // namespace qv
