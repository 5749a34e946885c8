// The port's output queue on the scripted fake port: a slow receiver loses
// nothing, breaks and line changes keep their place behind the bytes before
// them, the queue bound holds the sending side back, and what a closing
// port still held is reported.

#include "MonitorEngineFixture.h"

#include <QElapsedTimer>

namespace qv::testing {
namespace {

// Builds deterministic test bytes as (i*7 + seed + i/251) mod 256. The `i / 251` term shifts the
// sequence every 251 bytes, so it does not simply repeat every 256. A different seed gives each
// piece its own contents.
QByteArray Pattern(qsizetype size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed + i / 251) & 0xFF);
    return data;
}

// Lets a receiver take `limit` bytes a write until the port has nothing left.
void Drain(FakeSerialPort& port, int limit = -1)
{
    port.LimitWrites(limit);
    // Each Writable call lets the port hand out up to the limit. The loop ends only once nothing
    // is queued, so a limit of 0, under which nothing leaves, would keep it turning.
    while (port.WantsWrite())
        port.Writable();
}

TEST(OutputQueue, ASlowReceiverGetsEveryByteInOrder)
{
    FakeSerialPort port;
    port.Open();
    // With a limit of 0 nothing reaches `written`, so every WriteBuf has to be taken whole into
    // the queue.
    port.LimitWrites(0);
    QByteArray sent;
    for (int i = 0; i < 50; ++i) {
        // The pieces grow from 1000 to 2813 bytes, 95325 in all. Drained 333 at a time, that is
        // 287 writes, the last of 87 bytes, and the write size never lines up with a piece
        // boundary.
        const QByteArray piece = Pattern(1000 + i * 37, i);
        EXPECT_EQ(port.WriteBuf(piece.constData(), int(piece.size())), piece.size()) << "never short";
        sent += piece;
    }
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_EQ(port.OutQueue(), sent.size());
    EXPECT_TRUE(port.WantsWrite());

    Drain(port, 333);
    EXPECT_EQ(port.written, sent);
    EXPECT_EQ(port.OutQueue(), 0);
    EXPECT_FALSE(port.WantsWrite());
}

TEST_F(EngineFixture, BreaksAndLineChangesWaitForTheBytesBeforeThem)
{
    start();
    // Holding writes makes the break and the line changes queue behind "abc"; the log stays empty
    // until Drain lets everything out in call order.
    dce->LimitWrites(0);
    dce->WriteBuf("abc", 3);
    dce->SetBreak(true);
    dce->SetBreak(false);
    dce->SetRTS(true);
    dce->WriteBuf("xyz", 3);
    dce->SetDTR(false);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();

    Drain(*dce);
    EXPECT_EQ(log, QStringList({"DCE write abc", "DCE break on", "DCE break off", "DCE rts 1",
                                "DCE write xyz", "DCE dtr 0"}));
}

TEST_F(EngineFixture, ABreakWaitsUntilTheDriverHasSentWhatItHolds)
{
    start();
    // The driver is reported to hold 100 bytes, so the break must not be applied even after
    // pending events run; it comes only once that count falls to zero.
    dce->SetDriverOutQueue(100);
    dce->SetBreak(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dce->breakLog.isEmpty());
    dce->SetDriverOutQueue(0);
    ASSERT_TRUE(WaitUntil([&] { return !dce->breakLog.isEmpty(); }));
}

TEST_F(EngineFixture, AForwardedBreakKeepsItsPlaceInTheForwardedStream)
{
    start();
    dce->LimitWrites(0);
    // The break arrives on the DTE between two runs of bytes and must reach the DCE between their
    // writes, not ahead of "before".
    dte->InjectBytes("before");
    dte->InjectBreak();
    dte->InjectBytes("after");
    EXPECT_TRUE(dce->breakLog.isEmpty());
    Drain(*dce);
    EXPECT_EQ(log, QStringList({"DCE write before", "DCE break on", "DCE break off", "DCE write after"}));
}

