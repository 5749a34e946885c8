/*
 * Builds and throws the EVaCommError for a device that failed to open, from either an error number
 * or a reason text.
 */
#include "engine/PortBackend.h"

#include "engine/PortTypes.h"
#include "engine/SystemError.h"

#include <cerrno>

namespace qv {

void FailCantOpen(const QString& displayName, int error)
{
    // EBUSY and EWOULDBLOCK both read as a device that another program holds. Any other number is
    // described by ErrorNumberText.
    const bool inUse = error == EBUSY || error == EWOULDBLOCK;
    throw EVaCommError(QStringLiteral("Can't open specified device %1 (%2)")
                           .arg(displayName,
                                inUse ? QStringLiteral("Error %1, Device is in use by another program").arg(error)
                                      : ErrorNumberText(error))
                           .toStdString());
}

void FailCantOpen(const QString& displayName, const QString& reason)
{
    throw EVaCommError(QStringLiteral("Can't open specified device %1: %2").arg(displayName, reason).toStdString());
}

} // namespace qv
