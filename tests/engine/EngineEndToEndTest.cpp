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
    EXPECT_EQ(dceCable.Receive(4), "ATZ\r");
    ASSERT_TRUE(dceCable.Write("OK\r"));
    EXPECT_EQ(dteCable.Receive(3), "OK\r");

    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            everyByte.append(char(b));
    everyByte.append('\r');
    ASSERT_TRUE(dteCable.Write(everyByte));
    EXPECT_EQ(dceCable.Receive(everyByte.size()), everyByte);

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
    EXPECT_EQ(dteCable.Receive(1, 300), "");
    EXPECT_EQ(display.lines, QStringList({"10/12/03 14:05:33.123 DCE: Rx -> quiet"}));
}

} // namespace
} // namespace qv
