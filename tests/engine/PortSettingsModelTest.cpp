// The settings model of a port pair: enumeration ordinals, flow-control
// presets and the capture settings.

#include "engine/CaptureSettings.h"
#include "engine/FakeSerialPort.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PortOrdinals, BaudrateOrdinalsAndRates)
{
    // Dialog list index + 1 = ordinal; the rate is the number in the name.
    const int listRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400,
                             19200, 38400, 56000, 57600, 115200, 128000, 256000};
    // Walks all 15 dialog entries; ordinal 0 is not a list rate.
    for (int index = 0; index < 15; ++index)
        EXPECT_EQ(BaudrateValue(TVaBaudrate(index + 1)), listRates[index]) << "list index " << index;
    // brUser has no fixed rate and reports 0.
    EXPECT_EQ(BaudrateValue(brUser), 0);
    EXPECT_EQ(int(br110), 1);
    EXPECT_EQ(int(br9600), 7);
    EXPECT_EQ(int(br14400), 8);
    EXPECT_EQ(int(br56000), 11);
    EXPECT_EQ(int(br128000), 14);
    EXPECT_EQ(int(br256000), 15);
}

TEST(PortOrdinals, FramingModesAndSets)
{
    EXPECT_EQ(int(db4), 0);
    EXPECT_EQ(int(db8), 4);
    for (int bits = 4; bits <= 8; ++bits)
        EXPECT_EQ(DatabitsCount(TVaDatabits(bits - 4)), bits);
    EXPECT_EQ(int(sb1), 0);
    EXPECT_EQ(int(sb15), 1);
    EXPECT_EQ(int(sb2), 2);
    EXPECT_EQ(int(paNone), 0);
    EXPECT_EQ(int(paOdd), 1);
    EXPECT_EQ(int(paEven), 2);
    EXPECT_EQ(int(paMark), 3);
    EXPECT_EQ(int(paSpace), 4);
    // dtrHandshake and rtsHandshake are both 2, each in its own enumeration.
    EXPECT_EQ(int(dtrHandshake), 2);
    EXPECT_EQ(int(rtsHandshake), 2);
    EXPECT_EQ(int(rtsToggle), 3);
    EXPECT_EQ(int(coErrorChar), 0);
    EXPECT_EQ(int(coNullStrip), 1);
    EXPECT_EQ(int(coParityCheck), 2);
    EXPECT_EQ(int(ceBreak), 0);
    EXPECT_EQ(int(ceRxChar), 6);
    EXPECT_EQ(int(ceEvent2), 12);
    // The thirteen events run from ceBreak at bit 0 to ceEvent2 at bit 12, so all of them together
    // set bits 0 to 12, which is 0x1FFF.
    EXPECT_EQ(AllCommEvents().bits(), 0x1FFFu);
    EXPECT_EQ(int(fcNone), 0);
    EXPECT_EQ(int(fcXonXoff), 1);
    EXPECT_EQ(int(fcRtsCts), 2);
    EXPECT_EQ(int(fcDtrDsr), 3);
    EXPECT_EQ(int(fcUserDefined), 4);
    EXPECT_EQ(int(pmDisabled), 0);
    EXPECT_EQ(int(pmActive), 1);
    EXPECT_EQ(int(pmPassive), 2);
    EXPECT_EQ(int(pmSource), 3);
    EXPECT_EQ(int(cfDecimal), 2);
    EXPECT_EQ(int(dtCRLF), 2);
    EXPECT_EQ(int(dtETX), 4);
    // Pins the storage sizes of these enumerations: one byte each for the capture format and the
    // terminator, four for the port mode.
    static_assert(sizeof(TCaptureFormat) == 1 && sizeof(TDataTerminator) == 1);
    static_assert(sizeof(TPortMode) == 4);
}

TEST(PortParameters, InitialValues)
{
    FakeSerialPort port;
    EXPECT_EQ(port.Baudrate(), br9600);
    EXPECT_EQ(port.Databits(), db8);
    EXPECT_EQ(port.Stopbits(), sb1);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.FlowControl(), TVaFlowControl{});
    // A fresh port has parity checking as its only option.
    EXPECT_EQ(port.Options(), TVaCommOptions{coParityCheck});
    const TVaBuffers& buffers = port.Buffers();
    EXPECT_EQ(buffers.ReadSize, 8096);
    EXPECT_EQ(buffers.WriteSize, 2048);
    EXPECT_EQ(buffers.ReadTimeout, 1000);
    EXPECT_EQ(buffers.WriteTimeout, 1000);
    EXPECT_EQ(buffers.XonLimit, 1024);
    EXPECT_EQ(buffers.XoffLimit, 1024);
    EXPECT_FALSE(port.DirectWrite());
    EXPECT_EQ(port.DeviceName(), QStringLiteral("COM1"));
}

