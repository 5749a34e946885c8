/*
 * Drives a MonitorEngine through the fixture's two logging fake ports to test the receive path,
 * start and stop, and sending. Bytes injected at one port are forwarded to the other in one write,
 * then rendered into display lines and capture records. Each line is prefixed by the fixed stamp,
 * the side and a direction. Tests set capture settings before start(), which opens the ports and
 * then clears the shared log, capture and trace, so expectations cover only what follows the
 * opening.
 */
#include "MonitorEngineFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace qv::testing {
namespace {

using ReceivePathTest = EngineFixture;

// A line stays open while the same side keeps sending. The first bytes from the other side end it,
// so three bursts with no terminator give three lines. Each side's bytes are written to the
// opposite port.
TEST_F(ReceivePathTest, DirectionChangesEndTheOpenLine)
{
    start();
    dte->InjectBytes("AB");
    dce->InjectBytes("CD");
    dte->InjectBytes("EF");

    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DCE") + "CD", rx("DTE") + "EF"}));
    // Each capture record is preceded by CRLF, so the capture starts with one and has none after
    // the open last line.
    EXPECT_EQ(capture, "\r\n" + rx("DTE") + "AB" + "\r\n" + rx("DCE") + "CD" + "\r\n" + rx("DTE") + "EF");
    EXPECT_EQ(dce->written, "ABEF");
    EXPECT_EQ(dte->written, "CD");
}

TEST_F(ReceivePathTest, OnlyAnActiveSideForwards)
{
    // A passive DCE still has its bytes shown, but none are written to the DTE.
    settings().DCEMode = pmPassive;
    start();
    dte->InjectBytes("to dce");
    dce->InjectBytes("to dte");
    EXPECT_EQ(dce->written, "to dce");
    EXPECT_EQ(dte->written, "");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "to dce", rx("DCE") + "to dte"}));
}

// The shared log shows the forward write before the first capture text, and writeSizes shows that
// the three bytes went out in a single write.
TEST_F(ReceivePathTest, BytesAreForwardedInOneWriteBeforeAnythingIsShown)
{
    display.lines.clear();
    start();
    engine->Hooks().AppendCaptureText = [this](QAnyStringView text) {
        log << "capture " + text.toString();
        capture += text.toString();
    };
    dte->InjectBytes("xyz");
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], "DCE write xyz");
    EXPECT_TRUE(log[1].startsWith("capture "));
    EXPECT_EQ(dce->writeSizes, QList<int>({3}));
}

TEST_F(ReceivePathTest, BurstsWithoutTerminatorJoinOneLine)
{
    start();
    dte->InjectBytes("AB");
    dte->InjectBytes("CD");
    dte->InjectBytes("EF");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "ABCDEF"}));
}

// The CR ending the first burst cannot yet end a CRLF line, so only the empty prefix shows until
// the next burst's LF completes it. EF stays pending, and its line is stamped when the GH event
// arrives, 1 ms later.
TEST_F(ReceivePathTest, CrLfSplitAcrossEvents)
{
    settings().Terminator = dtCRLF;
    start();
    dte->InjectBytes("AB\r");
    EXPECT_EQ(display.lines, QStringList({rx("DTE")}));
    dte->InjectBytes("\nCD\r\nEF");
    now = now.addMSecs(1);
    dte->InjectBytes("GH\r\n");
    const QString later = "10/12/03 14:05:33.124 DTE: Rx -> ";
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DTE") + "CD", later + "EFGH"}));
    EXPECT_EQ(capture, "\r\n" + rx("DTE") + "AB" + "\r\n" + rx("DTE") + "CD" + "\r\n" + later + "EFGH");
}

// With stripping off, the rendered CR LF stays at the end of each line. EF remains in the buffer,
// so FRxCount is 2.
TEST_F(ReceivePathTest, StripTerminatorOffKeepsTheRenderedTerminator)
{
    settings().Terminator = dtCRLF;
    settings().StripTerminator = false;
    start();
    dte->InjectBytes("AB\r\nCD\r\nEF");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB<CR><LF>", rx("DTE") + "CD<CR><LF>"}));
    EXPECT_EQ(state().FRxCount, 2);
}

