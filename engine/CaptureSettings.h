#pragma once

// How each side behaves within the monitor and how received bytes are shown
// and captured. The port's own line parameters live in its SerialPort.

#include "engine/PortTypes.h"

#include <cstdint>

namespace qv {

class SerialPort;

enum TPortMode : std::int32_t { pmDisabled, pmActive, pmPassive, pmSource };
enum TCaptureFormat : std::uint8_t { cfASCII, cfHex, cfDecimal };
enum TDataTerminator : std::uint8_t { dtNone, dtCR, dtCRLF, dtLF, dtETX };

class TCaptureSettings {
public:
    TCaptureSettings() { SetDefaults(); }

    void SetDefaults();
    void Assign(const TCaptureSettings& source) { *this = source; }

    bool AppendToFile;
    TCaptureFormat Format;
    bool RelativeTimeStamp;
    bool TraceActions;
    TPortMode DTEMode;
    TPortMode DCEMode;
    bool DTEAssertDTR;
    bool DTEAssertRTS;
    bool DCEAssertDTR;
    bool DCEAssertRTS;
    bool DTEStripNulls;
    bool DCEStripNulls;
    float TimeOut;              // seconds
    bool StripTerminator;
    bool UseTimeOut;
    bool CaptureLineStates;
    TDataTerminator Terminator;

    bool operator==(const TCaptureSettings&) const = default;
};

// A time-out in seconds as TimeOut holds it, in single precision: none for a
// value not above zero, and the longest wait a float holds for one beyond
// its range (an infinite value would be saved as a text that reads back as 0).
float TimeOutFromSeconds(double seconds);

// The five flow-control presets offered by the dialogs (list index = ordinal).
enum TFlowControlKind : std::uint8_t { fcNone, fcXonXoff, fcRtsCts, fcDtrDsr, fcUserDefined };

TFlowControlKind GetFlowControlKind(const TVaFlowControl& flow);
// Sets the six preset flags for every preset but fcUserDefined, which leaves
// them alone; DsrSensitivity and TxContinueOnXoff are never touched.
void SetFlowControlKind(TVaFlowControl& flow, TFlowControlKind kind);

TFlowControlKind GetFlowControlKind(const SerialPort& port);
void SetFlowControlKind(SerialPort& port, TFlowControlKind kind);

} // namespace qv
