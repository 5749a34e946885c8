/*
 * Drives the Quick Start wizard page by page, either through the main window's menu action or as a
 * bare TfrmQuickStart, and checks what it leaves in the engine. Port discovery is replaced with
 * FakePortDiscovery lists, which are installed for the window through a ScopedPortDiscovery. The
 * first test uses two pseudo-terminal pairs and real DevicePorts, so it can show that a started
 * monitor passes bytes through. Callbacks given to WhenModalShown fill in the pages and press
 * Finish or Cancel while the wizard runs modally.
 */
#include "ui/QuickStartDialog.h"

#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "portconfig/BaudRateText.h"
#include "files/ProgramFolder.h"
#include "tests/support/PtyCable.h"
#include "tests/support/QuickStartFolder.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DockPanels.h"
#include "ui/MainWindow.h"
#include "ui/ProjectAndSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::PtyCable;
using test::WaitFor;
using test::WhenModalShown;

class QuickStartWizardTest : public ::testing::Test {
protected:
    test::QuickStartFolder m_folder;
};

// setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The signal
// is emitted by hand so the same handlers run as they would for a click.
void Pick(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

TEST_F(QuickStartWizardTest, FromTheCommandToAStartedMonitorOnTwoPortPairs)
{
    // Each cable's slave path is listed as a port, one described as the DTE cable and one as the
    // DCE cable. The DCE list is expected to start on the port described as the DCE cable.
    PtyCable dteCable, dceCable;
    ASSERT_TRUE(dteCable.ok() && dceCable.ok());
    const FakePortDiscovery devices(
        {{dteCable.slavePath, "", "", "DTE cable"}, {dceCable.slavePath, "", "", "DCE cable"}});
    const ScopedPortDiscovery discovery(devices);
    const QString capture = m_folder.dir.filePath("link.cap");
    {
        // Real device ports are used, so starting the monitor opens the pseudo-terminals.
        TfrmMain w(std::make_unique<DevicePort>(), std::make_unique<DevicePort>());
        InstallProjectAndSettings(w);
        w.show();

        bool finished = false;
        WhenModalShown<TfrmQuickStart>([&](TfrmQuickStart& wizard) {
            auto* grid = wizard.findChild<QTableWidget*>("grdAchievements");
            // With two ports, three connection types are offered and the first is selected.
            EXPECT_EQ(grid->rowCount(), 3);
            EXPECT_EQ(grid->currentRow(), 0) << "type 1 selected";
            wizard.next();
            auto* dce = wizard.findChild<QComboBox*>("cbxDCEPort");
            EXPECT_TRUE(dce->currentText().endsWith("DCE cable)")) << dce->currentText().toStdString();
            wizard.next();
            wizard.findChild<QLineEdit*>("edtFileName")->setText(capture);
            wizard.next();
            EXPECT_EQ(wizard.currentId(), TQuickStartForm::pgInteraction);
            wizard.next();
            // The configuration name test.txt is saved as test.ccf in the program folder, as
            // checked below.
            wizard.findChild<QLineEdit*>("edtConfigurationName")->setText("test.txt");
            wizard.button(QWizard::FinishButton)->click();
            finished = true;
        });
        w.Actions().mniQuickStart->trigger();
        ASSERT_TRUE(finished);

        MonitorEngine& engine = w.Engine();
        EXPECT_TRUE(engine.Monitoring());
        EXPECT_EQ(PortMap::instance().devicePath(engine.DTEComms().PortNum()), dteCable.slavePath);
        EXPECT_EQ(PortMap::instance().devicePath(engine.DCEComms().PortNum()), dceCable.slavePath);
        // 2400 is the rate the baud test below also finds preselected in the list.
        EXPECT_EQ(engine.DTEComms().Baudrate(), br2400);
        EXPECT_EQ(engine.CaptureSettings().DTEMode, pmActive);
        EXPECT_EQ(engine.CaptureSettings().DCEMode, pmActive);
        const QString project = ProgramFolder::Path() + "test.ccf";
        EXPECT_TRUE(QFile::exists(project));
        EXPECT_EQ(engine.State().ProjectName, project);
        EXPECT_TRUE(engine.CaptureOn());
        EXPECT_TRUE(w.dpSendString()->isVisible());

        // The link works: the DTE's bytes reach the DCE.
        ASSERT_TRUE(dteCable.Write("AT\r"));
        EXPECT_EQ(dceCable.Read(3, 10000), QByteArray("AT\r"));
        // Monitoring is stopped, and the window is then destroyed at the end of the block before
        // the capture file's size is read.
        w.Actions().btnStop->trigger();
    }
    EXPECT_TRUE(QFile(capture).size() > 0);
}

TEST_F(QuickStartWizardTest, TheSamePortOnBothSidesLocksTheCommsPage)
{
    const FakePortDiscovery devices({{"/dev/ttyUSB0", "", "", "A"}, {"/dev/ttyUSB1", "", "", "B"}});
    TCaptureSettings settings;
    // The wizard is built directly instead of through the menu, so the device list goes straight
    // to LoadControls without a ScopedPortDiscovery.
    TfrmQuickStart wizard(nullptr, settings);
    wizard.LoadControls(ConnectionsFileName(), devices);
    wizard.show();
    wizard.next();
    auto* dce = wizard.findChild<QComboBox*>("cbxDCEPort");
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    QAbstractButton* back = wizard.button(QWizard::BackButton);
    EXPECT_TRUE(next->isEnabled() && back->isEnabled());

    // Picking index 0 for the DCE side gives both sides the same port. Next and Back both turn
    // off, and the first route map item stays hidden until the pick changes.
    Pick(dce, 0);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(back->isEnabled());
    EXPECT_TRUE(wizard.RouteMap()->item(0)->isHidden());

    Pick(dce, 1);
    EXPECT_TRUE(next->isEnabled() && back->isEnabled());
    EXPECT_FALSE(wizard.RouteMap()->item(0)->isHidden());
}

TEST_F(QuickStartWizardTest, ATimeOutThatIsNoNumberIsNamedUnderTheFieldAndKeepsThePage)
{
    TCaptureSettings settings;
    TfrmQuickStart wizard(nullptr, settings);
    wizard.LoadControls(ConnectionsFileName(), FakePortDiscovery());
    wizard.show();
    wizard.next();  // with no port, only type 3 is offered: no "Comms" lock
    wizard.next();
    ASSERT_EQ(wizard.currentId(), TQuickStartForm::pgCaptureSettings);
    // Setting the text runs validation at once. The error label appears and names the value, and
    // Next stays on this page.
    wizard.findChild<QLineEdit*>("edtTimeout")->setText("soon");
    auto* error = wizard.findChild<QLabel*>("lblTimeoutError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "'soon' is not a valid floating point value");
    wizard.next();
    EXPECT_EQ(wizard.currentId(), TQuickStartForm::pgCaptureSettings);

    // A negative number is still a valid floating point value, so the error disappears and Next
    // moves on.
    wizard.findChild<QLineEdit*>("edtTimeout")->setText("-1");
    EXPECT_FALSE(error->isVisible());
    wizard.next();
    EXPECT_EQ(wizard.currentId(), TQuickStartForm::pgInteraction);
}

// The "Baud rate" list offers its 15 rates in order and takes a typed one,
// as the device parameters dialog does; anything else is named under it in
// red and keeps the page.
TEST_F(QuickStartWizardTest, TheBaudRateListTakesATypedRateAndNamesAnythingElse)
{
    test::FakeWindow w;
    InstallProjectAndSettings(*w);
    w->show();
    const FakePortDiscovery one({{"/dev/ttyUSB0", "", "", "adapter"}});
    const ScopedPortDiscovery discovery(one);
    WhenModalShown<TfrmQuickStart>([&](TfrmQuickStart& wizard) {
        wizard.next();
        ASSERT_EQ(wizard.currentId(), TQuickStartForm::pgCommsSettings);
        auto* list = wizard.findChild<QComboBox*>("cbxBaudRate");
        auto* error = wizard.findChild<QLabel*>("lblBaudRateError");
        EXPECT_TRUE(list->isEditable());
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        // The items must match BaudRateItems exactly and in the same order.
        EXPECT_EQ(items, BaudRateItems());
        EXPECT_EQ(items.size(), 15);
        EXPECT_EQ(list->currentText(), "2400");
        EXPECT_FALSE(error->isVisible());

        // A word is refused with the same text that BaudRateTextError gives, shown in red.
        list->setEditText("fast");
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), BaudRateTextError("fast"));
        EXPECT_TRUE(error->styleSheet().contains("red"));
        wizard.next();
        EXPECT_EQ(wizard.currentId(), TQuickStartForm::pgCommsSettings) << "the page is kept";

        // 31250 is accepted as typed and stored as a user rate, as the checks after Finish show.
        list->setEditText("31250");
        EXPECT_FALSE(error->isVisible());
        // Three more pages lead to the last one, where Finish can be clicked.
        wizard.next();
        wizard.next();
        wizard.next();
        wizard.button(QWizard::FinishButton)->click();
    });
    w->Actions().mniQuickStart->trigger();
    EXPECT_EQ(w->Engine().DTEComms().Baudrate(), brUser);
    EXPECT_EQ(w->Engine().DTEComms().UserBaudrate(), 31250);
    w->Actions().btnStop->trigger();
}

