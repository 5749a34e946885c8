/*
 * Builds the message texts for a system error number, pairing the number with the C library's
 * description of it.
 */
#include "engine/SystemError.h"

#include <cstring>

namespace qv {
namespace {

QString errorText(int error)
{
    // strerror gives the description in the current locale's encoding, hence the local 8-bit
    // decoding.
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString ErrorNumberText(int error)
{
    return QStringLiteral("Error %1, %2").arg(error).arg(errorText(error));
}

QString ErrnoMessage(const char* what, int error)
{
    return QStringLiteral("%1 (%2), %3").arg(QLatin1String(what), QString::number(error), errorText(error));
}

} // namespace qv
