// The engine on real pseudo-terminal pairs standing for the two serial
// cables: bytes written at one far end must arrive unchanged at the other
// and show up as display lines.

#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "tests/support/PtyCable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

namespace qv {
namespace {

using test::PtyCable;

// Maps ports 1 and 2 to the slave ends of two pseudo-terminal pairs, so the engine's DevicePorts
// open real terminals while the test writes and reads at the master ends. The fixed clock makes
// every expected stamp the same string.
class EngineEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dteCable.ok() && dceCable.ok());
        // PortMap is a single shared instance, so TearDown clears these overrides; otherwise a
        // later test would still resolve the ports to these cables.
        PortMap::instance().setOverride(1, dteCable.slavePath);
        PortMap::instance().setOverride(2, dceCable.slavePath);
        engine = std::make_unique<MonitorEngine>(std::make_unique<DevicePort>(),
                                                 std::make_unique<DevicePort>());
        engine->SetDisplaySink(&display);
        engine->SetTimeStampStyle(TimeStampStyle{});
        engine->SetClock([] { return QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 123)); });
        engine->SetTraceSink(&trace);
        engine->SetCaptureOn(true);
        // Capture text is gathered into one string instead of a file, so tests can search it for
        // records.
        engine->Hooks().AppendCaptureText = [this](QAnyStringView text) { capture += text.toString(); };
    }
    void TearDown() override
    {
        engine.reset();
        PortMap::instance().clearOverrides();
    }

    PtyCable dteCable, dceCable;
    MemoryDisplaySink display;
    MemoryTraceSink trace;
    QString capture;
    std::unique_ptr<MonitorEngine> engine;
};

// Lines of printable text, so that the capture file shows each byte as it is.
QByteArray TextLines(qsizetype size)
{
    QByteArray text;
    // Each line is a zero-padded six-digit number, the sentence and a CR, so every byte is
    // printable except the CR. The result is cut to exactly size bytes, so the last line may be
    // partial.
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray::number(line).rightJustified(6, '0') + " the quick brown fox jumps over the lazy dog\r";
    return text.left(size);
}

// The data of the capture's "Rx -> " records of one side, joined.
QByteArray CapturedData(const QString& capture, const QString& tag)
{
    QByteArray data;
    const QString start = QStringLiteral(" %1: Rx -> ").arg(tag);
    // Capture records are separated by CRLF. For each record with the side's Rx tag, only the text
    // after the tag is kept, so stamps drop out.
    for (const QString& record : capture.split(QStringLiteral("\r\n"))) {
        const qsizetype at = record.indexOf(start);
        if (at >= 0)
            data += record.mid(at + start.size()).toLatin1();
    }
    return data;
}

// Writes 512 KiB toward the DCE while nothing reads the DCE cable, so the engine's output queue on
// that side backs up. Meanwhile each ping in the other direction must cross within 500 ms.
TEST_F(EngineEndToEndTest, AReceiverThatPausesGetsEveryByteWhileTheOtherWayKeepsMoving)
{
    engine->CaptureSettings().Terminator = dtCR;
    engine->StartMonitoring();
    const QByteArray data = TextLines(512 * 1024);
    ASSERT_TRUE(dteCable.Write(data));

    // The DCE's far end reads nothing for 3 s; meanwhile it sends pings,
    // and each must come through without waiting for the backed-up side.
    QElapsedTimer paused;
    paused.start();
    qint64 slowest = 0;
    for (int ping = 0; paused.elapsed() < 3000; ++ping) {
        const QByteArray message = "ping" + QByteArray::number(ping) + "\r";
        QElapsedTimer took;
        took.start();
        ASSERT_TRUE(dceCable.Write(message));
        // Each ping written at the DCE far end must be read at the DTE far end within 5 s, while
        // the DTE-to-DCE direction is stuck.
        ASSERT_EQ(dteCable.Receive(message.size(), 5000), message);
        slowest = std::max(slowest, took.elapsed());
        // Lets the engine handle its events for up to 50 ms between pings.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // A nonzero output queue shows the reader really was behind; otherwise the ping timing would
    // prove nothing.
    EXPECT_GT(engine->DCEComms().OutQueue(), 0) << "the DCE side was backed up";
    // Generous for a loaded machine; a stalled engine took a second or more.
    EXPECT_LT(slowest, 500);

    // Reading now drains the backlog. The 20 s allowance covers the whole 512 KiB passing through
    // the pseudo-terminal.
    const QByteArray delivered = dceCable.Receive(data.size(), 20000);
    EXPECT_EQ(delivered.size(), data.size());
    EXPECT_TRUE(delivered == data) << "every byte, in order";
    engine->StopMonitoring();
    // With a CR terminator stripped from each line, the DTE's records joined together equal the
    // data with every CR removed.
    QByteArray expected = data;
    expected.replace('\r', "");
    EXPECT_TRUE(CapturedData(capture, "DTE") == expected);
    // No byte was lost, so no undelivered report may appear.
    EXPECT_FALSE(capture.contains("not delivered"));
}

// Fills the DCE output queue, then closes the DCE cable's master end so the device is lost with
// output still queued. The engine must report exactly the queued byte count.
TEST_F(EngineEndToEndTest, ADeviceLostWithQueuedOutputReportsWhatWasNotDelivered)
{
    engine->StartMonitoring();
    const QByteArray data = TextLines(256 * 1024);
    ASSERT_TRUE(dteCable.Write(data));
    // Until everything has come in from the DTE: the queue stops growing.
    QElapsedTimer waited, steady;
    waited.start();
    steady.start();
    qint64 queued = 0;
    // Waits until the queue size has stayed the same for 300 ms, giving up after 10 s, so queued
    // holds the count at the moment of loss.
    while (steady.elapsed() < 300 && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (engine->DCEComms().OutQueue() != queued) {
            queued = engine->DCEComms().OutQueue();
            steady.restart();
        }
    }
    ASSERT_GT(queued, 0);

    dceCable.CloseMaster();
    waited.restart();
    while (engine->DCEComms().Active() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(engine->DCEComms().Active());
    // The report carries the DCE tag and a Tx direction because the lost bytes were outgoing.
    const QString report = QStringLiteral("10/12/03 14:05:33.123 DCE: Tx -> %1 bytes not delivered").arg(queued);
    EXPECT_TRUE(trace.lines.contains(report)) << trace.lines.join('\n').toStdString();
    // In the capture the report follows a CRLF, like every other record.
    EXPECT_TRUE(capture.contains("\r\n" + report));
}

TEST_F(EngineEndToEndTest, BytesCrossThePairUnchangedAndAreShown)
{
    engine->CaptureSettings().Terminator = dtCR;
    engine->StartMonitoring();
    ASSERT_TRUE(engine->DTEComms().Active() && engine->DCEComms().Active());

    ASSERT_TRUE(dteCable.Write("ATZ\r"));
    EXPECT_EQ(dceCable.Receive(4), "ATZ\r");
    ASSERT_TRUE(dceCable.Write("OK\r"));
    EXPECT_EQ(dteCable.Receive(3), "OK\r");

    // Every byte value except CR, then one CR, gives 255 data bytes and a terminator, so the whole
    // run is one displayed line.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            everyByte.append(char(b));
    everyByte.append('\r');
    ASSERT_TRUE(dteCable.Write(everyByte));
    EXPECT_EQ(dceCable.Receive(everyByte.size()), everyByte);

    engine->StopMonitoring();
    // Only the 255 bytes before the CR are rendered, because the terminator is stripped from the
    // shown line.
    const QString everyByteText = ByteRenderer::For(cfASCII, true).Render(everyByte.constData(), 255);
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DTE: Rx -> ATZ",
                                          "10/12/03 14:05:33.123 DCE: Rx -> OK",
                                          "10/12/03 14:05:33.123 DTE: Rx -> " + everyByteText}));
}