// Under a CR terminator the following LF is ordinary data, rendered as <LF> at the start of the
// next line.
TEST_F(ReceivePathTest, LfAfterCrTerminatorBeginsTheNextLine)
{
    settings().Terminator = dtCR;
    start();
    dte->InjectBytes("AB\r\n");
    dte->InjectBytes("CD\r");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DTE") + "<LF>CD"}));
}

// CD, left without a terminator, gets its own DTE line before the DCE line begins, instead of
// being lost or joined to the DCE text.
TEST_F(ReceivePathTest, LeftoverBytesStayWithTheirSideWhenTheOtherSideSpeaks)
{
    settings().Terminator = dtCR;
    start();
    dte->InjectBytes("AB\rCD");
    dce->InjectBytes("XY\r");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DTE") + "CD", rx("DCE") + "XY"}));
    EXPECT_EQ(capture, "\r\n" + rx("DTE") + "AB" + "\r\n" + rx("DTE") + "CD" + "\r\n" + rx("DCE") + "XY");
}

// 3000 bytes in hex are 9000 characters: eight lines of 1024 and one of 808, each with its own
// prefix. All 3000 bytes are still forwarded.
TEST_F(ReceivePathTest, HexBurstIsCutInto1024CharacterLines)
{
    settings().Format = cfHex;
    start();
    dte->InjectBytes(QByteArray(3000, 'A'));
    ASSERT_EQ(display.lines.size(), 9);
    const QString text = QString(" 41").repeated(3000);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(display.lines[i], rx("DTE") + text.mid(i * 1024, 1024)) << i;
    EXPECT_EQ(display.lines[8].size(), rx("DTE").size() + 808);
    EXPECT_EQ(dce->written.size(), 3000);
}

// However many lines one event produces, the display gets one update bracket, which is closed
// again (depth 0), and it scrolls at least once.
TEST_F(ReceivePathTest, AllOfOneEventIsOneDisplayUpdate)
{
    settings().Format = cfHex;
    start();
    const int before = display.updateCount;
    dte->InjectBytes(QByteArray(3000, 'A'));
    EXPECT_EQ(display.updateCount, before + 1);
    EXPECT_EQ(display.updateDepth, 0);
    EXPECT_GT(display.scrollCount, 0);
}

// tmrTimeOutTimer is called directly. Pending AB goes onto the open line and the buffer empties,
// so the later CD starts a new line.
TEST_F(ReceivePathTest, TimeOutFlushesPendingBytesOntoTheOpenLine)
{
    settings().Terminator = dtCR;
    start();
    dte->InjectBytes("AB");
    engine->tmrTimeOutTimer();
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB"}));
    EXPECT_EQ(state().FRxCount, 0);
    dte->InjectBytes("CD\r");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DTE") + "CD"}));
}

// The AB line already ended, so the time-out puts pending CD on a new DTE line.
TEST_F(ReceivePathTest, TimeOutPutsLeftoverBytesOnANewLineOfTheirSide)
{
    settings().Terminator = dtCR;
    start();
    dte->InjectBytes("AB\rCD");
    engine->tmrTimeOutTimer();
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", rx("DTE") + "CD"}));
}