// --- Flow-control presets.

TVaFlowControl flags(bool cts, bool dsr, TVaControlDtr dtr, TVaControlRts rts, bool xout, bool xin)
{
    // Starts from a default value, so DsrSensitivity and TxContinueOnXoff keep their defaults and
    // only the six fields a preset governs are set.
    TVaFlowControl flow;
    flow.OutCtsFlow = cts;
    flow.OutDsrFlow = dsr;
    flow.ControlDtr = dtr;
    flow.ControlRts = rts;
    flow.XonXoffOut = xout;
    flow.XonXoffIn = xin;
    return flow;
}

TEST(FlowControlPresets, RecognisedInOrderNoneRtsCtsDtrDsrXonXoff)
{
    struct Case {
        const char* name;
        TVaFlowControl flow;
        TFlowControlKind kind;
    };
    // A preset is recognised only when all six fields match it exactly. A single differing field,
    // or two presets combined, gives fcUserDefined.
    const Case cases[] = {
        {"none", flags(false, false, dtrDisabled, rtsDisabled, false, false), fcNone},
        {"rts/cts", flags(true, false, dtrDisabled, rtsHandshake, false, false), fcRtsCts},
        {"dtr/dsr", flags(false, true, dtrHandshake, rtsDisabled, false, false), fcDtrDsr},
        {"xon/xoff", flags(false, false, dtrDisabled, rtsDisabled, true, true), fcXonXoff},
        // Near misses are user defined.
        {"dtr enabled", flags(false, false, dtrEnabled, rtsDisabled, false, false), fcUserDefined},
        {"rts enabled", flags(false, false, dtrDisabled, rtsEnabled, false, false), fcUserDefined},
        {"cts without rts handshake", flags(true, false, dtrDisabled, rtsEnabled, false, false), fcUserDefined},
        {"rts toggle", flags(true, false, dtrDisabled, rtsToggle, false, false), fcUserDefined},
        {"rts handshake alone", flags(false, false, dtrDisabled, rtsHandshake, false, false), fcUserDefined},
        {"dsr without dtr handshake", flags(false, true, dtrEnabled, rtsDisabled, false, false), fcUserDefined},
        {"xon out only", flags(false, false, dtrDisabled, rtsDisabled, true, false), fcUserDefined},
        {"xon in only", flags(false, false, dtrDisabled, rtsDisabled, false, true), fcUserDefined},
        {"rts/cts plus xon", flags(true, false, dtrDisabled, rtsHandshake, true, true), fcUserDefined},
        {"rts/cts plus dtr/dsr", flags(true, true, dtrHandshake, rtsHandshake, false, false), fcUserDefined},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFlowControlKind(c.flow), c.kind) << c.name;
        // The two flags outside the presets play no part.
        TVaFlowControl withExtras = c.flow;
        withExtras.DsrSensitivity = true;
        withExtras.TxContinueOnXoff = true;
        EXPECT_EQ(GetFlowControlKind(withExtras), c.kind) << c.name << " with DsrSensitivity";
    }
}

TEST(FlowControlPresets, SetThenGetAnswersThePreset)
{
    // Setting a preset overwrites the six fields it governs, clearing ones the start value had
    // set. It leaves DsrSensitivity and TxContinueOnXoff as they were.
    for (TFlowControlKind kind : {fcNone, fcXonXoff, fcRtsCts, fcDtrDsr}) {
        // Start from every flag set, so that clearing is tested too.
        TVaFlowControl flow = flags(true, true, dtrEnabled, rtsToggle, true, true);
        flow.DsrSensitivity = true;
        flow.TxContinueOnXoff = true;
        SetFlowControlKind(flow, kind);
        EXPECT_EQ(GetFlowControlKind(flow), kind) << int(kind);
        EXPECT_TRUE(flow.DsrSensitivity) << int(kind);
        EXPECT_TRUE(flow.TxContinueOnXoff) << int(kind);
    }
    // The exact flag patterns: RTS/CTS pairs CTS output flow with the RTS handshake, and DTR/DSR
    // pairs DSR output flow with the DTR handshake, with every other preset field off.
    TVaFlowControl rtsCts;
    SetFlowControlKind(rtsCts, fcRtsCts);
    EXPECT_EQ(rtsCts, flags(true, false, dtrDisabled, rtsHandshake, false, false));
    TVaFlowControl dtrDsr;
    SetFlowControlKind(dtrDsr, fcDtrDsr);
    EXPECT_EQ(dtrDsr, flags(false, true, dtrHandshake, rtsDisabled, false, false));
}

