#pragma once

// The settings block written at the head of a port's capture: 15 lines of
// 37 characters, or 22 (21 without a time-out) when either side is a
// source, so the reader knows how the data was taken.

#include "engine/CaptureSettings.h"

#include <QStringList>

namespace qv {

class SerialPort;

enum class CaptureSide { DTE, DCE };

QStringList CaptureHeaderLines(const SerialPort& port, CaptureSide side,
                               const TCaptureSettings& settings);

} // namespace qv
