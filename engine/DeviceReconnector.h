#pragma once

// Looks for a lost device again: while started, it tries to open the port
// (with the settings it has) every PollMs, quietly, until the open succeeds
// and the device has answered.
//
// A short poll rather than udev events: the device name may be a
// /dev/serial/by-id link that udev makes only after its "add" event, a
// pseudo-terminal (which udev does not announce), or any link a user moves;
// trying the open itself covers them all, and costs one failed open() per
// lost side and poll.

#include <QTimer>

#include <functional>

namespace qv {

class SerialPort;

class DeviceReconnector {
public:
    static constexpr int PollMs = 500;

    // reopened runs once the port is open again.
    DeviceReconnector(SerialPort& port, std::function<void()> reopened);

    void Start();
    void Stop()
    {
        m_timer.stop();
        m_awaitingAnswer = false;
    }
    bool Waiting() const { return m_timer.isActive(); }

private:
    void tryOpen();

    SerialPort& m_port;
    std::function<void()> m_reopened;
    QTimer m_timer;
    bool m_awaitingAnswer = false;  // our open waits for the device to answer
};

} // namespace qv