TEST(FlowControlPresets, UserDefinedLeavesEveryFlag)
{
    TVaFlowControl flow = flags(true, false, dtrEnabled, rtsToggle, false, true);
    flow.TxContinueOnXoff = true;
    const TVaFlowControl before = flow;
    // fcUserDefined changes nothing, so a custom combination survives being set to its own kind.
    SetFlowControlKind(flow, fcUserDefined);
    EXPECT_EQ(flow, before);
}

TEST(FlowControlPresets, OnAPortTakeEffectAtOnce)
{
    FakeSerialPort port;
    port.Open();
    // On an open port the preset is applied in a single settings update, as the count of one
    // shows.
    SetFlowControlKind(port, fcRtsCts);
    EXPECT_EQ(GetFlowControlKind(port), fcRtsCts);
    EXPECT_EQ(port.appliedSettingsCount, 1);
}

// --- Capture settings.

TEST(CaptureSettings, Defaults)
{
    // A default object has both sides in pmActive, ASCII format, no terminator and StripTerminator
    // on; every other flag is off and the timeout is zero.
    const TCaptureSettings s;
    EXPECT_FALSE(s.AppendToFile);
    EXPECT_EQ(s.Format, cfASCII);
    EXPECT_FALSE(s.RelativeTimeStamp);
    EXPECT_FALSE(s.TraceActions);
    EXPECT_EQ(s.DTEMode, pmActive);
    EXPECT_EQ(s.DCEMode, pmActive);
    EXPECT_FALSE(s.DTEAssertDTR);
    EXPECT_FALSE(s.DTEAssertRTS);
    EXPECT_FALSE(s.DCEAssertDTR);
    EXPECT_FALSE(s.DCEAssertRTS);
    EXPECT_FALSE(s.DTEStripNulls);
    EXPECT_FALSE(s.DCEStripNulls);
    EXPECT_EQ(s.TimeOut, 0.0f);
    EXPECT_TRUE(s.StripTerminator);
    EXPECT_FALSE(s.UseTimeOut);
    EXPECT_FALSE(s.CaptureLineStates);
    EXPECT_EQ(s.Terminator, dtNone);
}

TCaptureSettings everyFieldChanged()
{
    // Gives every field a value other than its default, so a field that Assign or SetDefaults
    // skipped would show up in the comparison.
    TCaptureSettings s;
    s.AppendToFile = true;
    s.Format = cfDecimal;
    s.RelativeTimeStamp = true;
    s.TraceActions = true;
    s.DTEMode = pmSource;
    s.DCEMode = pmPassive;
    s.DTEAssertDTR = true;
    s.DTEAssertRTS = true;
    s.DCEAssertDTR = true;
    s.DCEAssertRTS = true;
    s.DTEStripNulls = true;
    s.DCEStripNulls = true;
    s.TimeOut = -2.5f;
    s.StripTerminator = false;
    s.UseTimeOut = true;
    s.CaptureLineStates = true;
    s.Terminator = dtETX;
    return s;
}

TEST(CaptureSettings, AssignCopiesEveryField)
{
    const TCaptureSettings source = everyFieldChanged();
    TCaptureSettings target;
    target.Assign(source);
    EXPECT_EQ(target, source);
    // Including the two fields no project file holds.
    EXPECT_FALSE(target.StripTerminator);
    EXPECT_TRUE(target.CaptureLineStates);
    EXPECT_EQ(target.TimeOut, -2.5f);
    EXPECT_EQ(target.DTEMode, pmSource);
    EXPECT_EQ(target.DCEMode, pmPassive);
}

TEST(CaptureSettings, SetDefaultsResetsEveryField)
{
    TCaptureSettings s = everyFieldChanged();
    s.SetDefaults();
    // SetDefaults must give the same value as a newly constructed object.
    EXPECT_EQ(s, TCaptureSettings{});
}

} // namespace
} // namespace qv
