/*
 * Serves --list-ports: RunListPorts loads the saved port numbering from CONFIG.INI into the port
 * map, discovers the system's ports, prints one tab-separated line each (or the no-ports message),
 * and still exits successfully when new numbers cannot be recorded.
 */
#include "app/PortListing.h"

#include "app/HeadlessMonitor.h"
#include "engine/PortMap.h"
#include "files/GlobalSettings.h"

#include <cstdio>

namespace qv {

QString PortListing(const QList<TListedPort>& ports)
{
    if (ports.isEmpty())
        return QStringLiteral("No serial ports found\n");
    QString text;
    for (const TListedPort& port : ports)
        text += QStringLiteral("%1\t%2\t%3\n").arg(port.Name, port.Device.Path, port.Device.Description);
    return text;
}

int RunListPorts()
{
    // Loaded first, so known devices keep their saved numbers.
    LoadPortMap(ConfigIniForReading(), PortMap::instance());
    QString writeError;
    const QList<TListedPort> ports = DiscoverSerialPorts(SystemPortDiscovery(), &writeError);
    std::fputs(PortListing(ports).toLocal8Bit().constData(), stdout);
    // The list is right for now, but numbers given just now are not kept.
    if (!writeError.isEmpty())
        std::fprintf(stderr, "%s\n", writeError.toLocal8Bit().constData());
    return ExitSuccess;
}

} // namespace qv
