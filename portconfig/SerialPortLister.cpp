/*
 * Lists the system's serial ports through libserialport and describes each one. Devices asks the
 * library for its port list, turns every port into a TSerialDevice through deviceOf, and adds the
 * by-id and by-path links that DeviceLinks found, looked up by the port's path. USB ports and
 * ports of other transports get their text from DeviceDescription; Bluetooth ports show their
 * address instead. A failed listing gives an empty list.
 */
#include "portconfig/SerialPortLister.h"

#include <QDir>
#include <QFileInfo>

#include <libserialport.h>

namespace qv {
namespace {

// A null string from the library becomes an empty QString; anything else is decoded in the local
// 8-bit encoding and trimmed.
QString text(const char* value)
{
    return value ? QString::fromLocal8Bit(value).trimmed() : QString();
}

TSerialDevice deviceOf(const sp_port* port)
{
    TSerialDevice device;
    device.Path = text(sp_get_port_name(port));
    // The last path component, e.g. "/dev/ttyUSB0" gives "ttyUSB0"; DeviceDescription drops a
    // system description that only repeats it.
    const QString name = QFileInfo(device.Path).fileName();
    switch (sp_get_port_transport(port)) {
    case SP_TRANSPORT_USB:
        device.Description = DeviceDescription(text(sp_get_port_usb_manufacturer(port)),
                                               text(sp_get_port_usb_product(port)),
                                               text(sp_get_port_usb_serial(port)),
                                               text(sp_get_port_description(port)), name);
        break;
    case SP_TRANSPORT_BLUETOOTH:
        device.Description = QStringLiteral("Bluetooth %1").arg(text(sp_get_port_bluetooth_address(port)));
        break;
    default:
        device.Description = DeviceDescription({}, {}, {}, text(sp_get_port_description(port)), name);
        break;
    }
    return device;
}

} // namespace

QMap<QString, QString> DeviceLinks(const QString& folder)
{
    QMap<QString, QString> links;
    // QDir::System lets symbolic links and device nodes be listed. Sorting by name means the first
    // link by name wins for a shared target. A missing folder lists nothing.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot,
                                                             QDir::Name);
    for (const QFileInfo& entry : entries) {
        // Resolves the whole link chain; a dangling link gives an empty path and is skipped.
        const QString target = entry.canonicalFilePath();
        if (!target.isEmpty() && !links.contains(target))
            links.insert(target, entry.absoluteFilePath());
    }
    return links;
}

QString DeviceDescription(const QString& maker, const QString& product, const QString& serial,
                          const QString& systemDescription, const QString& deviceName)
{
    // Trimming removes the blank left by a missing part: "FTDI" and "" give "FTDI", and two empty
    // parts give "".
    QString description = QStringList{maker, product}.join(u' ').trimmed();
    if (description.isEmpty() && systemDescription != deviceName)
        description = systemDescription;
    // With no maker or product and a description equal to the name, serial "A1" gives "serial A1";
    // "FTDI FT232R" with it gives "FTDI FT232R, serial A1".
    if (!serial.isEmpty())
        description += (description.isEmpty() ? QStringLiteral("serial ") : QStringLiteral(", serial ")) + serial;
    return description;
}

QList<TSerialDevice> LibSerialPortDiscovery::Devices() const
{
    QList<TSerialDevice> devices;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK)
        return devices;
    // Both folders are read once per call, not once per port.
    const QMap<QString, QString> byId = DeviceLinks(QStringLiteral("/dev/serial/by-id"));
    const QMap<QString, QString> byPath = DeviceLinks(QStringLiteral("/dev/serial/by-path"));
    for (sp_port** port = list; *port; ++port) {
        TSerialDevice device = deviceOf(*port);
        // QMap::value gives an empty string when no link leads to this path.
        device.ById = byId.value(device.Path);
        device.ByPath = byPath.value(device.Path);
        devices.append(device);
    }
    sp_free_port_list(list);
    return devices;
}

} // namespace qv
