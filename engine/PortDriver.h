#pragma once

// The device side of an open DevicePort, one kind of device each: terminal
// devices and virtual sides (TerminalDriver), network ports (NetworkDriver).
// The port makes a driver at each open, from the device name alone
// (MakePortDriver), and reaches the device only through it; the parameters,
// the output queue and the order of events stay with the port.
//
// A driver reads the port's parameters, reports what the device did through
// DevicePort::ReportEvents and DevicePort::DeviceWritable, and closes the
// port through DevicePort::DeviceLost when the device goes away.

#include "engine/DeviceAddress.h"
#include "engine/PortTypes.h"

#include <QtGlobal>

#include <memory>

namespace qv {

class DevicePort;

class PortDriver {
public:
    explicit PortDriver(DevicePort& port) : m_port(port) {}
    virtual ~PortDriver() = default;
    PortDriver(const PortDriver&) = delete;
    PortDriver& operator=(const PortDriver&) = delete;

    // Acquires and configures the device; throws EVaCommError, naming the
    // port, and leaves nothing behind on failure.
    virtual void open() = 0;
    // Gives the device back. The driver object may be inside one of its own
    // callbacks: the port deletes it later.
    virtual void close() = 0;
    // The operations of an open port, as SerialPort's backend side describes
    // them.
    virtual int read(char* buffer, int count) = 0;
    virtual int write(const char* buffer, int count) = 0;
    virtual void watchWritable(bool on) = 0;
    virtual qint64 driverOutQueue() const { return 0; }
    virtual void pauseReading(bool paused) = 0;
    virtual bool hasModemLines() const = 0;
    virtual void setDTR(bool high) = 0;
    virtual void setRTS(bool high) = 0;
    virtual void setBreak(bool on) = 0;
    virtual bool lineState(ModemLine line) const = 0;
    virtual void purgeRead() = 0;
    virtual void purgeWrite() = 0;
    virtual void applySettings() = 0;
    // Received bytes waiting to be read.
    virtual qsizetype inQueue() const = 0;
    // The device has not answered the open yet (DevicePort::DeviceAnswered
    // or DeviceRefused follows).
    virtual bool opening() const { return false; }

protected:
    DevicePort& port() const { return m_port; }

private:
    DevicePort& m_port;
};

// The driver for a device name's kind.
std::unique_ptr<PortDriver> MakePortDriver(const DeviceAddress& address, DevicePort& port);

} // namespace qv
