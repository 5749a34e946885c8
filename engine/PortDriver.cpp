/*
 * Picks the driver for an address's kind. Device files and pseudo-terminals share TerminalDriver
 * with different backends; network kinds get NetworkDriver.
 */
#include "engine/PortDriver.h"

#include "engine/DevicePort.h"
#include "engine/DeviceFileBackend.h"
#include "engine/NetworkDriver.h"
#include "engine/PtyBackend.h"
#include "engine/TerminalDriver.h"

namespace qv {

std::unique_ptr<PortDriver> MakePortDriver(const DeviceAddress& address, DevicePort& port)
{
    switch (address.kind) {
    case DeviceKind::Device:
        return std::make_unique<TerminalDriver>(port, std::make_unique<DeviceFileBackend>(address.path));
    case DeviceKind::Pty:
        return std::make_unique<TerminalDriver>(port, std::make_unique<PtyBackend>(address.path));
    case DeviceKind::Rfc2217:
    case DeviceKind::Tcp:
        break;
    }
    // Both network kinds, and any kind value the switch does not name, end here; NetworkDriver
    // takes the whole address.
    return std::make_unique<NetworkDriver>(port, address);
}

} // namespace qv
