/*
 * Widget tests for the device-parameters dialog. The fixture holds two fake serial ports, with the
 * DTE on port 1 and the DCE on port 2, plus the capture settings that the dialog reads and writes
 * back on Accept. RunDialog starts ShowDeviceParameters and uses a polling timer to find its modal
 * window and run a driver callback once, cancelling if the driver leaves it open. Some tests
 * construct TfrmDeviceParameters directly instead. The search tests drive a pseudo-terminal
 * through PortMap overrides, which they clear at the end because PortMap is a shared singleton.
 */
#include "ui/DeviceParametersDialog.h"

#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "engine/Termios2.h"
#include "engine/DevicePort.h"
#include "files/IniFile.h"
#include "files/ProjectFile.h"
#include "tests/support/PtyCable.h"
#include "tests/support/ScratchSettings.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace qv;

namespace {

class DeviceParametersDialogTest : public ::testing::Test {
protected:
    // The C locale is fixed for the whole suite so that decimal text such as "2.000" and "1.5"
    // does not depend on the machine's locale.
    static void SetUpTestSuite()
    {
        scratchSettings = new test::ScratchSettings;
        QLocale::setDefault(QLocale::c());
    }
    // Restores the system locale before deleting the suite's scratch settings.
    static void TearDownTestSuite()
    {
        QLocale::setDefault(QLocale::system());
        delete scratchSettings;
    }

    // Port numbers 1 and 2 are why the dialog first shows COM1 and COM2.
    DeviceParametersDialogTest()
    {
        dte.SetPortNum(1);
        dce.SetPortNum(2);
    }

    // A missing child is recorded as a non-fatal failure naming it, and nullptr is returned to the
    // caller.
    template <typename T>
    static T* Child(QWidget* dialog, const char* name)
    {
        T* child = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QStringList ItemsOf(QComboBox* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
        return items;
    }
    // Types text into an editable list as the user would, over what it held.
    static void TypePortText(QWidget* dialog, const char* name, const QString& text)
    {
        // Selecting everything first makes the typed keys replace the old text instead of
        // appending to it.
        QLineEdit* edit = Child<QComboBox>(dialog, name)->lineEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Runs ShowDeviceParameters and, once its window is up, drives it.
    void RunDialog(const std::function<void(QWidget*)>& drive)
    {
        // ShowDeviceParameters runs its own modal loop, so the timer fires inside it. The driven
        // flag keeps the driver to a single run, even while later modal prompts are active.
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || driven)
                return;
            driven = true;
            drive(dialog);
            if (dialog->isVisible()) // the driver left it open: give up
                Child<QAction>(dialog, "mniCancel")->trigger();
        });
        poll.start();
        ShowDeviceParameters(nullptr, dte, dce, settings);
        // If driven is still false, no modal window ever appeared.
        EXPECT_TRUE(driven);
    }

    static inline test::ScratchSettings* scratchSettings = nullptr;
    FakeSerialPort dte, dce;
    TCaptureSettings settings;
};