// 0.05 s gives a 50 ms interval. The real timer must fire on its own, show the pending AB and
// close the DTE line.
TEST_F(ReceivePathTest, TimeOutTimerFiresAfterSilence)
{
    settings().Terminator = dtCR;
    settings().UseTimeOut = true;
    settings().TimeOut = 0.05f;
    start();
    EXPECT_EQ(engine->TimeOutTimer().interval(), 50);
    dte->InjectBytes("AB");
    QElapsedTimer waited;
    waited.start();
    while (display.lines.last() != rx("DTE") + "AB" && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB"}));
    EXPECT_FALSE(state().FDTELineOpen);
}

TEST_F(ReceivePathTest, TimeOutIntervalIsRoundedAndZeroLeavesTheTimerOff)
{
    settings().UseTimeOut = true;
    struct Case {
        float seconds;
        int interval;
    } cases[] = {{0.0004f, 0}, {0.25f, 250}, {1.0f, 1000}, {-1.0f, 0}, {0.0f, 0},
                 // 62.5 ms exactly (a float holds 0.0625): a tie, rounded to even
                 {0.0625f, 62}};
    for (const Case& c : cases) {
        settings().TimeOut = c.seconds;
        EXPECT_EQ(engine->TimeOutInterval(), c.interval) << c.seconds;
        engine->StartMonitoring();
        EXPECT_EQ(engine->TimeOutTimer().isActive(), c.interval > 0) << c.seconds;
        engine->StopMonitoring();
        EXPECT_FALSE(engine->TimeOutTimer().isActive());
    }
}

// With DisplayLines 3, only the newest three lines remain after each event, so six lines leave 3,
// 4 and 5. With 0 all six stay.
TEST_F(ReceivePathTest, DisplayLimitIsKeptAfterEveryEvent)
{
    settings().Terminator = dtCR;
    for (int limit : {3, 0}) {
        state().DisplayLines = limit;
        display.lines.clear();
        start();
        for (int i = 0; i < 6; ++i) {
            dte->InjectBytes(QByteArray::number(i) + "\r");
            if (limit > 0) {
                EXPECT_LE(display.lines.size(), limit);
            }
        }
        if (limit > 0)
            EXPECT_EQ(display.lines, QStringList({rx("DTE") + "3", rx("DTE") + "4", rx("DTE") + "5"}));
        else
            EXPECT_EQ(display.lines.size(), 6);
        engine->StopMonitoring();
    }
}

// Clear empties the display and ends the open line, so CD gets a fresh prefix.
TEST_F(ReceivePathTest, ClearStartsAFreshLineForTheNextBytes)
{
    start();
    dte->InjectBytes("AB");
    engine->btnClearClick();
    EXPECT_TRUE(display.lines.isEmpty());
    dte->InjectBytes("CD");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "CD"}));
}

// A line added through AddDisplayLine ends the open data line, so CD starts a new DTE line.
TEST_F(ReceivePathTest, LinesAddedByOthersEndTheOpenDataLine)
{
    start();
    dte->InjectBytes("AB");
    engine->AddDisplayLine("//* note");
    dte->InjectBytes("CD");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", "//* note", rx("DTE") + "CD"}));
}

// 40000 unterminated bytes are cut into many lines without losing any. The final y and CR end the
// last line and empty the buffer.
TEST_F(ReceivePathTest, LongRunWithoutTerminatorLosesNoByte)
{
    settings().Terminator = dtCR;
    state().DisplayLines = 0;
    start();
    const QByteArray chunk(8000, 'q');
    for (int i = 0; i < 5; ++i)
        dte->InjectBytes(chunk);
    dte->InjectBytes("y\r");
    EXPECT_EQ(display.lines.join(QString()).count('q'), 40000);
    EXPECT_TRUE(display.lines.last().endsWith("qy"));
    EXPECT_EQ(state().FRxCount, 0);
    EXPECT_EQ(capture.count('q'), 40000);
}

// ActionLines 0 keeps every trace line. 70000 waiting bytes are read in parts of 32767 + 32767 +
// 4466.
TEST_F(ReceivePathTest, MoreWaitingThanTheReadBufferIsReadInParts)
{
    settings().TraceActions = true;
    state().ActionLines = 0;
    start();
    dte->InjectBytes(QByteArray(70000, 'q'));
    EXPECT_EQ(dce->written.size(), 70000);
    EXPECT_EQ(trace.lines, QStringList({stamp() + " DTE: Reading 32767 bytes", stamp() + " DTE: Reading 32767 bytes",
                                        stamp() + " DTE: Reading 4466 bytes"}));
    EXPECT_EQ(display.lines.join(QString()).count('q'), 70000);
}

