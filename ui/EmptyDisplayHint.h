#pragma once

// The hint the empty data display draws at first start: the ports as they
// are configured and where to begin.

#include "engine/CaptureSettings.h"

#include <QString>

namespace qv {

class SerialPort;

// One line per side ("DTE: COM1 (/dev/ttyS0), Active", with "not present"
// added for a device file that does not exist), then the first steps: the
// menu commands that choose the ports and start, the demo, the manual.
QString EmptyDisplayHint(const SerialPort& dte, const SerialPort& dce, const TCaptureSettings& settings);

} // namespace qv
