// A lost device found again: the far end of the cable goes away, a new one
// appears under the same name (a link the test moves, as udev moves a
// /dev/serial/by-id link), and monitoring goes on.

#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/TopLevelError.h"
#include "tests/engine/RecordingEngine.h"
#include "tests/support/PtyCable.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace qv {
namespace {

using test::PtyCable;
using test::WaitFor;

class ReconnectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All three must hold before any link or override is made: the temporary directory and two
        // working pty cables.
        ASSERT_TRUE(dir.isValid() && first.ok() && dceCable.ok());
        device = dir.filePath(QStringLiteral("usb-adapter"));
        // The device path is a symbolic link in the temporary directory, first leading to the
        // first cable's terminal.
        ASSERT_TRUE(QFile::link(first.slavePath, device));
        // COM1 resolves to the link and COM2 to the DCE cable. These overrides sit on the shared
        // PortMap instance, so TearDown clears them.
        PortMap::instance().setOverride(1, device);
        PortMap::instance().setOverride(2, dceCable.slavePath);
        recording = std::make_unique<test::RecordingEngine>();
        engine = recording->engine.get();
        // Errors raised to the top level are collected as text instead of ending the test.
        SetTopLevelErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors << QString::fromStdString(e.what());
            }
        });
    }
    void TearDown() override
    {
        // The engine goes first, while the error handler and the port overrides it may still reach
        // are in place.
        recording.reset();
        SetTopLevelErrorHandler({});
        PortMap::instance().clearOverrides();
    }

    // The device reappears: the link now leads to a new terminal.
    void MoveLink(const QString& target)
    {
        // The new link is made under a second name and renamed over the old one, so the device
        // path switches target in one step and is never absent.
        const QString moving = device + QStringLiteral(".new");
        ASSERT_TRUE(QFile::link(target, moving));
        ASSERT_EQ(::rename(moving.toLocal8Bit().constData(), device.toLocal8Bit().constData()), 0);
    }

    QTemporaryDir dir;
    QString device;
    PtyCable first, dceCable;
    QStringList errors;
    std::unique_ptr<test::RecordingEngine> recording;
    MonitorEngine* engine = nullptr;
};

TEST_F(ReconnectTest, TheSideWaitsAndGoesOnWhenItsDeviceIsBack)
{
    engine->SetReconnectLostDevices(true);
    int waitingChanges = 0;
    QObject::connect(engine, &MonitorEngine::waitingChanged, [&] { ++waitingChanges; });
    engine->StartMonitoring();
    ASSERT_TRUE(first.Write("before\r"));
    EXPECT_EQ(dceCable.Receive(7), "before\r");

    // Closing the far end makes the DTE device go away, which the engine treats as a lost device.
    first.CloseMaster();
    const QString name = QStringLiteral("COM1 (%1)").arg(device);
    ASSERT_TRUE(WaitFor([&] { return engine->Waiting(Side::DTE); }));
    EXPECT_TRUE(engine->Monitoring());
    EXPECT_TRUE(engine->CaptureOn()) << "the capture file stays open";
    EXPECT_TRUE(engine->DCEComms().Active());
    EXPECT_EQ(engine->WaitingText(), QStringLiteral("Waiting for ") + name);
    EXPECT_TRUE(recording->trace.lines.contains(QStringLiteral("10/12/03 14:05:33.123 DTE: Waiting for ") + name))
        << recording->trace.lines.join('\n').toStdString();

    // What the other side sends meanwhile waits for the device.
    ASSERT_TRUE(dceCable.Write("meanwhile\r"));
    PtyCable second;
    ASSERT_TRUE(second.ok());
    MoveLink(second.slavePath);
    ASSERT_TRUE(WaitFor([&] { return engine->DTEComms().Active(); }, 10000));
    EXPECT_FALSE(engine->Waiting(Side::DTE));
    EXPECT_EQ(engine->WaitingText(), QString());
    // One change on entering the wait and one on leaving it.
    EXPECT_EQ(waitingChanges, 2);
    EXPECT_TRUE(recording->trace.lines.contains(QStringLiteral("10/12/03 14:05:33.123 DTE: %1 reconnected").arg(name)));
    // The 10 bytes the DCE sent during the wait were held and reach the new terminal after
    // reconnecting.
    EXPECT_EQ(second.Receive(10), "meanwhile\r") << "nothing sent during the wait is lost";

    ASSERT_TRUE(second.Write("after\r"));
    EXPECT_EQ(dceCable.Receive(6), "after\r");
    ASSERT_TRUE(WaitFor([&] { return recording->display.lines.size() >= 3; }));
    EXPECT_EQ(recording->display.lines, QStringList({"10/12/03 14:05:33.123 DTE: Rx -> before",
                                          "10/12/03 14:05:33.123 DCE: Rx -> meanwhile",
                                          "10/12/03 14:05:33.123 DTE: Rx -> after"}));
    for (const char* line : {"DTE: Rx -> before", "DCE: Rx -> meanwhile", "DTE: Rx -> after"})
        EXPECT_TRUE(recording->capture.contains(QLatin1String(line))) << line;
}

TEST_F(ReconnectTest, StopEndsTheWaitAndWithoutTheSwitchALossStopsThePair)
{
    engine->SetReconnectLostDevices(true);
    engine->StartMonitoring();
    first.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return engine->Waiting(Side::DTE); }));
    engine->ButtonCloseClick();
    EXPECT_FALSE(engine->Waiting(Side::DTE));
    PtyCable second;
    MoveLink(second.slavePath);
    // Waits three poll periods; a stopped monitor must not reopen the device in that time.
    EXPECT_FALSE(WaitFor([&] { return engine->DTEComms().Active(); }, 3 * DeviceReconnector::PollMs))
        << "a stopped monitor opens nothing";

    engine->SetReconnectLostDevices(false);
    engine->StartMonitoring();
    // With reconnecting off, losing the DTE device stops monitoring and closes the DCE side too.
    second.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !engine->Monitoring(); }));
    EXPECT_FALSE(engine->Waiting(Side::DTE));
    EXPECT_FALSE(engine->DCEComms().Active());
}

} // namespace
} // namespace qv