// The port reports 40000 waiting bytes but holds only 32767. Reading stops at the first part that
// brings nothing; that part adds no trace line and starts no empty display line.
TEST_F(ReceivePathTest, AnOverReportedCountEndsAtTheFirstEmptyPart)
{
    settings().TraceActions = true;
    state().ActionLines = 0;
    settings().Terminator = dtCR;
    start();
    dte->QueueBytes(QByteArray(32766, 'q') + "\r");
    FakeSerialPort::PendingEvents events;
    events.rxCount = 40000;
    dte->InjectEvents(events);
    EXPECT_EQ(trace.lines, QStringList({stamp() + " DTE: Reading 32767 bytes"}));
    EXPECT_EQ(display.lines.join(QString()).count('q'), 32766);
    EXPECT_FALSE(display.lines.last().endsWith("Rx -> ")) << "no empty line is started";
}

TEST_F(ReceivePathTest, ShortReadHandlesOnlyWhatWasRead)
{
    start();
    // With reads limited to 2 bytes, only AB is forwarded and shown for this event.
    dte->LimitReads(2);
    dte->InjectBytes("ABCD");
    EXPECT_EQ(dce->written, "AB");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB"}));
}

// The forward write throws, and the error reaches the top-level handler. Forwarding is cleared,
// the received bytes are dropped, the display update bracket is closed, and AB is never shown.
TEST_F(ReceivePathTest, FailedForwardShowsNothingAndReachesTheTopLevel)
{
    start();
    dce->failWrites = true;
    dte->InjectBytes("AB");
    EXPECT_EQ(topLevelErrors, QStringList({"Write error (5), Input/output error"}));
    EXPECT_FALSE(state().FForwarding);
    EXPECT_EQ(state().FRxCount, 0);
    EXPECT_EQ(display.updateDepth, 0);
    EXPECT_EQ(display.lines.join(QString()).count("AB"), 0);
}

// Relative stamps count from start, so 2500 ms later reads 2.500. The format is read at each
// event, so the DTE bytes after the switch render in hex, with their leading space after the
// prefix's own.
TEST_F(ReceivePathTest, RelativeStampsCountFromStart)
{
    settings().RelativeTimeStamp = true;
    start();
    now = now.addMSecs(2500);
    dce->InjectBytes("\x4F\x4B");
    settings().Format = cfHex;
    dte->InjectBytes("\x4F\x4B");
    EXPECT_EQ(display.lines, QStringList({"2.500 DCE: Rx -> OK", "2.500 DTE: Rx ->  4F 4B"}));
}

// A break from the DCE is set on the DTE port and shown as <Break>. The next data from that side
// first ends the break, then is written, and the capture records both line changes.
TEST_F(ReceivePathTest, BreakIsReproducedAndEndedByTheNextBytes)
{
    settings().CaptureLineStates = true;
    start();
    dce->InjectBreak();
    EXPECT_EQ(log, QStringList({"DTE break on"}));
    EXPECT_TRUE(state().FDTEBreakForwarded);
    dce->InjectBytes("Z");
    EXPECT_EQ(log, QStringList({"DTE break on", "DTE break off", "DTE write Z"}));
    EXPECT_FALSE(state().FDTEBreakForwarded);
    EXPECT_EQ(display.lines, QStringList({stamp() + " DCE: <Break>", rx("DCE") + "Z"}));
    EXPECT_EQ(capture, "\r\n" + stamp() + " DCE: Break signal detected..." + "\r\n" + stamp()
                           + " DTE: Stop break state ..." + "\r\n" + rx("DCE") + "Z");
}

// Stop ends the reproduced break, so after reopening the next byte is written with no break-off
// first.
TEST_F(ReceivePathTest, AReproducedBreakEndsWithStop)
{
    settings().CaptureLineStates = true;
    start();
    dce->InjectBreak();
    engine->ButtonCloseClick();
    EXPECT_FALSE(state().FDTEBreakForwarded);
    start();
    dce->InjectBytes("Z");
    EXPECT_EQ(log, QStringList({"DTE write Z"})) << "no break to end on the reopened port";
    EXPECT_FALSE(capture.contains("Stop break state"));
}

// A break on a passive side is only shown, as its own line between data lines; nothing is set on
// the other port.
TEST_F(ReceivePathTest, BreakOnAPassiveSideIsOnlyReported)
{
    settings().DTEMode = pmPassive;
    start();
    dte->InjectBytes("AB");
    dte->InjectBreak();
    EXPECT_TRUE(dce->breakLog.isEmpty());
    dte->InjectBytes("CD");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB", stamp() + " DTE: <Break>", rx("DTE") + "CD"}));
}

