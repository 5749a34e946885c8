#pragma once

// quorvane --detect N: the line-settings search of the device parameters
// dialog on port N, without a window. The first candidate that passes is
// taken and printed as "9600,8,none,1" on standard output (status 0); when
// none passes, a message goes to standard error (status 1). Standard error
// shows each baud rate as the search reaches it.

#include "app/HeadlessOptions.h"

namespace qv {

// Needs a QCoreApplication.
int RunDetect(const HeadlessOptions& options);

} // namespace qv
