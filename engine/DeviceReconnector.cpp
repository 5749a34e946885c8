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
    if (m_port.Active()) {
        m_timer.stop();
        return;
    }
    try {
        m_port.Open();
    } catch (const EVaCommError&) {
        return;     // not back yet
    }
    m_timer.stop();
    if (m_reopened)
        m_reopened();
}

} // namespace qv