// With the C locale, a timeout of 2 shows as "2.000" and typed "com5" is shown uppercased. The
// list indexes used here mean baud 12 → 115200, parity 3 → Mark, flow 2 → RTS/CTS and terminator 1
// → CR.
TEST_F(DeviceParametersDialogTest, EditAndAcceptReachesThePortsAndSettings)
{
    settings.TimeOut = 2;
    RunDialog([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Device parameters"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEPortNum")->currentText(), QStringLiteral("COM1"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "edtTimeout")->text(), QStringLiteral("2.000"));
        EXPECT_TRUE(Child<QRadioButton>(dialog, "radOverwriteFile")->isChecked());

        TypePortText(dialog, "cbxDTEPortNum", QStringLiteral("com5"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEPortNum")->currentText(), QStringLiteral("COM5"));
        Child<QComboBox>(dialog, "cbxDTEBaudRate")->setCurrentIndex(12);
        Child<QComboBox>(dialog, "cbxDCEParity")->setCurrentIndex(3);
        Child<QComboBox>(dialog, "cbxDCEFlowControl")->setCurrentIndex(2);
        // The user picks Source for the DCE side: the DTE list is forced.
        QTest::keyClick(Child<QComboBox>(dialog, "cbxDCEMode"), Qt::Key_End);
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEMode")->currentIndex(), int(pmDisabled));
        EXPECT_FALSE(Child<QComboBox>(dialog, "cbxDTEMode")->isEnabled());
        Child<QCheckBox>(dialog, "chkDTEAssertDTR")->click();
        Child<QRadioButton>(dialog, "radAppendToFile")->click();
        Child<QComboBox>(dialog, "cbxTerminator")->setCurrentIndex(1);
        QLineEdit* timeout = Child<QLineEdit>(dialog, "edtTimeout");
        timeout->selectAll();
        QTest::keyClicks(timeout, QStringLiteral("1.5"));
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    EXPECT_EQ(dte.PortNum(), 5);
    EXPECT_EQ(dte.Baudrate(), br115200);
    EXPECT_EQ(dce.Parity(), paMark);
    EXPECT_EQ(GetFlowControlKind(dce), fcRtsCts);
    EXPECT_EQ(settings.DCEMode, pmSource);
    EXPECT_EQ(settings.DTEMode, pmDisabled);
    EXPECT_TRUE(settings.DTEAssertDTR);
    EXPECT_TRUE(settings.AppendToFile);
    EXPECT_EQ(settings.Terminator, dtCR);
    EXPECT_EQ(settings.TimeOut, 1.5f);
}

// The dialog is built without being shown, and the list names are assembled as cbx + side + item
// for both sides.
TEST_F(DeviceParametersDialogTest, ListsOfferTheirItemsInOrder)
{
    TfrmDeviceParameters dialog(nullptr, dte, dce, settings);
    const QString nine = QStringLiteral("9600");
    for (const char* side : {"DTE", "DCE"}) {
        SCOPED_TRACE(side);
        const auto list = [&](const char* what) {
            return ItemsOf(Child<QComboBox>(&dialog, QStringLiteral("cbx%1%2").arg(side, what).toLatin1()));
        };
        EXPECT_EQ(list("Mode"), QStringList({"Disabled", "Active", "Passive", "Source"}));
        EXPECT_EQ(list("BaudRate"), QStringList({"110", "300", "600", "1200", "2400", "4800", "9600", "14400",
                                                 "19200", "38400", "56000", "57600", "115200", "128000",
                                                 "256000"}));
        EXPECT_EQ(list("DataBits"), QStringList({"4", "5", "6", "7", "8"}));
        EXPECT_EQ(list("Parity"), QStringList({"None", "Odd", "Even", "Mark", "Space"}));
        EXPECT_EQ(list("StopBits"), QStringList({"1", "1.5", "2"}));
        EXPECT_EQ(list("FlowControl"), QStringList({"None", "XOn/XOff", "RTS/CTS", "DTR/DSR", "User defined"}));
        // The port lists hold exactly the shared PortSuggestions(), in the same order.
        EXPECT_EQ(list("PortNum"), PortSuggestions());
    }
    EXPECT_EQ(ItemsOf(Child<QComboBox>(&dialog, "cbxTerminator")),
              QStringList({"None", "CR", "CR+LF", "LF", "ETX"}));
    EXPECT_EQ(ItemsOf(Child<QComboBox>(&dialog, "cbxCaptureFormat")), QStringList({"ASCII", "Hex", "Decimal"}));

    // The Find button's menu has two entries, the first for the DTE side. Its tooltip limits it to
    // passive mode.
    QToolButton* find = Child<QToolButton>(&dialog, "btnFind");
    ASSERT_NE(find->menu(), nullptr);
    ASSERT_EQ(find->menu()->actions().size(), 2);
    EXPECT_EQ(find->menu()->actions()[0]->text(), QStringLiteral("DTE settings"));
    EXPECT_EQ(find->menu()->actions()[0]->toolTip(), QStringLiteral("DTE settings\n(passive mode only)"));
    EXPECT_EQ(Child<QAction>(&dialog, "btnUseDTE")->toolTip(), QStringLiteral("DCE uses DTE parameters"));
    EXPECT_EQ(Child<QAction>(&dialog, "btnSwap")->toolTip(), QStringLiteral("Swap DTE and DCE parameters"));
}

TEST_F(DeviceParametersDialogTest, PanelsLabelsAndToolBarOrder)
{
    TfrmDeviceParameters dialog(nullptr, dte, dce, settings);
    QStringList titles;
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>())
        titles << box->title();
    EXPECT_EQ(titles, QStringList({"DTE Parameters", "DCE Parameters", "Data terminator", "Data capture settings"}));

    // The label in front of each list and the edit field.
    const auto labelOf = [&](const char* name) {
        QWidget* field = Child<QWidget>(&dialog, name);
        auto* rows = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
        auto* label = rows ? qobject_cast<QLabel*>(rows->labelForField(field)) : nullptr;
        return label ? label->text() : QString();
    };
    const std::pair<const char*, const char*> labelled[] = {
        {"cbxDCEMode", "Monitor mode"},    {"cbxDCEPortNum", "Port"},          {"cbxDTEBaudRate", "Baud rate"},
        {"cbxDTEDataBits", "Data bits"},   {"cbxDTEParity", "Parity"},         {"cbxDTEStopBits", "Stop bits"},
        {"cbxDCEFlowControl", "Flow control"}, {"cbxTerminator", "Terminator"}, {"edtTimeout", "Timeout (sec)"},
        {"cbxCaptureFormat", "Format"},
    };
    for (const auto& [name, label] : labelled)
        EXPECT_EQ(labelOf(name), QLatin1String(label)) << name;
    const std::pair<const char*, const char*> captioned[] = {
        {"chkDCEAssertDTR", "Assert DTR"},  {"chkDTEAssertRTS", "Assert RTS"},
        {"chkDCEStripNulls", "Strip nulls"}, {"chkStripTerminator", "Strip terminator"},
        {"chkUseTimeout", "Use timeout"},   {"chkTimeStamp", "Relative timestamp"},
        {"chkCaptureLineStates", "Capture line states"},
    };
    for (const auto& [name, caption] : captioned)
        EXPECT_EQ(Child<QCheckBox>(&dialog, name)->text(), QLatin1String(caption)) << name;
    EXPECT_EQ(Child<QRadioButton>(&dialog, "radAppendToFile")->text(), QStringLiteral("Append to capture file"));
    EXPECT_EQ(Child<QRadioButton>(&dialog, "radOverwriteFile")->text(), QStringLiteral("Overwrite capture file"));

    QToolBar* bar = Child<QToolBar>(&dialog, "tbDeviceParameters");
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Device Parameters tool bar"));
    QStringList commands;
    // A toolbar entry with empty action text is named by its tool button's text instead.
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        commands << (button && action->text().isEmpty() ? button->text() : action->text());
    }
    EXPECT_EQ(commands, QStringList({"Find", "Normalize", "Swap", "Accept", "Cancel"}));
}

