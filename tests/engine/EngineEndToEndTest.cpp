// The engine on real pseudo-terminal pairs standing for the two serial
// cables: bytes written at one far end must arrive unchanged at the other
// and show up as display lines.

#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/TermiosSerialPort.h"
#include "tests/support/PtyCable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

namespace qv {
namespace {

using test::PtyCable;

// Reads what arrives at a far end until `expected` bytes are in or a few
// seconds have passed, keeping the event loop running.
QByteArray ReceiveAtFarEnd(int master, qsizetype expected, int timeoutMs = 5000)
{
    QByteArray received;
    QElapsedTimer waited;
    waited.start();
    char buffer[4096];
    while (received.size() < expected && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, qsizetype(n));
    }
    return received;
}

class EngineEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dteCable.ok() && dceCable.ok());
        PortMap::instance().setOverride(1, dteCable.slavePath);
        PortMap::instance().setOverride(2, dceCable.slavePath);
        engine = std::make_unique<MonitorEngine>(std::make_unique<TermiosSerialPort>(),
                                                 std::make_unique<TermiosSerialPort>());
        engine->SetDisplaySink(&display);
        engine->SetTimeStampStyle(TimeStampStyle{});
        engine->SetClock([] { return QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 123)); });
    }
    void TearDown() override
    {
        engine.reset();
        PortMap::instance().clearOverrides();
    }

    PtyCable dteCable, dceCable;
    MemoryDisplaySink display;
    std::unique_ptr<MonitorEngine> engine;
};

TEST_F(EngineEndToEndTest, BytesCrossThePairUnchangedAndAreShown)
{
    engine->CaptureSettings().Terminator = dtCR;
    engine->StartMonitoring();
    ASSERT_TRUE(engine->DTEComms().Active() && engine->DCEComms().Active());

    ASSERT_TRUE(dteCable.Write("ATZ\r"));
    EXPECT_EQ(ReceiveAtFarEnd(dceCable.master, 4), "ATZ\r");
    ASSERT_TRUE(dceCable.Write("OK\r"));
    EXPECT_EQ(ReceiveAtFarEnd(dteCable.master, 3), "OK\r");

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            everyByte.append(char(b));
    everyByte.append('\r');
    ASSERT_TRUE(dteCable.Write(everyByte));
    EXPECT_EQ(ReceiveAtFarEnd(dceCable.master, everyByte.size()), everyByte);

    engine->StopMonitoring();
    const QString everyByteText = ByteRenderer::For(cfASCII, true).Render(everyByte.constData(), 255);
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DTE: Rx -> ATZ",
                                          "10/12/03 14:05:33.123 DCE: Rx -> OK",
                                          "10/12/03 14:05:33.123 DTE: Rx -> " + everyByteText}));
}

TEST_F(EngineEndToEndTest, PassiveSideIsNotForwarded)
{
    engine->CaptureSettings().DCEMode = pmPassive;
    engine->StartMonitoring();
    ASSERT_TRUE(dceCable.Write("quiet"));
    QElapsedTimer waited;
    waited.start();
    while (display.lines.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ReceiveAtFarEnd(dteCable.master, 1, 300), "");
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DCE: Rx -> quiet"}));
}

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
    EXPECT_EQ(ReceiveAtFarEnd(dceCable.master, 3), "ATD");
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
    PortMap::instance().setOverride(1, again.slavePath);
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
