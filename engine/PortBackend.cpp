#include "engine/PortBackend.h"

#include "engine/PortTypes.h"

#include <cerrno>
#include <cstring>

namespace qv {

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