// Each suggestion shows the COM name followed by its device path in parentheses, so picking the
// third one selects port 3. A typed device path keeps its case and is recorded in the PortMap for
// the DCE port. The test clears that entry afterwards so later tests start without it.
TEST_F(DeviceParametersDialogTest, PortFieldsTakeSuggestionsAndDevicePaths)
{
    PortMap& map = PortMap::instance();
    const QString path = QStringLiteral("/dev/quorvane-dialog-test-Path");
    RunDialog([&](QWidget* dialog) {
        QComboBox* dtePort = Child<QComboBox>(dialog, "cbxDTEPortNum");
        EXPECT_EQ(dtePort->itemText(2), QStringLiteral("COM3 (") + map.devicePath(3) + QStringLiteral(")"));
        dtePort->setCurrentIndex(2); // the user picks the third suggestion
        TypePortText(dialog, "cbxDCEPortNum", path);
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDCEPortNum")->currentText(), path)
            << "a device path keeps its letters as typed";
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    EXPECT_EQ(dte.PortNum(), 3);
    EXPECT_EQ(map.devicePath(dce.PortNum()), path) << "the port map records the typed device";
    map.setConfigured(dce.PortNum(), QString());
}

// Accept stops at the first bad text. "comx" is reported as 'X', and neither the port nor the baud
// rate picked at index 0 is written. Once the port text is fixed, both are applied, giving COM9
// and 110 baud.
TEST_F(DeviceParametersDialogTest, AFailingPortTextKeepsTheDialogOpenAndSaysWhy)
{
    RunDialog([this](QWidget* dialog) {
        QLabel* error = Child<QLabel>(dialog, "lblAcceptError");
        TypePortText(dialog, "cbxDCEPortNum", QStringLiteral("comx"));
        Child<QComboBox>(dialog, "cbxDCEBaudRate")->setCurrentIndex(0);
        Child<QAction>(dialog, "mniSave")->trigger();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(error->isVisibleTo(dialog));
        EXPECT_EQ(error->text(), QStringLiteral("'X' is not a valid integer value"));
        EXPECT_EQ(dce.PortNum(), 2);
        EXPECT_EQ(dce.Baudrate(), br9600) << "nothing after the failing text is written";

        TypePortText(dialog, "cbxDCEPortNum", QStringLiteral("COM9"));
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    EXPECT_EQ(dce.PortNum(), 9);
    EXPECT_EQ(dce.Baudrate(), br110);
}

// A rate that is not in the list is kept as brUser with its number. It must survive a project file
// save and load, and open the pseudo-terminal at exactly that speed, which is checked by reading
// termios back.
TEST_F(DeviceParametersDialogTest, TypedRateSurvivesAcceptAndAProjectAndReachesTheDevice)
{
    RunDialog([](QWidget* dialog) {
        TypePortText(dialog, "cbxDTEBaudRate", QStringLiteral("921600"));
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    ASSERT_EQ(dte.Baudrate(), brUser);
    EXPECT_EQ(dte.UserBaudrate(), 921600);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("typed.ccf"));
    {
        IniFile ini(path);
        SaveConfiguration(ini, ConfigurationFile::Project, dte, dce, settings, QString());
    }
    test::PtyCable cable;
    ASSERT_TRUE(cable.ok());
    DevicePort device;
    FakeSerialPort other;
    TCaptureSettings loaded;
    LoadConfiguration(IniFile(path), ConfigurationFile::Project, {device, other, loaded});
    // The override sends the loaded port number to the pseudo-terminal's slave end, and
    // clearOverrides undoes it after the device is closed.
    PortMap::instance().setOverride(device.PortNum(), cable.slavePath);
    device.Open();
    TtyLineConfig config;
    EXPECT_EQ(TtyReadConfig(cable.slave, &config), 0);
    EXPECT_EQ(config.baud, 921600u) << "set exactly and read back";
    device.Close();
    PortMap::instance().clearOverrides();

    // The next dialog shows the rate as it was typed.
    RunDialog([](QWidget* dialog) {
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEBaudRate")->currentText(), QStringLiteral("921600"));
    });
}

// Zero, a non-number and a rate above 4000000 are each rejected inline, and the DTE keeps 9600.
// The valid typed rate 230400 is then accepted and reported as the effective rate.
TEST_F(DeviceParametersDialogTest, ATypedRateThatIsNoRateGetsTheInlineError)
{
    RunDialog([this](QWidget* dialog) {
        QLabel* error = Child<QLabel>(dialog, "lblAcceptError");
        for (const char* typed : {"0", "fast", "5000000"}) {
            SCOPED_TRACE(typed);
            TypePortText(dialog, "cbxDTEBaudRate", QLatin1String(typed));
            Child<QAction>(dialog, "mniSave")->trigger();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(error->isVisibleTo(dialog));
            EXPECT_EQ(error->text(), QStringLiteral("DTE baud rate: '%1' is not a baud rate: choose one from the "
                                                    "list or type a whole number from 50 to 4000000")
                                         .arg(QLatin1String(typed)));
            EXPECT_EQ(dte.Baudrate(), br9600);
        }
        TypePortText(dialog, "cbxDTEBaudRate", QStringLiteral("230400"));
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    EXPECT_EQ(dte.EffectiveBaudrate(), 230400);
}

// Two enabled sides cannot share COM1, so Accept fails and the DCE keeps port 2. Disabling the DCE
// side lifts the check, and the same device is then saved.
TEST_F(DeviceParametersDialogTest, BothSidesOnOneDeviceKeepTheDialogOpenAndSayWhy)
{
    RunDialog([this](QWidget* dialog) {
        TypePortText(dialog, "cbxDCEPortNum", QStringLiteral("com1"));
        Child<QAction>(dialog, "mniSave")->trigger();
        EXPECT_TRUE(dialog->isVisible());
        QLabel* error = Child<QLabel>(dialog, "lblAcceptError");
        EXPECT_TRUE(error->isVisibleTo(dialog));
        EXPECT_TRUE(error->text().startsWith(QStringLiteral("DTE and DCE cannot both use COM1 (")))
            << error->text().toStdString();
        EXPECT_EQ(dce.PortNum(), 2);

        Child<QComboBox>(dialog, "cbxDCEMode")->setCurrentIndex(pmDisabled);
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    EXPECT_EQ(dce.PortNum(), 1) << "a disabled side may name the same device";
    EXPECT_EQ(settings.DCEMode, pmDisabled);
}

// Normalize copies the DTE line parameters, such as 38400, to the DCE side but keeps the DCE port.
// Swap exchanges the ports. Cancel must then leave both ports and the settings exactly as they
// were.
TEST_F(DeviceParametersDialogTest, CancelAfterNormalizeAndSwapChangesNothing)
{
    dte.SetBaudrate(br38400);
    const TCaptureSettings before = settings;
    RunDialog([](QWidget* dialog) {
        Child<QAction>(dialog, "btnUseDTE")->trigger();
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDCEBaudRate")->currentText(), QStringLiteral("38400"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDCEPortNum")->currentText(), QStringLiteral("COM2"));
        Child<QAction>(dialog, "btnSwap")->trigger();
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEPortNum")->currentText(), QStringLiteral("COM2"));
        EXPECT_EQ(Child<QComboBox>(dialog, "cbxDCEPortNum")->currentText(), QStringLiteral("COM1"));
        Child<QAction>(dialog, "mniCancel")->trigger();
    });
    EXPECT_EQ(dte.PortNum(), 1);
    EXPECT_EQ(dce.PortNum(), 2);
    EXPECT_EQ(dce.Baudrate(), br9600);
    EXPECT_EQ(settings, before);
}

// Without a running search, Escape on a list or on the dialog neither closes the dialog nor
// changes the form.
TEST_F(DeviceParametersDialogTest, EscapeWithoutASearchLeavesTheDialogOpen)
{
    TfrmDeviceParameters dialog(nullptr, dte, dce, settings);
    dialog.LoadControls();
    dialog.show();
    const TDeviceParametersForm before = dialog.Form();
    QTest::keyClick(Child<QComboBox>(&dialog, "cbxDTEBaudRate"), Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Form().DTE, before.DTE);
    EXPECT_EQ(dialog.Form().DCE, before.DCE);
    EXPECT_EQ(Child<QComboBox>(&dialog, "cbxDTEBaudRate")->currentText(), QStringLiteral("9600"));
}

// Moving the DTE mode to Passive is enough to enable the DTE entry without an Accept. The DCE
// entry stays disabled while the DCE side is still Active.
TEST_F(DeviceParametersDialogTest, FindOffersOnlyAPassiveSide)
{
    TfrmDeviceParameters dialog(nullptr, dte, dce, settings);
    dialog.LoadControls();
    dialog.show();
    QComboBox* dteMode = Child<QComboBox>(&dialog, "cbxDTEMode");
    dteMode->setFocus();
    QTest::keyClick(dteMode, Qt::Key_Down); // Active -> Passive, before any Accept
    QMenu* menu = Child<QToolButton>(&dialog, "btnFind")->menu();
    menu->popup(QPoint());
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->hide();
}

// The DTE side uses port 7, which is overridden to the pseudo-terminal, and is passive. The fake
// device writes a sentence every 20 ms, records each window title and clicks OK on the settings
// prompt. With "use both" checked, both sides get 256000,8,None,1 and become Passive, and the DCE
// mode is saved as Passive.
TEST_F(DeviceParametersDialogTest, FindWithThePromptAnsweredOkFillsBothSides)
{
    test::PtyCable cable;
    ASSERT_TRUE(cable.ok());
    dte.SetPortNum(7);
    PortMap::instance().setOverride(7, cable.slavePath);
    settings.DTEMode = pmPassive;
    settings.DCEMode = pmActive;
    dce.SetBaudrate(br110);

    RunDialog([&](QWidget* dialog) {
        QStringList captions;
        QStringList promptRows;
        bool promptAnswered = false;
        // The device keeps talking; the prompt is answered when it comes.
        QTimer device;
        QObject::connect(&device, &QTimer::timeout, [&] {
            // The titles are collected so the test can check that the "Testing ..." caption with
            // the trial parameters appeared during the search.
            if (!captions.contains(dialog->windowTitle()))
                captions << dialog->windowTitle();
            QWidget* prompt = QApplication::activeModalWidget();
            if (prompt && prompt->objectName() == QLatin1String("frmUseSettings")) {
                EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Use settings"));
                for (const char* row : {"lblBaudRate", "lblDataBits", "lblStopBits", "lblParity"})
                    promptRows << Child<QLabel>(prompt, row)->text();
                EXPECT_TRUE(Child<QCheckBox>(prompt, "chkUseBoth")->isChecked());
                EXPECT_FALSE(Child<QWidget>(dialog, "cbxDTEBaudRate")->isEnabled())
                    << "the lists cannot change during the search";
                Child<QPushButton>(prompt, "btnOK")->click();
                promptAnswered = true;
                return;
            }
            // A plain write: the helper's event processing would run the
            // prompt inside this timer, which could then never answer it.
            const QByteArray sentence = "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n";
            EXPECT_EQ(::write(cable.master, sentence.constData(), size_t(sentence.size())), sentence.size());
        });
        device.start(20);

        QMenu* menu = Child<QToolButton>(dialog, "btnFind")->menu();
        menu->popup(QPoint());
        ASSERT_TRUE(menu->actions()[0]->isEnabled());
        menu->hide();
        menu->actions()[0]->trigger();

        // The wait ends only when the prompt has been answered and the title is back to normal, or
        // after 20 seconds.
        const QDeadlineTimer deadline(20000);
        while (!(promptAnswered && dialog->windowTitle() == QLatin1String("Device parameters"))
               && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        device.stop();

        EXPECT_TRUE(promptAnswered);
        EXPECT_TRUE(captions.contains(QStringLiteral("Testing ... 256000,8,none,1"))) << captions.join(u'|').toStdString();
        EXPECT_EQ(promptRows, QStringList({"256000", "8", "1", "none"}));
        for (const char* side : {"DTE", "DCE"}) {
            SCOPED_TRACE(side);
            const auto text = [&](const char* what) {
                return Child<QComboBox>(dialog, QStringLiteral("cbx%1%2").arg(side, what).toLatin1())->currentText();
            };
            EXPECT_EQ((QStringList{text("BaudRate"), text("DataBits"), text("Parity"), text("StopBits"), text("Mode")}),
                      (QStringList{"256000", "8", "None", "1", "Passive"}));
        }
        // The lists are enabled again once the search ends, and a successful search leaves no
        // error showing.
        EXPECT_TRUE(Child<QWidget>(dialog, "cbxDTEBaudRate")->isEnabled());
        EXPECT_FALSE(Child<QLabel>(dialog, "lblAcceptError")->isVisibleTo(dialog));
        Child<QAction>(dialog, "mniSave")->trigger();
    });
    PortMap::instance().clearOverrides();
    EXPECT_EQ(dte.Baudrate(), br256000);
    EXPECT_EQ(dce.Baudrate(), br256000);
    EXPECT_EQ(settings.DCEMode, pmPassive);
}

// Two ways a search ends without settings: Escape while the title says "Testing ...", or a device
// that cannot be opened, which adds the open error to the message. In both cases the dialog stays
// open, the lists keep 1200 and Active, and Accept still saves 1200.
TEST_F(DeviceParametersDialogTest, AFindThatEndsWithoutSettingsLeavesTheListsAndSaysSo)
{
    test::PtyCable quiet;
    ASSERT_TRUE(quiet.ok());
    struct Case {
        const char* name;
        QString device;
        bool pressEscape;
        QString message;
    } const cases[] = {
        {"Escape on a quiet line", quiet.slavePath, true, QStringLiteral("No settings detected")},
        {"a port that cannot be opened", QStringLiteral("/nonexistent/ttyQV7"), false,
         QStringLiteral("No settings detected: Can't open specified device COM7 (/nonexistent/ttyQV7) "
                        "(Error 2, No such file or directory)")},
    };
    dte.SetPortNum(7);
    dte.SetBaudrate(br1200);
    settings.DTEMode = pmPassive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case points port 7 at its own device before the dialog runs, and the override is
        // cleared after the loop.
        PortMap::instance().setOverride(7, c.device);
        RunDialog([&](QWidget* dialog) {
            QLabel* message = Child<QLabel>(dialog, "lblAcceptError");
            Child<QToolButton>(dialog, "btnFind")->menu()->actions()[0]->trigger();
            const QDeadlineTimer deadline(20000);
            while (!message->isVisibleTo(dialog) && !deadline.hasExpired()) {
                if (c.pressEscape && dialog->windowTitle().startsWith(QLatin1String("Testing ... ")))
                    QTest::keyClick(Child<QComboBox>(dialog, "cbxDTEBaudRate"), Qt::Key_Escape);
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            EXPECT_EQ(message->text(), c.message);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Device parameters"));
            EXPECT_TRUE(dialog->isVisible()) << "Escape stops the search, not the dialog";
            EXPECT_EQ(Child<QComboBox>(dialog, "cbxDTEBaudRate")->currentText(), QStringLiteral("1200"));
            EXPECT_EQ(Child<QComboBox>(dialog, "cbxDCEMode")->currentText(), QStringLiteral("Active"));
            Child<QAction>(dialog, "mniSave")->trigger();
        });
        EXPECT_EQ(dte.Baudrate(), br1200);
    }
    PortMap::instance().clearOverrides();
}

// Closing with reject still stores the window position in the application's QSettings. A new
// dialog opens at the stored point.
TEST_F(DeviceParametersDialogTest, PositionIsRememberedBetweenRuns)
{
    {
        TfrmDeviceParameters dialog(nullptr, dte, dce, settings);
        dialog.show();
        dialog.move(123, 77);
        dialog.reject();
    }
    EXPECT_EQ(QSettings(QStringLiteral("Zebrik"), QStringLiteral("Quorvane")).value("DeviceParams/Position").toPoint(),
              QPoint(123, 77));
    TfrmDeviceParameters again(nullptr, dte, dce, settings);
    EXPECT_EQ(again.pos(), QPoint(123, 77));
}

} // namespace
