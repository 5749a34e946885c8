// The caption buttons of the main window's dock panels: Maximize gives one
// panel the window's panel area, Restore brings the others back, Hide
// collapses a panel to its edge.

#include "UiTestSupport.h"

#include "ui/DockPanels.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>

namespace qv {
namespace {

using test::FakeWindow;
using test::WaitFor;

// Looks the button up by object name, the panel's own name with "Hide" appended; a null result
// means the panel has no Hide button, which the first test uses to tell panel kinds apart.
QToolButton* HideButton(TDockPanel* panel)
{
    return panel->findChild<QToolButton*>(panel->objectName() + QStringLiteral("Hide"));
}

class DockPanelsTest : public ::testing::Test {
protected:
    // Each test starts from a shown, exposed window of fixed size, so widths and visibility are
    // measured on a real layout.
    DockPanelsTest()
    {
        w->resize(1000, 640);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    }
    // Every panel shown, the collapsed ones by their tabs.
    void ShowAllPanels()
    {
        // Without these clicks the panels collapsed at start would be invisible before any
        // maximize, and the check that Restore makes every panel visible would fail.
        w->BottomStrip()->TabOf(w->dpLineStates())->click();
        w->BottomStrip()->TabOf(w->dpAnnotate())->click();
        w->dpSendString()->show();
    }
    QList<TDockPanel*> Panels() const
    {
        // The send-string panel is listed even though it has no Maximize button, so it must also
        // hide while another panel is maximized.
        return {w->dpData(), w->dpTraceActions(), w->dpSendString(), w->dpAnnotate(), w->dpLineStates()};
    }

    FakeWindow w;
};

TEST_F(DockPanelsTest, EachPanelHasTheCaptionButtonsItsKindGives)
{
    const struct {
        TDockPanel* panel;
        bool maximize;
        bool hide;
    } cases[] = {
        {w->dpData(), true, false},
        {w->dpTraceActions(), true, true},
        {w->dpAnnotate(), true, true},
        {w->dpLineStates(), true, true},
        {w->dpSendString(), false, false}, // closes like any panel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel->windowTitle().toStdString());
        EXPECT_EQ(c.panel->MaximizeButton() != nullptr, c.maximize);
        EXPECT_EQ(HideButton(c.panel) != nullptr, c.hide);
    }
}

TEST_F(DockPanelsTest, MaximizeHidesTheOtherPanelsAndRestoreBringsThemBack)
{
    ShowAllPanels();
    TDockPanel* trace = w->dpTraceActions();
    const int normalWidth = trace->width();
    // Three panels are maximized in turn from the same layout, and each round must end with every
    // panel visible before the next one starts.
    for (TDockPanel* maximized : {w->dpTraceActions(), w->dpData(), w->dpLineStates()}) {
        SCOPED_TRACE(maximized->windowTitle().toStdString());
        maximized->MaximizeButton()->click();
        for (TDockPanel* panel : Panels())
            EXPECT_EQ(panel->isVisible(), panel == maximized) << panel->windowTitle().toStdString();
        EXPECT_EQ(maximized->MaximizeButton()->toolTip(), QStringLiteral("Restore"));
        // Layout settles after the click, hence the wait; with the window 1000 wide, the maximized
        // panel must grow past 900.
        EXPECT_TRUE(WaitFor([&] { return maximized->width() > w->width() * 9 / 10; }))
            << maximized->width() << " of " << w->width();

        maximized->MaximizeButton()->click();
        for (TDockPanel* panel : Panels())
            EXPECT_TRUE(panel->isVisible()) << panel->windowTitle().toStdString();
        EXPECT_EQ(maximized->MaximizeButton()->toolTip(), QStringLiteral("Maximize"));
    }
    // After three maximize and restore rounds, the trace panel must come back to within 2 pixels
    // of its first width, so restoring does not drift the layout.
    EXPECT_TRUE(WaitFor([&] { return std::abs(trace->width() - normalWidth) <= 2; }))
        << trace->width() << " after, " << normalWidth << " before";
}

TEST_F(DockPanelsTest, HidingAMaximizedPanelCollapsesItAndBringsTheOthersBack)
{
    TDockPanel* trace = w->dpTraceActions();
    trace->MaximizeButton()->click();
    ASSERT_FALSE(w->dpData()->isVisible());

    // Hiding a maximized panel both collapses it to the right strip and ends the maximize;
    // reopening it by its tab shows the Maximize tooltip again, so no maximized state survives the
    // collapse.
    HideButton(trace)->click();
    EXPECT_FALSE(trace->isVisible());
    EXPECT_TRUE(w->RightStrip()->Holds(trace));
    EXPECT_TRUE(w->dpData()->isVisible());

    w->RightStrip()->TabOf(trace)->click();
    EXPECT_TRUE(trace->isVisible());
    EXPECT_EQ(trace->MaximizeButton()->toolTip(), QStringLiteral("Maximize"));
}

TEST_F(DockPanelsTest, AFloatingPanelHasNoMaximizeAndFloatingEndsAMaximize)
{
    TDockPanel* trace = w->dpTraceActions();
    trace->MaximizeButton()->click();
    // Floating a maximized panel brings the data panel back and hides the Maximize button until
    // the panel docks again.
    trace->setFloating(true);
    EXPECT_TRUE(w->dpData()->isVisible());
    EXPECT_FALSE(trace->MaximizeButton()->isVisible());
    trace->setFloating(false);
    EXPECT_TRUE(trace->MaximizeButton()->isVisible());
}

} // namespace
} // namespace qv
