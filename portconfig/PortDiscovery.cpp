/*
 * Lists the system's serial devices under COM numbers taken from the port map. The discovery used
 * is libserialport's unless a ScopedPortDiscovery has installed another. ListSerialPorts sorts the
 * devices, then numbers them in two passes: first it gathers every number already known, then it
 * gives each remaining device the lowest number not taken and records it in the map.
 * DiscoverSerialPorts then writes any newly recorded numbers to the configuration file.
 */
#include "portconfig/PortDiscovery.h"

#include "engine/PortMap.h"
#include "files/GlobalSettings.h"
#include "portconfig/NumberText.h"
#include "portconfig/SerialPortLister.h"

#include <QCollator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace qv {
namespace {

// Null means the libserialport discovery; each ScopedPortDiscovery restores the pointer it
// replaced, so scopes nest.
const PortDiscovery* g_discovery = nullptr;

// The number an entry gives to the device, also through a link it names.
int knownNumber(const TSerialDevice& device, const PortMap& map)
{
    // After the loop the order is ByPath, ById, then the device node, so the links come ahead of
    // the node.
    QStringList names{device.Path};
    for (const QString& link : {device.ById, device.ByPath})
        if (!link.isEmpty())
            names.prepend(link);
    if (const int number = map.numberOf(names))
        return number;
    const QMap<int, QString> configured = map.configured();
    // Fallback for entries that name another link: an entry whose canonical path resolves to this
    // device node, such as a symlink to /dev/ttyUSB0, gives its number. A result of 0 means no
    // number.
    for (auto it = configured.constBegin(); it != configured.constEnd(); ++it)
        if (QFileInfo(*it).canonicalFilePath() == device.Path)
            return it.key();
    return 0;
}

} // namespace

const PortDiscovery& SystemPortDiscovery()
{
    static const LibSerialPortDiscovery libserialport;
    return g_discovery ? *g_discovery : libserialport;
}

ScopedPortDiscovery::ScopedPortDiscovery(const PortDiscovery& discovery) : m_previous(g_discovery)
{
    g_discovery = &discovery;
}

ScopedPortDiscovery::~ScopedPortDiscovery()
{
    g_discovery = m_previous;
}

QString TListedPort::Text() const
{
    if (Device.Description.isEmpty())
        return QStringLiteral("%1 (%2)").arg(Name, Device.Path);
    return QStringLiteral("%1 (%2: %3)").arg(Name, Device.Path, Device.Description);
}

QList<TSerialDevice> SortedDevices(QList<TSerialDevice> devices)
{
    const auto linked = [](const TSerialDevice& d) { return !d.ById.isEmpty() || !d.ByPath.isEmpty(); };
    // Runs of digits compare by value: ttyS2 before ttyS10, whatever the locale.
    QCollator collator{QLocale(QLocale::English)};
    collator.setNumericMode(true);
    // Stable, so devices with equal paths keep the discovery's order.
    std::stable_sort(devices.begin(), devices.end(), [&](const TSerialDevice& a, const TSerialDevice& b) {
        if (linked(a) != linked(b))
            return linked(a);
        return collator.compare(a.Path, b.Path) < 0;
    });
    return devices;
}

QList<TListedPort> ListSerialPorts(const PortDiscovery& discovery, PortMap& map, bool* recorded)
{
    const QList<TSerialDevice> devices = SortedDevices(discovery.Devices());
    QList<int> numbers(devices.size(), 0);
    // First the numbers already given, so a new device never takes one of them.
    QSet<int> taken;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        numbers[i] = knownNumber(devices[i], map);
        if (!numbers[i])
            numbers[i] = map.defaultNumberOf(devices[i].Path);
        taken.insert(numbers[i]);
    }
    if (recorded)
        *recorded = false;
    QList<TListedPort> ports;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const TSerialDevice& device = devices[i];
        int number = numbers[i];
        if (!number) {
            number = map.lowestFreeNumber([&taken](int n) { return taken.contains(n); });
            // Keyed by the by-id link when there is one, so the number follows the adapter rather
            // than the socket.
            map.setConfigured(number, device.ById.isEmpty() ? device.Path : device.ById);
            if (recorded)
                *recorded = true;
        }
        ports.append({PortMap::portName(number), device});
    }
    return ports;
}

QList<TListedPort> DiscoverSerialPorts(const PortDiscovery& discovery, QString* writeError)
{
    PortMap& map = PortMap::instance();
    bool recorded = false;
    QList<TListedPort> ports = ListSerialPorts(discovery, map, &recorded);
    // The configuration is written only when something new was recorded; a failed write still
    // returns the full list.
    if (recorded) {
        try {
            IniFile ini = ConfigIniForWriting();
            SavePortMap(ini, map);
        } catch (const std::exception& e) {
            if (writeError)
                *writeError = QString::fromLocal8Bit(e.what());
        }
    }
    return ports;
}

QList<TListedPort> BuiltInPorts()
{
    QList<TListedPort> ports;
    for (int portNum = 1; portNum <= 8; ++portNum)
        ports.append({PortMap::portName(portNum), {PortMap::instance().devicePath(portNum), {}, {}, {}}});
    return ports;
}

int PortNumberFromName(const QString& name)
{
    // Case-insensitive prefix test; "com7" gives 7, while a bare "COM" leaves empty text, which
    // StrToInt rejects with EConvertError.
    if (!name.toUpper().startsWith(QLatin1String("COM")))
        return 1;
    return StrToInt(name.mid(3));
}

} // namespace qv