TEST_F(QuickStartWizardTest, TheStartBoxDecidesTheStartAndInteractionTheSendPanel)
{
    struct Case { bool start, interact; };
    // The two cases are no start with the send panel shown, and a start with the panel hidden, so
    // the two boxes are shown to act independently.
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        test::FakeWindow w;
        InstallProjectAndSettings(*w);
        w->show();
        const FakePortDiscovery one({{"/dev/ttyUSB0", "", "", "adapter"}});
        const ScopedPortDiscovery discovery(one);
        WhenModalShown<TfrmQuickStart>([&](TfrmQuickStart& wizard) {
            EXPECT_EQ(wizard.Form().ItemNo(), 3) << "one port: only the one-sided type";
            wizard.next();
            wizard.next();
            // A capture name made only of blanks counts as no name.
            wizard.findChild<QLineEdit*>("edtFileName")->setText("   ");
            wizard.next();
            wizard.findChild<QCheckBox*>("chkInteract")->setChecked(c.interact);
            wizard.next();
            wizard.findChild<QCheckBox*>("chkStartImmediately")->setChecked(c.start);
            wizard.button(QWizard::FinishButton)->click();
        });
        w->Actions().mniQuickStart->trigger();
        EXPECT_EQ(w->Engine().Monitoring(), c.start);
        EXPECT_EQ(w->dpSendString()->isVisible(), c.interact);
        EXPECT_FALSE(w->Engine().CaptureOn()) << "a name of blanks opens no capture file";
        EXPECT_TRUE(w->Engine().State().ProjectName.isEmpty()) << "no configuration name, no project file";
        // The one-sided type leaves the DTE side in source mode on port number 1.
        EXPECT_EQ(w->Engine().CaptureSettings().DTEMode, pmSource);
        EXPECT_EQ(w->Engine().DTEComms().PortNum(), 1);
        w->Actions().btnStop->trigger();
    }
}

TEST_F(QuickStartWizardTest, CancelAppliesNothing)
{
    test::FakeWindow w;
    InstallProjectAndSettings(*w);
    w->show();
    // Copied before the wizard runs, so any change made before Cancel would show up in the
    // comparison.
    const TCaptureSettings before = w->Engine().CaptureSettings();
    const FakePortDiscovery none;
    const ScopedPortDiscovery discovery(none);
    WhenModalShown<TfrmQuickStart>([](TfrmQuickStart& wizard) {
        wizard.next();
        wizard.reject();
    });
    w->Actions().mniQuickStart->trigger();
    EXPECT_TRUE(w->Engine().CaptureSettings() == before);
    EXPECT_FALSE(w->Engine().Monitoring());
}

} // namespace
} // namespace qv
