// The line time-out as receptions keep arriving, and the direction tag of
// a line prefix.

#include "MonitorEngineFixture.h"

#include <QElapsedTimer>
#include <QThread>

namespace qv::testing {
namespace {

using LineTimingTest = EngineFixture;

TEST_F(LineTimingTest, EachReceptionStartsTheTimeOutAfresh)
{
    settings().Terminator = dtCR;
    settings().UseTimeOut = true;
    settings().TimeOut = 2.0f;
    start();
    QTimer& timer = engine->TimeOutTimer();
    ASSERT_TRUE(timer.isActive());

    for (FakeSerialPort* sender : {static_cast<FakeSerialPort*>(dte), static_cast<FakeSerialPort*>(dce)}) {
        // Half a second of silence passes ...
        QElapsedTimer waited;
        waited.start();
        while (timer.remainingTime() > 1500 && waited.elapsed() < 20000)
            QThread::msleep(20);
        ASSERT_LE(timer.remainingTime(), 1500);
        // ... and bytes from either side give the line its whole interval again.
        sender->InjectBytes("AB");
        EXPECT_GT(timer.remainingTime(), 1500);
        EXPECT_EQ(timer.interval(), 2000);
    }
}

TEST_F(LineTimingTest, APortOfNeitherSideIsTaggedUnknown)
{
    FakeSerialPort stranger;
    const struct {
        const SerialPort* port;
        const char* tag;
    } cases[] = {{dte, "DTE: "}, {dce, "DCE: "}, {&stranger, "Unknown: "}, {nullptr, "Unknown: "}};
    for (const auto& c : cases)
        EXPECT_EQ(engine->BuildPrefix(c.port), stamp() + " " + c.tag);
}

} // namespace
} // namespace qv::testing
