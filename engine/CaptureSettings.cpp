/*
 * Gives capture settings their defaults, keeps time-outs within a float, and maps flow-control
 * settings to and from the dialogs' presets. presetFlags builds a preset's six flags on a default
 * TVaFlowControl. GetFlowControlKind compares a setting with each preset in turn and falls back to
 * fcUserDefined. SetFlowControlKind copies the preset's six flags in. The SerialPort overloads
 * read the port's flow control, change it and write it back.
 */
#include "engine/CaptureSettings.h"

#include "engine/SerialPort.h"

#include <algorithm>
#include <limits>

namespace qv {

void TCaptureSettings::SetDefaults()
{
    AppendToFile = false;
    Format = cfASCII;
    RelativeTimeStamp = false;
    TraceActions = false;
    DTEMode = pmActive;
    DCEMode = pmActive;
    DTEAssertDTR = false;
    DTEAssertRTS = false;
    DCEAssertDTR = false;
    DCEAssertRTS = false;
    DTEStripNulls = false;
    DCEStripNulls = false;
    TimeOut = 0.0f;
    StripTerminator = true;
    UseTimeOut = false;
    CaptureLineStates = false;
    Terminator = dtNone;
}

float TimeOutFromSeconds(double seconds)
{
    // For example, -1 or 0 gives 0, and so does NaN, since the comparison is false. 1e40 gives the
    // float maximum, and 2.5 gives 2.5f.
    return seconds > 0 ? float(std::min(seconds, double(std::numeric_limits<float>::max()))) : 0.0f;
}

namespace {

// The six flags the presets read and write, with everything else cleared.
TVaFlowControl presetFlags(TFlowControlKind kind)
{
    TVaFlowControl flow;
    switch (kind) {
    case fcXonXoff:
        flow.XonXoffOut = true;
        flow.XonXoffIn = true;
        break;
    case fcRtsCts:
        flow.OutCtsFlow = true;
        flow.ControlRts = rtsHandshake;
        break;
    case fcDtrDsr:
        flow.OutDsrFlow = true;
        flow.ControlDtr = dtrHandshake;
        break;
    case fcNone:
    case fcUserDefined:
        break;
    }
    return flow;
}

bool sameSixFlags(const TVaFlowControl& a, const TVaFlowControl& b)
{
    return a.OutCtsFlow == b.OutCtsFlow && a.OutDsrFlow == b.OutDsrFlow
        && a.ControlDtr == b.ControlDtr && a.ControlRts == b.ControlRts
        && a.XonXoffOut == b.XonXoffOut && a.XonXoffIn == b.XonXoffIn;
}

} // namespace

TFlowControlKind GetFlowControlKind(const TVaFlowControl& flow)
{
    // Only the six flags are compared. A setting with just XonXoffOut on matches no preset and
    // comes out as fcUserDefined.
    for (TFlowControlKind kind : {fcNone, fcRtsCts, fcDtrDsr, fcXonXoff})
        if (sameSixFlags(flow, presetFlags(kind)))
            return kind;
    return fcUserDefined;
}

void SetFlowControlKind(TVaFlowControl& flow, TFlowControlKind kind)
{
    if (kind == fcUserDefined)
        return;
    // Assigning the preset whole would clear every field outside the six.
    const TVaFlowControl preset = presetFlags(kind);
    flow.OutCtsFlow = preset.OutCtsFlow;
    flow.OutDsrFlow = preset.OutDsrFlow;
    flow.ControlDtr = preset.ControlDtr;
    flow.ControlRts = preset.ControlRts;
    flow.XonXoffOut = preset.XonXoffOut;
    flow.XonXoffIn = preset.XonXoffIn;
}

TFlowControlKind GetFlowControlKind(const SerialPort& port)
{
    return GetFlowControlKind(port.FlowControl());
}

void SetFlowControlKind(SerialPort& port, TFlowControlKind kind)
{
    // For fcUserDefined the unchanged flow is still written back to the port.
    TVaFlowControl flow = port.FlowControl();
    SetFlowControlKind(flow, kind);
    port.SetFlowControl(flow);
}

} // namespace qv
