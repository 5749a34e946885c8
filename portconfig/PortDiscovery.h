#pragma once

// Serial port discovery: the devices the system has, each under the port
// number ("COM<n>") the port map reaches it by. The system's list comes from
// a PortDiscovery: libserialport's in the program (SerialPortLister.h), a
// fixed list in tests.
//
// Numbering: a device an entry of the port map already names (by its
// /dev/serial/by-id link, its device node, its by-path link, or a link that
// leads to it) keeps that number; /dev/ttyS<k> is port k+1 while no entry
// claims that number; any other device is recorded in the map under the
// lowest free number, keyed by its by-id link where it has one, so that an
// adapter keeps its number in any socket.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class PortMap;

// One serial device as the system reports it.
struct TSerialDevice {
    QString Path;         // the device node, "/dev/ttyUSB0"
    QString ById;         // its /dev/serial/by-id link, or empty
    QString ByPath;       // its /dev/serial/by-path link, or empty
    QString Description;  // maker, product and serial number, or what the system calls it

    bool operator==(const TSerialDevice&) const = default;
};

class PortDiscovery {
public:
    virtual ~PortDiscovery() = default;
    // The real serial devices present now, in any order; empty when the
    // system's list cannot be read.
    virtual QList<TSerialDevice> Devices() const = 0;
};

// A fixed list, for tests.
class FakePortDiscovery : public PortDiscovery {
public:
    explicit FakePortDiscovery(QList<TSerialDevice> devices = {}) : m_devices(std::move(devices)) {}
    QList<TSerialDevice> Devices() const override { return m_devices; }

private:
    QList<TSerialDevice> m_devices;
};

// The discovery the program uses: libserialport's, unless another was put in
// place (tests do, through ScopedPortDiscovery).
const PortDiscovery& SystemPortDiscovery();

class ScopedPortDiscovery {
public:
    explicit ScopedPortDiscovery(const PortDiscovery& discovery);
    ~ScopedPortDiscovery();
    ScopedPortDiscovery(const ScopedPortDiscovery&) = delete;
    ScopedPortDiscovery& operator=(const ScopedPortDiscovery&) = delete;

private:
    const PortDiscovery* m_previous;
};

// A listed port: its name and the device behind it.
struct TListedPort {
    QString Name;  // "COM3"
    TSerialDevice Device;

    // How lists show it: "COM3 (/dev/ttyUSB0: FTDI FT232R USB UART, serial A10K)".
    QString Text() const;
    bool operator==(const TListedPort&) const = default;
};

// The devices in a stable order: those with a by-id or by-path link first,
// then the others, each group sorted by device node (ttyS2 before ttyS10).
QList<TSerialDevice> SortedDevices(QList<TSerialDevice> devices);

// Every device of discovery in the order above, named through map (see the
// numbering rule above). Records new devices in map; recorded tells whether
// there were any.
QList<TListedPort> ListSerialPorts(const PortDiscovery& discovery, PortMap& map, bool* recorded = nullptr);

// ListSerialPorts on the program's port map; new devices are written to the
// "Ports" section of CONFIG.INI at once. Returns the text of a failed write
// in writeError (the numbers stay valid for this run).
QList<TListedPort> DiscoverSerialPorts(const PortDiscovery& discovery, QString* writeError = nullptr);

// What port lists offer without discovery: "COM1" to "COM8", each with the
// device the port map gives it.
QList<TListedPort> BuiltInPorts();

// The port number of a listed name: 1 unless the name, in upper case, starts
// with "COM"; otherwise the rest as a whole number ("com7" gives 7). Throws
// EConvertError ("'<rest>' is not a valid integer value") when the rest is
// none.
int PortNumberFromName(const QString& name);

} // namespace qv
