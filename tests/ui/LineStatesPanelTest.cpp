// "Line states": the lamps follow the ports' modem lines while visible.

#include "UiTestSupport.h"

#include "ui/DockPanels.h"
#include "ui/LineStatesPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

namespace qv {
namespace {

using test::FakeWindow;
using test::WaitFor;
using Lamp = TLineStatesPanel::Lamp;

TEST(LineStatesPanelTest, LampsFollowTheOpenPortsAndGoDarkWhenClosed)
{
    FakeWindow w;
    w->show();
    // The panel is opened through its dock's view action, as a user would open it, and the lamps
    // are checked only once it is visible.
    w->dpLineStates()->toggleViewAction()->trigger();
    TLineStatesPanel& panel = w->LineStatesPanel();
    ASSERT_TRUE(panel.isVisible());

    // These settings take effect when capture starts. The DTE port's DTR and the DCE port's RTS
    // should then light without any SetLine call, while DSR and the opposite outputs stay dark.
    w->Engine().CaptureSettings().DTEAssertDTR = true;
    w->Engine().CaptureSettings().DCEAssertRTS = true;
    w->Actions().btnStartCapture->trigger();
    w.dte->SetLine(ModemLine::Cts, true);
    w.dce->SetLine(ModemLine::Rlsd, true);

    // Lamps change after the port events are handled, not at once, so WaitFor polls until both
    // lines raised through the fakes show.
    EXPECT_TRUE(WaitFor([&] { return panel.DTELed(Lamp::lampCTS).On() && panel.DCELed(Lamp::lampRLSD).On(); }));
    EXPECT_FALSE(panel.DTELed(Lamp::lampDSR).On());
    EXPECT_TRUE(panel.DTELed(Lamp::lampDTR).On());
    EXPECT_FALSE(panel.DTELed(Lamp::lampRTS).On());
    EXPECT_TRUE(panel.DCELed(Lamp::lampRTS).On());
    EXPECT_FALSE(panel.DCELed(Lamp::lampDTR).On());

    w->Actions().btnStop->trigger();
    // Stopping darkens both kinds of lamp: an input line the fake raised (CTS) and an output the
    // settings asserted (RTS).
    EXPECT_TRUE(WaitFor([&] { return !panel.DTELed(Lamp::lampCTS).On() && !panel.DCELed(Lamp::lampRTS).On(); }));
}

} // namespace
} // namespace qv