TEST_F(EngineEndToEndTest, PassiveSideIsNotForwarded)
{
    // A passive DCE side still has its bytes shown, but they are not written to the DTE cable, so
    // the 300 ms read comes back empty.
    engine->CaptureSettings().DCEMode = pmPassive;
    engine->StartMonitoring();
    ASSERT_TRUE(dceCable.Write("quiet"));
    QElapsedTimer waited;
    waited.start();
    // Waits for the line to be shown first, so the empty read is not merely early.
    while (display.lines.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dteCable.Receive(1, 300), "");
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DCE: Rx -> quiet"}));
}

// Losing the DTE device must stop monitoring as Stop would: capture closed then the send panel
// hidden, monitoringChanged true then false, and the DCE port closed too. The unfinished 'ATD'
// line is kept in both display and capture.
TEST_F(EngineEndToEndTest, ALostDeviceStopsThePairAsStopDoesAndKeepsWhatWasReceived)
{
    engine->CaptureSettings().Terminator = dtCR;
    QString captured;
    QStringList steps;
    EngineHooks& hooks = engine->Hooks();
    hooks.AppendCaptureText = [&](QAnyStringView text) { captured += text.toString(); };
    hooks.CloseCaptureFile = [&] {
        steps << QStringLiteral("capture closed");
        engine->SetCaptureOn(false);
    };
    hooks.ShowSendPanel = [&](bool show) { steps << (show ? QStringLiteral("show send") : QStringLiteral("hide send")); };
    QList<bool> monitoring;
    QObject::connect(engine.get(), &MonitorEngine::monitoringChanged, [&](bool on) { monitoring << on; });
    engine->SetCaptureOn(true);
    engine->StartMonitoring();
    ASSERT_TRUE(engine->DTEComms().Active() && engine->DCEComms().Active());

    // A line still open when the device goes.
    ASSERT_TRUE(dteCable.Write("ATD"));
    EXPECT_EQ(dceCable.Receive(3), "ATD");
    dteCable.CloseMaster();
    QElapsedTimer waited;
    waited.start();
    while (engine->Monitoring() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    EXPECT_FALSE(engine->Monitoring());
    EXPECT_FALSE(engine->DCEComms().Active()) << "the other side does not go on alone";
    EXPECT_EQ(monitoring, QList<bool>({true, false}));
    EXPECT_EQ(steps, QStringList({"capture closed", "hide send"}));
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DTE: Rx -> ATD"}));
    EXPECT_TRUE(captured.endsWith(QStringLiteral("\r\n10/12/03 14:05:33.123 DTE: Rx -> ATD"))) << captured.toStdString();

    // Started again (the device is back), the pair runs until Stop: the
    // closes of a Stop are no loss.
    PtyCable again;
    ASSERT_TRUE(again.ok());
    // A fresh cable replaces the lost one under port 1.
    PortMap::instance().setOverride(1, again.slavePath);
    // Start, Stop, Start: the closes that Stop causes must not be taken for a lost device, so
    // after a few event-loop turns monitoring is still on.
    engine->StartMonitoring();
    engine->StopMonitoring();
    engine->StartMonitoring();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(engine->Monitoring());
    engine->StopMonitoring();
}

} // namespace
} // namespace qv
