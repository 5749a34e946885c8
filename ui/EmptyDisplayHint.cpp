/*
 * Builds the text for the empty data display: one line per side from its port and mode, then fixed
 * first-step instructions.
 */
#include "ui/EmptyDisplayHint.h"

#include "engine/PortMap.h"
#include "engine/SerialPort.h"
#include "portconfig/DeviceParameters.h"

#include <QFileInfo>

namespace qv {
namespace {

QString SideLine(const QString& side, const SerialPort& port, TPortMode mode)
{
    // The device path comes from the port map by port number. Only a path beginning with '/' is
    // checked on disk, so other names are never marked "not present".
    const QString device = PortMap::instance().devicePath(port.PortNum());
    const bool missing = device.startsWith(u'/') && !QFileInfo::exists(device);
    const QStringList modes = ModeItems();
    return QStringLiteral("%1: %2 (%3%4), %5")
        .arg(side, PortMap::portName(port.PortNum()), device,
             missing ? QStringLiteral(", not present") : QString(),
             mode >= 0 && mode < modes.size() ? modes[mode] : QString::number(mode));
}

} // namespace

QString EmptyDisplayHint(const SerialPort& dte, const SerialPort& dce, const TCaptureSettings& settings)
{
    return SideLine(QStringLiteral("DTE"), dte, settings.DTEMode) + u'\n'
           + SideLine(QStringLiteral("DCE"), dce, settings.DCEMode) + QStringLiteral("\n\n")
           + QStringLiteral("Start with File > Quick start to find and choose the two ports, "
                            "or Options > Device parameters (Ctrl+D); then Watch > Start (Ctrl+S).\n"
                            "To see the display at work without devices, run: quorvane --demo\n"
                            "Help > Contents has the user manual.");
}

} // namespace qv
