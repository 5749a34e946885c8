#include "engine/PortBackend.h"

#include "engine/DeviceFileBackend.h"
#include "engine/PtyBackend.h"
#include "engine/PortTypes.h"

#include <cerrno>
#include <cstring>

namespace qv {

std::unique_ptr<PortBackend> MakePortBackend(const DeviceAddress& address, const QString& displayName)
{
    switch (address.kind) {
    case DeviceKind::Device:
        return std::make_unique<DeviceFileBackend>(address.path);
    case DeviceKind::Pty:
        return std::make_unique<PtyBackend>(address.path);
    case DeviceKind::Rfc2217:
    case DeviceKind::Tcp:
        break;
    }
    throw EVaCommError(QStringLiteral("Device %1 is a network port, which is not supported yet")
                           .arg(displayName).toStdString());
}

void FailCantOpen(const QString& displayName, int error)
{
    const bool inUse = error == EBUSY || error == EWOULDBLOCK;
    throw EVaCommError(QStringLiteral("Can't open specified device %1 (Error %2, %3)")
                           .arg(displayName).arg(error)
                           .arg(inUse ? QStringLiteral("Device is in use by another program")
                                      : QString::fromLocal8Bit(std::strerror(error)))
                           .toStdString());
}

void FailCantOpen(const QString& displayName, const QString& reason)
{
    throw EVaCommError(QStringLiteral("Can't open specified device %1: %2").arg(displayName, reason).toStdString());
}

} // namespace qv