using StartStopTest = EngineFixture;

// Each port in turn is opened, purged (write then read), then has DTR and RTS set as configured.
// The header hook runs once per port with its device name. Null stripping follows each side's own
// setting.
TEST_F(StartStopTest, StartOpensAndSetsUpEachSideInOrder)
{
    settings().DTEAssertDTR = true;
    settings().DCEAssertRTS = true;
    settings().DCEStripNulls = true;
    QStringList headers;
    engine->Hooks().WriteCaptureHeader = [&](SerialPort& port) { headers << port.DeviceName(); };
    engine->SetCaptureOn(true);
    engine->StartMonitoring();
    EXPECT_EQ(log, QStringList({"DTE open", "DTE purge write", "DTE purge read", "DTE dtr 1", "DTE rts 0",
                                "DCE open", "DCE purge write", "DCE purge read", "DCE dtr 0", "DCE rts 1"}));
    EXPECT_EQ(headers, QStringList({"COM1", "COM2"}));
    EXPECT_FALSE(dte->Options().contains(coNullStrip));
    EXPECT_TRUE(dce->Options().contains(coNullStrip));
    EXPECT_TRUE(engine->Monitoring());
    EXPECT_FALSE(engine->CanStart());
    EXPECT_TRUE(engine->CanStop());
    EXPECT_FALSE(engine->DeviceParametersEnabled());
}

// Under RTS/CTS flow control, neither DTR nor RTS is set at start, whatever the assert settings
// say.
TEST_F(StartStopTest, HandshakeFlowControlLeavesTheLinesAlone)
{
    SetFlowControlKind(*dte, fcRtsCts);
    settings().DTEAssertDTR = true;
    settings().DTEAssertRTS = true;
    engine->StartMonitoring();
    EXPECT_TRUE(dte->dtrLog.isEmpty());
    EXPECT_TRUE(dte->rtsLog.isEmpty());
}

// A source side's CTS change is not captured, while the DCE's is. Sending targets only the source
// side.
TEST_F(StartStopTest, SourceSideStopsReportingCtsAndDsr)
{
    settings().DTEMode = pmSource;
    settings().CaptureLineStates = true;
    start();
    dte->SetLine(ModemLine::Cts, true);
    dce->SetLine(ModemLine::Cts, true);
    EXPECT_EQ(capture, "\r\n" + stamp() + " DCE: CTS high ...");
    EXPECT_TRUE(engine->SendStringEnabled());
    EXPECT_EQ(engine->SendTargets(), QStringList({"DTE"}));
}

// Only the DCE opens. Its four line states are reported in the order CTS, DSR, RING, RLSD, with
// DSR high as set before start.
TEST_F(StartStopTest, StartReportsTheFourLineStatesOfEachOpenedPort)
{
    settings().CaptureLineStates = true;
    settings().DTEMode = pmDisabled;
    dce->SetLine(ModemLine::Dsr, true);
    engine->SetCaptureOn(true);
    engine->StartMonitoring();
    const QString p = "\r\n" + stamp() + " DCE: ";
    EXPECT_EQ(capture, p + "CTS low ..." + p + "DSR high ..." + p + "RING low ..." + p + "RLSD low ...");
}

// No port opens, yet monitoring runs and the timer is armed. Close still closes the capture.
TEST_F(StartStopTest, BothSidesDisabledStillRunsAndArmsTheTimer)
{
    settings().DTEMode = pmDisabled;
    settings().DCEMode = pmDisabled;
    settings().UseTimeOut = true;
    settings().TimeOut = 1.0f;
    engine->StartMonitoring();
    EXPECT_EQ(dte->openCount + dce->openCount, 0);
    EXPECT_TRUE(engine->Monitoring());
    EXPECT_TRUE(engine->TimeOutTimer().isActive());
    EXPECT_TRUE(engine->DeviceParametersEnabled());
    engine->ButtonCloseClick();
    EXPECT_TRUE(log.contains("close capture"));
}