TEST_F(EngineFixture, AFullQueueStopsReadingTheSenderUntilItDrains)
{
    start(false);
    dce->LimitWrites(0);
    const QByteArray chunk = Pattern(MonitorEngine::ReadBufferSize);
    QByteArray sent;
    while (!dte->ReadingPaused()) {
        // The pause must come no later than one chunk past OutputHighMark, or the sending side
        // would never be held back.
        ASSERT_LT(sent.size(), SerialPort::OutputHighMark + chunk.size()) << "never paused";
        dte->InjectBytes(chunk);
        sent += chunk;
    }
    EXPECT_GE(dce->OutQueue(), SerialPort::OutputHighMark);

    // Held back: what the sender sends now waits on its own side.
    const int linesBefore = display.lines.size();
    dte->InjectBytes("held");
    sent += "held";
    // The four bytes stay unread on the DTE port, so the display gains no line.
    EXPECT_EQ(dte->pendingInput(), 4);
    EXPECT_EQ(display.lines.size(), linesBefore);
    // The other direction goes on meanwhile.
    dce->InjectBytes("reply");
    // Only the DCE's writes are limited, so the reply reaches the DTE at once.
    EXPECT_TRUE(dte->written.endsWith("reply"));

    // Half drained is still above the low mark: no resuming yet.
    dce->LimitWrites(int(dce->OutQueue() - SerialPort::OutputLowMark - 1000));
    dce->Writable();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dte->ReadingPaused());

    // The first drain empties the queue, reading resumes, and the held four bytes join the DCE
    // queue; the second drain delivers them.
    Drain(*dce);
    ASSERT_TRUE(WaitUntil([&] { return !dte->ReadingPaused() && dte->pendingInput() == 0; }));
    Drain(*dce);
    EXPECT_EQ(dce->written.size(), sent.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both large arrays.
    EXPECT_TRUE(dce->written == sent) << "every byte, in order";
}

TEST_F(EngineFixture, UndeliveredBytesAreReportedWhenTheDeviceGoesOrMonitoringStops)
{
    // A lost device closes its port; Stop closes both.
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "device lost" : "stop");
        start();
        // A limit of 10 lets one write of 10 bytes out of the 1000, leaving 990 queued for the
        // report.
        dce->LimitWrites(10);
        dte->InjectBytes(QByteArray(1000, 'q'));
        ASSERT_EQ(dce->OutQueue(), 990);
        if (lost)
            dce->Close();
        else
            engine->StopMonitoring();
        const QString report = stamp() + " DCE: Tx -> 990 bytes not delivered";
        EXPECT_TRUE(trace.lines.contains(report)) << trace.lines.join('\n').toStdString();
        EXPECT_TRUE(capture.endsWith("\r\n" + report)) << capture.right(200).toStdString();
        // Stops the engine in the lost-device pass as well, so the next pass starts from a stopped
        // engine, with the write limit lifted on the next line.
        engine->StopMonitoring();
        dce->LimitWrites(-1);
    }
}

TEST_F(EngineFixture, TxEmptyIsReportedOncePerDrainOfBothQueues)
{
    // TxEmpty lines go to the trace only with TraceActions on.
    settings().TraceActions = true;
    start();
    dce->LimitWrites(0);
    // The driver still holds 5 bytes after the port queue drains, so no TxEmpty may show during
    // the 50 ms spin. It is due once both queues are empty, and then only once.
    dce->SetDriverOutQueue(5);
    engine->SendString(false, "hello", 0);
    Drain(*dce);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 50)
        QCoreApplication::processEvents();
    const QString txEmpty = stamp() + " DCE: TxEmpty signal detected...";
    EXPECT_FALSE(trace.lines.contains(txEmpty)) << "the driver still holds bytes";
    dce->SetDriverOutQueue(0);
    ASSERT_TRUE(WaitUntil([&] { return trace.lines.contains(txEmpty); }));
    waited.restart();
    while (waited.elapsed() < 50)
        QCoreApplication::processEvents();
    EXPECT_EQ(trace.lines.count(txEmpty), 1);
    // Nothing was queued on the DTE port, so it must not report TxEmpty either.
    EXPECT_FALSE(trace.lines.contains(stamp() + " DTE: TxEmpty signal detected...")) << "nothing was written there";
}

