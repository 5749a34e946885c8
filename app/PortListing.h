#pragma once

// quorvane --list-ports: the serial ports the system has, one a line on
// standard output as "COM3<TAB>/dev/ttyUSB0<TAB>description", or
// "No serial ports found". Devices seen for the first time are numbered and
// recorded in the "Ports" section of CONFIG.INI, so the numbers printed are
// the ones --port, project files and the window use.

#include "portconfig/PortDiscovery.h"

#include <QString>

namespace qv {

// The text printed for a list of ports.
QString PortListing(const QList<TListedPort>& ports);

// Lists the ports of the system; returns the exit status.
int RunListPorts();

} // namespace qv