// The DCE fails to open after the DTE is fully set up. The start is undone: capture closed, DTE
// closed, send panel hidden, display-only mode off, monitoringChanged sent only with false, and
// Start is allowed again. The error is rethrown to the caller.
TEST_F(StartStopTest, FailedStartIsUndoneAndRethrown)
{
    QList<bool> panel;
    QList<bool> monitoring;
    engine->Hooks().ShowSendPanel = [&](bool show) { panel << show; };
    QObject::connect(engine.get(), &MonitorEngine::monitoringChanged, [&](bool on) { monitoring << on; });
    dce->FailNextOpen("Can't open specified device COM2 (Error 2, No such file or directory)");
    EXPECT_THROW(engine->StartMonitoring(), EVaCommError);
    EXPECT_EQ(log, QStringList({"DTE open", "DTE purge write", "DTE purge read", "DTE dtr 0", "DTE rts 0",
                                "close capture", "DTE close"}));
    EXPECT_FALSE(dte->Active());
    EXPECT_EQ(panel, QList<bool>({false}));
    EXPECT_FALSE(display.displayOnly);
    EXPECT_EQ(monitoring, QList<bool>({false}));
    EXPECT_TRUE(engine->CanStart());
}

// Stop writes the pending AB into the capture before the capture file closes, then closes the DTE
// and the DCE.
TEST_F(StartStopTest, StopShowsPendingBytesBeforeClosingTheCaptureFile)
{
    settings().Terminator = dtCR;
    start();
    engine->Hooks().CloseCaptureFile = [this] {
        log << "close capture after " + capture;
        engine->SetCaptureOn(false);
    };
    dte->InjectBytes("AB");
    log.clear();
    engine->ButtonCloseClick();
    EXPECT_EQ(log, QStringList({"close capture after \r\n" + rx("DTE") + "AB", "DTE close", "DCE close"}));
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "AB"}));
    EXPECT_FALSE(display.displayOnly);
}

// WindowDestroying writes both the ended AB line and the pending CD into the capture before the
// close hook runs, and empties the buffer.
TEST_F(StartStopTest, ClosingTheWindowCapturesPendingBytesBeforeTheFileCloses)
{
    settings().Terminator = dtCR;
    start();
    engine->Hooks().CloseCaptureFile = [this] {
        if (engine->CaptureOn())
            log << "close capture after " + capture;
        engine->SetCaptureOn(false);
    };
    dte->InjectBytes("AB\rCD");
    log.clear();
    engine->WindowDestroying();
    EXPECT_EQ(log.first(), "close capture after \r\n" + rx("DTE") + "AB" + "\r\n" + rx("DTE") + "CD");
    EXPECT_EQ(state().FRxCount, 0);
}

// AlwaysCapture 0 never asks for a file, 1 asks only when capture is off, and 2 always asks.
TEST_F(StartStopTest, CaptureAutomationAtStart)
{
    struct Case {
        int always;
        bool captureOn;
        bool asks;
    } cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        int asked = 0;
        engine->Hooks().OpenCaptureFileCommand = [&] { ++asked; };
        engine->Hooks().CloseCaptureFile = nullptr;
        state().AlwaysCapture = c.always;
        engine->SetCaptureOn(c.captureOn);
        engine->ButtonOpenClick();
        EXPECT_EQ(asked, c.asks ? 1 : 0) << c.always << " " << c.captureOn;
        engine->StopMonitoring();
    }
}

// The dialog hook sees both ports already closed and is given the engine's own settings.
TEST_F(StartStopTest, DeviceParametersStopsFirst)
{
    start();
    bool portsClosedInDialog = false;
    engine->Hooks().ShowDeviceParameters = [&](SerialPort& d, SerialPort& c, TCaptureSettings& s) {
        portsClosedInDialog = !d.Active() && !c.Active() && &s == &settings();
    };
    engine->btnDeviceParamsClick();
    EXPECT_TRUE(portsClosedInDialog);
    EXPECT_FALSE(engine->Monitoring());
}

using SendTest = EngineFixture;

