#pragma once

// The system's serial devices on Linux: libserialport lists the real ones
// (built-in ports whose UART the driver found, USB and Bluetooth adapters;
// not the unused ttyS stubs) with their USB maker, product and serial
// number; the stable links under /dev/serial/by-id and /dev/serial/by-path
// are read here beside it.

#include "portconfig/PortDiscovery.h"

#include <QMap>

namespace qv {

class LibSerialPortDiscovery : public PortDiscovery {
public:
    QList<TSerialDevice> Devices() const override;
};

// The links of a folder such as /dev/serial/by-id by the device node each
// leads to (the first by name where several lead to one); empty when the
// folder is missing.
QMap<QString, QString> DeviceLinks(const QString& folder);

// What a list shows for a device: "maker product, serial S" from the parts
// known (USB), else the system's own description unless it only repeats the
// device's name.
QString DeviceDescription(const QString& maker, const QString& product, const QString& serial,
                          const QString& systemDescription, const QString& deviceName);

} // namespace qv
