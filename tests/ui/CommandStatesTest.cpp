// The shared commands follow their rules as soon as what the rules read
// changes (start, stop, capture open and close, a lost device), without a
// menu being opened; and the window texts that go with those changes.

#include "UiTestSupport.h"

#include "engine/PortMap.h"
#include "files/CaptureController.h"
#include "files/ProgramFolder.h"
#include "files/ProjectSession.h"
#include "tests/support/ScratchSettings.h"
#include "tests/support/TestFiles.h"
#include "ui/DataDisplay.h"
#include "ui/DeviceParametersDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace qv {
namespace {

using test::FakeWindow;
using test::WaitFor;
using test::WhenModalShown;

// What the tool bar offers, button by button.
struct Offered {
    // The tests below write these six flags as brace lists in exactly this order, so reordering
    // the fields changes the meaning of every expectation.
    bool start, stop, deviceParams, openCapture, closeCapture, sendString;
    bool operator==(const Offered&) const = default;
    // Lets gtest print which button differs when an EXPECT_EQ on two Offered values fails.
    friend std::ostream& operator<<(std::ostream& out, const Offered& o)
    {
        return out << "start " << o.start << ", stop " << o.stop << ", device parameters " << o.deviceParams
                   << ", open capture " << o.openCapture << ", close capture " << o.closeCapture
                   << ", send string " << o.sendString;
    }
};

// Builds an Offered from the window's current button states, so a test can compare all six at once
// against one expected list.
Offered OnToolBar(const FakeWindow& w)
{
    const TMainActions& a = w->Actions();
    // Checks the enabled state of the widget the tool bar shows for each action, so the result
    // reflects what the bar itself offers.
    const auto offered = [&](QAction* action) { return w->SpeedBar()->widgetForAction(action)->isEnabled(); };
    return {offered(a.btnStartCapture), offered(a.btnStop), offered(a.btnDeviceParams),
            offered(a.btnOpenCaptureFile), offered(a.btnCloseCaptureFile), offered(a.mniSendString)};
}

class CommandStatesTest : public ::testing::Test {
protected:
    // Runs after every member is built. It points the program folder at the temporary directory,
    // shows the window, and replaces the file chooser. Opening a capture file then returns
    // capturePath without any dialog.
    CommandStatesTest()
    {
        ProgramFolder::SetPath(dir.path());
        w->show();
        w->Capture().SetFileChooser([this](const QString&, const QString&) { return capturePath; });
    }
    // Clears the folder path before the members are destroyed, so nothing keeps pointing at the
    // directory QTemporaryDir removes.
    ~CommandStatesTest() override { ProgramFolder::SetPath(QString()); }