TEST(OutputQueue, RtsToggleIsUpWhileOutputIsPending)
{
    FakeSerialPort port;
    TVaFlowControl flow;
    flow.ControlRts = rtsToggle;
    port.SetFlowControl(flow);
    port.Open();
    // Clears what Open itself did to RTS, so the log records only the toggling caused by the
    // write.
    port.rtsLog.clear();
    port.LimitWrites(0);
    port.WriteBuf("data", 4);
    // RTS rises as soon as bytes are queued, before any of them leave.
    EXPECT_EQ(port.rtsLog, QList<bool>({true}));
    port.SetDriverOutQueue(4);
    Drain(port);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30)
        QCoreApplication::processEvents();
    // The port queue is empty after Drain, but the driver still holds 4 bytes, so RTS stays up; it
    // falls once the driver count reaches zero.
    EXPECT_TRUE(port.rts) << "the driver has not sent it yet";
    port.SetDriverOutQueue(0);
    ASSERT_TRUE(WaitUntil([&] { return !port.rts; }));
    EXPECT_EQ(port.rtsLog, QList<bool>({true, false}));
}

TEST_F(EngineFixture, ASentBreakFollowsTheBytesQueuedBeforeItAndIsReportedWhenItHappens)
{
    start();
    dce->LimitWrites(0);
    // The text line is displayed as soon as it is queued, while the break lines appear only as the
    // break is actually set and cleared.
    engine->SendToPort(false, "abc");
    engine->SendBreak(false);
    EXPECT_TRUE(dce->breakLog.isEmpty());
    const QString sent = stamp() + " DCE: Tx -> abc";
    EXPECT_EQ(display.lines, QStringList({sent}));

    Drain(*dce);
    // Right after the drain the break is on; it is cleared later, which the wait for a second
    // entry catches.
    EXPECT_EQ(dce->breakLog, QList<bool>({true}));
    ASSERT_TRUE(WaitUntil([&] { return dce->breakLog.size() == 2; }));
    EXPECT_EQ(log, QStringList({"DCE write abc", "DCE break on", "DCE break off"}));
    EXPECT_EQ(display.lines, QStringList({sent, stamp() + " DCE: Tx -> Break state on",
                                          stamp() + " DCE: Tx -> Break state off"}));
}

TEST(OutputQueue, OutputWaitsWhileDsrHoldsIt)
{
    FakeSerialPort port;
    TVaFlowControl flow;
    flow.OutDsrFlow = true;
    port.SetFlowControl(flow);
    port.SetLine(ModemLine::Dsr, true);
    port.Open();
    port.WriteBuf("abc", 3);
    EXPECT_EQ(port.written, "abc") << "DSR high: straight out";

    port.SetLine(ModemLine::Dsr, false);
    port.WriteBuf("def", 3);
    port.SetBreak(true);
    EXPECT_EQ(port.written, "abc");
    // With DSR low the port does not even ask to be woken for writing, so held output moves only
    // when DSR changes.
    EXPECT_FALSE(port.WantsWrite()) << "nothing to wake for while DSR is low";
    EXPECT_TRUE(port.breakLog.isEmpty());

    // Raising DSR alone releases the held bytes and then the break, with no Writable call.
    port.SetLine(ModemLine::Dsr, true);
    EXPECT_EQ(port.written, "abcdef");
    EXPECT_EQ(port.breakLog, QList<bool>({true}));

    // Without the DSR rule a low DSR holds nothing.
    port.SetLine(ModemLine::Dsr, false);
    port.SetFlowControl(TVaFlowControl{});
    port.WriteBuf("g", 1);
    EXPECT_EQ(port.written, "abcdefg");
}

} // namespace
} // namespace qv::testing
