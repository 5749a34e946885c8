/*
 * Tests how MonitorEngine routes its reports to the trace panel and the capture text, using
 * EngineFixture's fake dte and dce ports with recorded trace lines, display lines and capture
 * text. Each report is raised either by calling an engine handler directly or by injecting into a
 * fake port. The expected text is stamp(), the port label and the message. TraceActions,
 * CaptureLineStates and the embed-trace switch decide where a report goes. Capture text appears
 * only after capture has been started, and ActionLines caps how many lines the trace panel keeps.
 */
#include "MonitorEngineFixture.h"

namespace qv::testing {
namespace {

using TraceTest = EngineFixture;

// Where each report goes, by the three switches.
struct Switches {
    // In the table test these are bits 0, 1 and 2 of the loop counter.
    bool traceActions, captureLineStates, embedTrace;
};

struct ReportRow {
    const char* message;
    std::function<void(MonitorEngine&, SerialPort&)> raise;
    // Each predicate says, for a given set of switches, whether the row's line must appear in the
    // trace panel or in the capture text.
    std::function<bool(Switches)> toTrace;
    std::function<bool(Switches)> toCapture;
};

// Runs all eight switch combinations over every row. For example, bits 5 turns trace actions and
// embedding on and line-state capture off. With those switches, Port open goes to both the trace
// and the capture, CTS goes nowhere, TxEmpty goes to the trace only, and the framing error goes to
// both.
TEST_F(TraceTest, EachReportGoesWhereItsSwitchesSay)
{
    auto never = [](Switches) { return false; };
    auto always = [](Switches) { return true; };
    auto ta = [](Switches s) { return s.traceActions; };
    auto cls = [](Switches s) { return s.captureLineStates; };
    auto et = [](Switches s) { return s.embedTrace; };
    auto taEt = [](Switches s) { return s.traceActions && s.embedTrace; };
    auto taCls = [](Switches s) { return s.traceActions && s.captureLineStates; };
    const ReportRow rows[] = {
        {"Port open", [](MonitorEngine& e, SerialPort& p) { e.DTECommsOpen(p); }, ta, taEt},
        {"Port closed", [](MonitorEngine& e, SerialPort& p) { e.DTECommsClose(p); }, ta, taEt},
        {"CTS low ...", [](MonitorEngine& e, SerialPort& p) { e.Comm1Cts(p); }, never, cls},
        {"DSR low ...", [](MonitorEngine& e, SerialPort& p) { e.Comm1Dsr(p); }, never, cls},
        {"RING low ...", [](MonitorEngine& e, SerialPort& p) { e.Comm1Ring(p); }, never, cls},
        {"RLSD low ...", [](MonitorEngine& e, SerialPort& p) { e.Comm1Rlsd(p); }, never, cls},
        {"Break signal detected...", [](MonitorEngine& e, SerialPort& p) { e.Comm1Break(p); }, ta, cls},
        {"TxEmpty signal detected...", [](MonitorEngine& e, SerialPort& p) { e.Comm1TxEmpty(p); }, ta, taCls},
        {"Receiver buffer is 80% full.", [](MonitorEngine& e, SerialPort& p) { e.DTECommsRx80Full(p); }, ta, cls},
        {"Provider specific event 1.", [](MonitorEngine& e, SerialPort& p) { e.DTECommsEvent1(p); }, ta, cls},
        {"Provider specific event 2.", [](MonitorEngine& e, SerialPort& p) { e.DTECommsEvent2(p); }, ta, cls},
        {"RxFlag character received.", [](MonitorEngine& e, SerialPort& p) { e.DTECommsRxFlag(p); }, ta, cls},
        {"Printer error detected.", [](MonitorEngine& e, SerialPort& p) { e.DTECommsPErr(p); }, ta, cls},
        {"The hardware detected a framing error.",
         [](MonitorEngine& e, SerialPort& p) { e.Comm1Error(p, CommError::Frame); }, always, et},
    };
    settings().DCEMode = pmPassive;
    start();
    for (int bits = 0; bits < 8; ++bits) {
        const Switches s{bool(bits & 1), bool(bits & 2), bool(bits & 4)};
        settings().TraceActions = s.traceActions;
        settings().CaptureLineStates = s.captureLineStates;
        engine->SetEmbedTrace(s.embedTrace);
        for (const ReportRow& row : rows) {
            // Both outputs are cleared per row, so each expectation sees only that row's text.
            trace.lines.clear();
            capture.clear();
            row.raise(*engine, *dce);
            const QString line = stamp() + " DCE: " + row.message;
            EXPECT_EQ(trace.lines, row.toTrace(s) ? QStringList{line} : QStringList{})
                << row.message << " switches " << bits;
            // Capture text puts CR LF before each line, while trace lines carry no line ending.
            EXPECT_EQ(capture, row.toCapture(s) ? "\r\n" + line : QString()) << row.message << " switches " << bits;
        }
    }
}

// start(false) leaves capture off. Even with all three switches on, the line-state, error and
// break reports then leave the capture text empty.
TEST_F(TraceTest, NothingReachesTheCaptureFileWhileCaptureIsOff)
{
    settings().CaptureLineStates = true;
    settings().TraceActions = true;
    engine->SetEmbedTrace(true);
    start(false);
    engine->Comm1Cts(*dte);
    engine->Comm1Error(*dte, CommError::Frame);
    engine->SendBreak(true);
    EXPECT_EQ(capture, QString());
}

TEST_F(TraceTest, ErrorsAreReportedOnePerFlagInTheFixedOrder)
{
    start();
    // All bits set. The eleven expected messages follow, one per known flag, in the fixed order.
    engine->Comm1Error(*dte, 0xFFFFFFFFu);
    const char* expected[] = {
        "The hardware detected a break condition.",
        "Windows 95 only: A parallel device is not selected.",
        "The hardware detected a framing error.",
        "An I/O error occurred during communications with the device.",
        "The requested mode is not supported.",
        "Windows 95 only: A parallel device signaled that it is out of paper.",
        "A character-buffer overrun has occurred. The next character is lost.",
        "Windows 95 only: A time-out occurred on a parallel device.",
        "An input buffer overflow has occurred.",
        "The hardware detected a parity error.",
        "Transmit buffer overflow.",
    };
    // ActionLines 0 lifts the panel limit, as the last checks of the limit test show, so all
    // eleven lines are kept for comparison.
    state().ActionLines = 0;
    trace.lines.clear();
    engine->Comm1Error(*dte, 0xFFFFFFFFu);
    QStringList lines;
    for (const char* message : expected)
        lines << stamp() + " DTE: " + message;
    EXPECT_EQ(trace.lines, lines);

    trace.lines.clear();
    // Errors injected through the port are reported in the same fixed order, framing before
    // parity, whatever order the flags are given in.
    dte->InjectErrors(CommError::RxParity | CommError::Frame);
    EXPECT_EQ(trace.lines, QStringList({stamp() + " DTE: The hardware detected a framing error.",
                                        stamp() + " DTE: The hardware detected a parity error."}));
    trace.lines.clear();
    // Bits 32, 64 and 128 map to no message, so setting only those traces nothing.
    engine->Comm1Error(*dte, 32 | 64 | 128);
    EXPECT_TRUE(trace.lines.isEmpty());
}

TEST_F(TraceTest, ActionLinesLimitsTheTracePanel)
{
    // With limit 10, eleven lines drop the oldest and the panel starts at "2". With 0, all eleven
    // lines stay and it starts at "1".
    for (int limit : {10, 0}) {
        state().ActionLines = limit;
        trace.lines.clear();
        for (int i = 1; i <= 11; ++i)
            engine->AddTraceLine(QString::number(i));
        EXPECT_EQ(trace.lines.size(), limit > 0 ? 10 : 11);
        EXPECT_EQ(trace.lines.first(), limit > 0 ? "2" : "1");
    }
}

TEST_F(TraceTest, EveryReceiveEventIsTracedWithItsByteCount)
{
    settings().TraceActions = true;
    start();
    dte->InjectBytes("abc");
    dce->InjectBytes("de");
    // Each receive is traced with its byte count and port label, in call order.
    EXPECT_EQ(trace.lines, QStringList({stamp() + " DTE: Reading 3 bytes", stamp() + " DCE: Reading 2 bytes"}));
}

TEST_F(TraceTest, PortOpenReachesTheCaptureFileOnlyWithBothSwitches)
{
    settings().TraceActions = true;
    engine->SetEmbedTrace(true);
    // With the DCE disabled and capture turned on before StartMonitoring, the DTE Port open report
    // needs both trace actions and embedding to reach the capture text.
    settings().DCEMode = pmDisabled;
    engine->SetCaptureOn(true);
    engine->StartMonitoring();
    EXPECT_EQ(capture, "\r\n" + stamp() + " DTE: Port open");
    EXPECT_EQ(trace.lines, QStringList({stamp() + " DTE: Port open"}));
}

TEST_F(TraceTest, ClearEmptiesTraceAndDisplayButKeepsPendingBytes)
{
    settings().Terminator = dtCR;
    settings().TraceActions = true;
    start();
    dte->InjectBytes("AB");
    // Clear empties the trace and the display, but "AB" has not yet met the CR terminator. It
    // stays pending and joins "C" to form one display line, "ABC".
    engine->btnClearClick();
    EXPECT_TRUE(trace.lines.isEmpty());
    EXPECT_TRUE(display.lines.isEmpty());
    dte->InjectBytes("C\r");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "ABC"}));
}

} // namespace
} // namespace qv::testing