    test::ScratchSettings scratchSettings;
    QTemporaryDir dir;
    // Members are built in declaration order, so dir already exists when this path is taken from
    // it.
    QString capturePath = dir.filePath(QStringLiteral("session.cap"));
    // Declared last, so the window is built after the scratch settings and the directory it relies
    // on.
    FakeWindow w;
};

// Walks the tool bar through start-up, an open capture, monitoring, Stop and an open-then-close of
// the capture file, checking all six buttons after each step.
TEST_F(CommandStatesTest, TheToolBarFollowsStartStopAndTheCaptureFileWithoutAMenuOpening)
{
    const TMainActions& a = w->Actions();
    // The file is opened again below; appending asks nothing.
    w->Engine().CaptureSettings().AppendToFile = true;
    // At start-up only Start, Device parameters and Open capture are offered.
    EXPECT_EQ(OnToolBar(w), (Offered{true, false, true, true, false, false})) << "at start-up";

    a.btnOpenCaptureFile->trigger();
    EXPECT_EQ(OnToolBar(w), (Offered{true, false, true, false, true, false})) << "capture open";

    // Starting with the capture open refuses Device parameters and Open capture but keeps Close
    // capture available.
    a.btnStartCapture->trigger();
    EXPECT_EQ(OnToolBar(w), (Offered{false, true, false, false, true, false})) << "monitoring";

    a.btnStop->trigger();   // Stop also closes the capture file
    EXPECT_EQ(OnToolBar(w), (Offered{true, false, true, true, false, false})) << "after Stop";

    // Opening and closing again must bring the bar back to the same state as Stop does.
    a.btnOpenCaptureFile->trigger();
    a.btnCloseCaptureFile->trigger();
    EXPECT_EQ(OnToolBar(w), (Offered{true, false, true, true, false, false})) << "after Close capture file";
}

// Ctrl+D must obey the same rule as its menu item: refused while monitoring, and working again
// after Stop.
TEST_F(CommandStatesTest, CtrlDWhileMonitoringNeitherStopsNorOpensTheDialog)
{
    // Key clicks reach the window's shortcuts only once it is active, hence the wait.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    w->Actions().btnStartCapture->trigger();
    ASSERT_TRUE(w->Engine().Monitoring());
    QTest::keyClick(w.window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(w->Engine().Monitoring()) << "the menu would refuse it, so the shortcut does too";
    // No modal widget means the shortcut opened no dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    w->Actions().btnStop->trigger();
    bool opened = false;
    // The handler is registered before the key click because the dialog runs modally. Rejecting it
    // closes the dialog without saving anything.
    WhenModalShown<TfrmDeviceParameters>([&](TfrmDeviceParameters& dialog) {
        opened = true;
        dialog.reject();
    });
    QTest::keyClick(w.window.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(opened) << "after Stop Ctrl+D works again";
}

TEST_F(CommandStatesTest, ChoosingASourceSideInTheDialogOffersSendAStringAtOnce)
{
    // Switches the DCE side to pmSource in the form and then saves, as a user would.
    WhenModalShown<TfrmDeviceParameters>([](TfrmDeviceParameters& dialog) {
        dialog.Form().DCEModeChange(pmSource);
        dialog.findChild<QAction*>(QStringLiteral("mniSave"))->trigger();
    });
    w->Actions().btnDeviceParams->trigger();
    EXPECT_EQ(w->Engine().CaptureSettings().DCEMode, pmSource);
    // Send string becomes available as soon as the dialog has saved, without any menu being opened
    // first.
    EXPECT_TRUE(w->Actions().mniSendString->isEnabled());
}

TEST_F(CommandStatesTest, ALostDeviceStopsThePairAndTheCommandsSaySo)
{
    const TMainActions& a = w->Actions();
    a.btnOpenCaptureFile->trigger();
    a.btnStartCapture->trigger();
    // Bytes received before the loss give the capture file something that must survive the stop.
    w.dte->InjectBytes("ATD");
    // The device goes away: the port closes itself, as the real one does.
    w.dte->Close();
    // Polls until monitoring ends instead of checking straight after Close, so the test does not
    // depend on when the stop happens.
    ASSERT_TRUE(WaitFor([&] { return !w->Engine().Monitoring(); }));

    EXPECT_FALSE(w.dce->Active()) << "the other side does not go on alone";
    EXPECT_EQ(OnToolBar(w), (Offered{true, false, true, true, false, false}));
    // The capture status panel reports the capture as closed.
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture off");
    EXPECT_FALSE(w->lbxComms().DisplayOnly()) << "stopped as Stop stops";
    EXPECT_TRUE(test::ReadBytes(capturePath).contains("DTE: Rx -> ATD")) << "what was received is kept";
}

TEST_F(CommandStatesTest, ClosingTheCaptureFileShowsTheCurrentProjectInTheTitle)
{
    const QString project = dir.filePath(QStringLiteral("modem.ccf"));
    w->Engine().State().ProjectName = project;
    w->Actions().btnOpenCaptureFile->trigger();
    // While a capture is open, the title names the capture file.
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + capturePath + "]");
    w->Actions().btnCloseCaptureFile->trigger();
    EXPECT_EQ(w->windowTitle(), "Quorvane [" + project + "]");
}

// The overwrite question guards an existing capture file: No leaves it untouched and capture off,
// Yes empties it and opens it.
TEST_F(CommandStatesTest, AnExistingFileIsEmptiedOnlyAfterYes)
{
    test::WriteBytes(capturePath, "yesterday's session");
    // Registers the answer before triggering Open capture, because the message box is modal.
    // Returns the question shown so each answer's prompt can be checked.
    const auto answer = [&](QMessageBox::StandardButton button) {
        QString asked;
        WhenModalShown<QMessageBox>([&asked, button](QMessageBox& box) {
            asked = box.text();
            box.button(button)->click();
        });
        w->Actions().btnOpenCaptureFile->trigger();
        return asked;
    };

    // After No, the old contents stay, capture stays off, and Open capture is still offered for a
    // second try.
    EXPECT_EQ(answer(QMessageBox::No), "File exists. Overwrite?");
    EXPECT_EQ(test::ReadBytes(capturePath), "yesterday's session");
    EXPECT_FALSE(w->Engine().CaptureOn());
    EXPECT_TRUE(w->Actions().btnOpenCaptureFile->isEnabled());

    // After Yes, the file is truncated to zero bytes and capture is on.
    EXPECT_EQ(answer(QMessageBox::Yes), "File exists. Overwrite?");
    EXPECT_TRUE(w->Engine().CaptureOn());
    EXPECT_EQ(test::ReadBytes(capturePath), "");
}

TEST_F(CommandStatesTest, TheEmptyDisplayNamesTheConfiguredPortsAndFollowsTheirChanges)
{
    EXPECT_TRUE(w->lbxComms().EmptyHint().contains("DTE: COM1 (")) << w->lbxComms().EmptyHint().toStdString();
    const QString device = dir.filePath(QStringLiteral("adapter"));
    // An empty file serves as the device path, so the dialog has an existing path to configure for
    // the DCE side.
    test::WriteBytes(device, "");
    WhenModalShown<TfrmDeviceParameters>([&](TfrmDeviceParameters& dialog) {
        dialog.Form().DCE.PortNum = device;
        dialog.findChild<QAction*>(QStringLiteral("mniSave"))->trigger();
    });
    w->Actions().btnDeviceParams->trigger();
    // Reads the COM number the saved path was given, since the expected hint text is built from
    // it.
    const int dcePort = w.dce->PortNum();
    EXPECT_TRUE(w->lbxComms().EmptyHint().contains(
        QStringLiteral("DCE: COM%1 (%2), Active").arg(dcePort).arg(device)))
        << w->lbxComms().EmptyHint().toStdString();
    // Removes the mapping from the PortMap singleton so later tests start without it.
    PortMap::instance().setConfigured(dcePort, QString());
}

} // namespace
} // namespace qv