// Terminator choice 1 appends a CR. The Tx line ends the open Rx line and shows the CR rendered.
TEST_F(SendTest, SentStringIsWrittenAndShownAsATxLine)
{
    settings().DTEMode = pmSource;
    start();
    dte->InjectBytes("OK");
    engine->SendString(true, "ATZ", 1);
    EXPECT_EQ(dte->written, "ATZ\r");
    dce->InjectBytes("x");
    EXPECT_EQ(display.lines, QStringList({rx("DTE") + "OK", stamp() + " DTE: Tx -> ATZ<CR>", rx("DCE") + "x"}));
    EXPECT_EQ(capture, "\r\n" + rx("DTE") + "OK" + "\r\n" + stamp() + " DTE: Tx -> ATZ<CR>" + "\r\n" + rx("DCE") + "x");
}

TEST_F(SendTest, TerminatorSuffixesAndEmptyStrings)
{
    start();
    // Suffix 0 is none, 2 is CRLF, 4 is the ETX byte, and an index out of range gives none. An
    // empty string sends and shows nothing, even with a suffix chosen.
    EXPECT_EQ(MonitorEngine::TerminatorSuffix(0), "");
    EXPECT_EQ(MonitorEngine::TerminatorSuffix(2), "\r\n");
    EXPECT_EQ(MonitorEngine::TerminatorSuffix(4), "\x03");
    EXPECT_EQ(MonitorEngine::TerminatorSuffix(9), "");
    engine->SendString(false, "", 2);
    EXPECT_TRUE(dce->written.isEmpty());
    EXPECT_TRUE(display.lines.isEmpty());
}

// 5000 bytes go out in writes of at most 2048: 2048, 2048 and 904.
TEST_F(SendTest, LongStringsGoOutInSendBufferSizedWrites)
{
    start();
    const QByteArray text(5000, 's');
    engine->SendToPort(false, text);
    EXPECT_EQ(dce->written, text);
    EXPECT_EQ(dce->writeSizes, QList<int>({2048, 2048, 904}));
}

// writesBeforeFailure 1 lets the first 2048-byte write through and fails the second. The 2048
// bytes that were written are shown and captured before the error leaves SendToPort.
TEST_F(SendTest, WhatReachedTheDeviceIsShownWhenALaterWriteFails)
{
    start();
    dce->writesBeforeFailure = 1;
    EXPECT_THROW(engine->SendToPort(false, QByteArray(5000, 's')), EVaCommError);
    EXPECT_EQ(dce->written.size(), 2048);
    EXPECT_EQ(display.lines, QStringList({stamp() + " DCE: Tx -> " + QString(2048, 's')}));
    EXPECT_EQ(capture, "\r\n" + display.lines.first());
}

// With the DCE disabled, neither text nor a break sent to it has any effect.
TEST_F(SendTest, ClosedPortGetsNothing)
{
    settings().DCEMode = pmDisabled;
    start();
    engine->SendToPort(false, "abc");
    engine->SendBreak(false);
    EXPECT_TRUE(display.lines.isEmpty());
    EXPECT_TRUE(dce->breakLog.isEmpty());
}

// SendBreak returns with the break still on. The break-off comes through the event loop at least
// about 45 ms later, and both changes are shown, traced and captured.
TEST_F(SendTest, BreakLastsAboutFiftyMillisecondsAndIsReported)
{
    settings().TraceActions = true;
    start();
    QElapsedTimer timer;
    timer.start();
    engine->SendBreak(false);
    EXPECT_EQ(dce->breakLog, QList<bool>({true})) << "the command returns while the break lasts";
    ASSERT_TRUE(WaitUntil([&] { return dce->breakLog.size() == 2; }));
    EXPECT_GE(timer.elapsed(), 45);
    EXPECT_EQ(dce->breakLog, QList<bool>({true, false}));
    const QStringList lines{stamp() + " DCE: Tx -> Break state on", stamp() + " DCE: Tx -> Break state off"};
    EXPECT_EQ(display.lines, lines);
    EXPECT_EQ(trace.lines, lines);
    EXPECT_EQ(capture, "\r\n" + lines[0] + "\r\n" + lines[1]);
}

} // namespace
} // namespace qv::testing
