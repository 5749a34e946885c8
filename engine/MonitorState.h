#pragma once

// The state the monitor keeps between receive events, with its initial
// values.

#include "engine/CaptureSettings.h"
#include "engine/LineParts.h"

#include <QDateTime>
#include <QString>

#include <array>

namespace qv {

struct TMonitorState {
    static constexpr int RxBufferSize = 32768;
    static constexpr int PartsCapacity = 1000;

    TCaptureSettings CaptureSettings;
    bool FCaptureOn = false;
    // Kept in UTC: reading a local time's instant converts it through the
    // time zone on every call, and the stamp of every line reads this one.
    QDateTime FTimeOrigin = QDateTime::currentDateTimeUtc();
    bool FDTELineOpen = false;
    bool FDCELineOpen = false;
    bool FLineComplete = false;
    bool FDTEBreakForwarded = false;
    bool FDCEBreakForwarded = false;
    bool FForwarding = false;
    std::array<char, RxBufferSize> FRxBuffer{};
    int FRxCount = 0;
    LineParts FLineParts;
    LineParts FFlushParts;
    int DisplayLines = 1000;    // 0 or less: no limit
    int ActionLines = 10;       // 0 or less: no limit
    int AlwaysCapture = 0;      // 0 current settings, 1 always capture, 2 always prompt
    bool UseASCIICtrlCodes = true;
    bool EmbedTrace = false;    // "Save action trace to capture file"
    bool ReconnectLostDevices = false;  // "Reconnect lost devices"
    QString ProjectName;
    QString CurrentTheme;
};

} // namespace qv
