// The demo in the real main window: the window's own ports open the demo's
// pseudo-terminals and its data display shows the scripted exchange.

#include "UiTestSupport.h"

#include "app/DemoPeers.h"
#include "app/DemoWindow.h"
#include "engine/PortMap.h"
#include "tests/support/PtyCable.h"
#include "ui/DataDisplay.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScopeGuard>

namespace qv {
namespace {

using test::CaughtMessages;
using test::WaitFor;

constexpr int WaitMs = 20000;   // generous: a loaded CI machine

// The display holds a command line of the terminal followed at once by the
// modem's answer line.
bool ShowsExchange(TfrmMain& window, const QString& command, const QString& answer)
{
    const QStringList lines = window.lbxComms().Lines();
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].endsWith(QStringLiteral(" DTE: Rx -> ") + command)
            && lines[i + 1].endsWith(QStringLiteral(" DCE: Rx -> ") + answer))
            return true;
    return false;
}

TEST(DemoWindow, StartsAtOnceShowsTheExchangeAgainAfterStopAndStartAndRemembersNothing)
{
    // The devices given for this run are forgotten however the test ends.
    const auto forgetDevices = qScopeGuard([] { PortMap::instance().clearOverrides(); });
    CaughtMessages messages;
    DemoPeers peers;
    bool saved = false;
    {
        TfrmMain window;
        EngineHooks& hooks = window.Engine().Hooks();
        // A user's last-used configuration: other devices, other settings.
        hooks.LoadConfiguration = [&window] {
            window.Engine().DTEComms().SetPortNum(7);
            window.Engine().DTEComms().SetBaudrate(br19200);
            window.Engine().CaptureSettings().DCEMode = pmPassive;
            window.Engine().CaptureSettings().Terminator = dtCR;
        };
        hooks.SaveConfiguration = [&saved] { saved = true; };
        InstallDemo(window, peers);
        window.show();

        ASSERT_TRUE(WaitFor([&] { return ShowsExchange(window, "ATZ<CR>", "<CR><LF>OK<CR><LF>"); }, WaitMs))
            << window.lbxComms().Lines().join(QLatin1Char('\n')).toStdString()
            << messages.texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(window.Engine().Monitoring());
        EXPECT_EQ(window.Engine().DTEComms().PortNum(), 1);
        EXPECT_EQ(window.Engine().DTEComms().Baudrate(), br9600);
        EXPECT_EQ(window.Engine().DTEComms().DisplayName(),
                  QStringLiteral("COM1 (%1)").arg(peers.DteDevice()));
        EXPECT_EQ(window.Engine().DCEComms().DisplayName(),
                  QStringLiteral("COM2 (%1)").arg(peers.DceDevice()));
        static const QRegularExpression absoluteStamp(
            QStringLiteral("^\\d\\d\\D\\d\\d\\D\\d\\d \\d\\d\\D\\d\\d\\D\\d\\d\\D\\d{3} "));
        EXPECT_TRUE(absoluteStamp.match(window.lbxComms().Line(0)).hasMatch())
            << window.lbxComms().Line(0).toStdString();

        // Stopped, the devices are closed and the terminal is quiet; started
        // again, the script begins from the top on the reopened devices.
        window.ButtonCloseClick();
        EXPECT_FALSE(window.Engine().DTEComms().Active());
        window.btnClearClick();
        ASSERT_EQ(window.lbxComms().Count(), 0);
        window.ButtonOpenClick();
        ASSERT_TRUE(WaitFor([&] {
            return ShowsExchange(window, "ATI<CR>", "<CR><LF>QUORVANE DEMO MODEM 9600<CR><LF><CR><LF>OK<CR><LF>");
        }, WaitMs))
            << window.lbxComms().Lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(window.lbxComms().Line(0).endsWith(" DTE: Rx -> ATZ<CR>"))
            << window.lbxComms().Line(0).toStdString();
        EXPECT_TRUE(peers.Running());

        // On a device of the user's choice the terminal stays quiet.
        test::PtyCable other;
        window.ButtonCloseClick();
        EXPECT_FALSE(peers.Running());
        PortMap::instance().setOverride(9, other.slavePath);
        window.Engine().DTEComms().SetPortNum(9);
        window.ButtonOpenClick();
        ASSERT_TRUE(window.Engine().Monitoring());
        EXPECT_FALSE(peers.Running());
        window.ButtonCloseClick();
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_FALSE(saved) << "the demo's devices and settings must not become the last-used configuration";
}

} // namespace
} // namespace qv
