#pragma once

// The serial port the program opens: whatever device the port map names for
// its port number, a terminal device, a virtual side ("pty:PATH") or a
// network port ("rfc2217://host:port", "tcp://host:port"). Each open makes
// the driver for the name's kind (PortDriver.h); everything else is the
// same for every kind.

#include "engine/PortDriver.h"
#include "engine/SerialPort.h"

#include <QString>

#include <memory>

namespace qv {

class DevicePort : public SerialPort {
public:
    DevicePort();
    // Closes the port without reporting OnClose.
    ~DevicePort() override;

    // The device name the open port uses; empty while closed.
    QString OpenDevicePath() const { return m_devicePath; }
    // Whether the open device has modem-status lines (a pseudo-terminal and
    // a raw network port have none: their lines read low and never change).
    bool HasModemLines() const { return isOpen() && m_driver->hasModemLines(); }
    // Bytes waiting in the input queue.
    qsizetype InQueue() const { return isOpen() ? m_driver->inQueue() : 0; }

    // --- For drivers.
    // Throws "Device COM5 (...) does not support 4 data bits" and the like.
    void RequireSupportedLineSettings() const;
    // Reports what one wake-up of the device found.
    void ReportEvents(const PendingEvents& events) { dispatchEvents(events); }
    // The device can take more output.
    void DeviceWritable() { outputReady(); }
    // The device went away: closes the port and reports the message through
    // the top-level error path once the handler that found the loss is over.
    void DeviceLost(const QString& message) { deviceLost(message); }
    // A device that answers later: it did, or it refused (why, as a message).
    void DeviceAnswered() { deviceAnswered(); }
    void DeviceRefused(const QString& reason) { deviceRefused(reason); }

protected:
    bool isOpen() const override { return m_driver && m_open; }
    void doOpen() override;
    void doClose() override;
    int doRead(char* buffer, int count) override { return m_driver->read(buffer, count); }
    int doWrite(const char* buffer, int count) override { return m_driver->write(buffer, count); }
    void doWatchWritable(bool on) override { m_driver->watchWritable(on); }
    qint64 doDriverOutQueue() const override { return m_driver->driverOutQueue(); }
    void doPauseReading(bool paused) override { m_driver->pauseReading(paused); }
    bool doHasModemLines() const override { return m_driver->hasModemLines(); }
    void doSetDTR(bool high) override { m_driver->setDTR(high); }
    void doSetRTS(bool high) override { m_driver->setRTS(high); }
    void doSetBreak(bool on) override { m_driver->setBreak(on); }
    bool doLineState(ModemLine line) const override { return m_driver->lineState(line); }
    void doPurgeRead() override { m_driver->purgeRead(); }
    void doPurgeWrite() override { m_driver->purgeWrite(); }
    void applySettings() override { m_driver->applySettings(); }
    bool doOpening() const override { return m_driver->opening(); }

private:
    void retireDriver();

    std::unique_ptr<PortDriver> m_driver;
    bool m_open = false;
    QString m_devicePath;
};

} // namespace qv
