/*
 * Tests drive TDeviceParametersForm, a dialog model, against two FakeSerialPort objects and a
 * TCaptureSettings. LoadControls copies port and settings values into the DTE and DCE panel fields
 * and the other controls. The tests then edit those fields or call the mode-change, Swap,
 * Normalize and detection helpers, and Accept writes everything back or throws. The fixture
 * snapshots ports and settings right after each Load, so ExpectNothingWritten can show that a step
 * changed only the panels. The PortMap singleton is shared across tests, so tests that add
 * mappings remove them again, and TypedPathTest clears it before and after each test.
 */
#include "portconfig/DeviceParameters.h"

#include "engine/FakeSerialPort.h"
#include "engine/PortMap.h"
#include "files/ProgramFolder.h"
#include "portconfig/NumberText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace qv;

namespace {

// The two ports and the settings as the main window lends them, with values
// that differ from every default and between the sides.
class DeviceParametersFormTest : public ::testing::Test {
protected:
    // Port numbers 3 and 12 set here come back as the expected COM3, COM12 and "unchanged" values
    // in later tests.
    DeviceParametersFormTest()
    {
        dte.SetPortNum(3);
        dte.SetBaudrate(br19200);
        dte.SetDatabits(db7);
        dte.SetStopbits(sb2);
        dte.SetParity(paEven);
        SetFlowControlKind(dte, fcRtsCts);
        dce.SetPortNum(12);
        dce.SetBaudrate(br110);
        dce.SetDatabits(db5);
        dce.SetStopbits(sb15);
        dce.SetParity(paSpace);
        SetFlowControlKind(dce, fcXonXoff);

        // TraceActions is set true only so AcceptWritesEveryControl can show that the dialog
        // leaves it as it was.
        settings.DTEMode = pmPassive;
        settings.DCEMode = pmActive;
        settings.DTEAssertDTR = true;
        settings.DCEAssertRTS = true;
        settings.DCEStripNulls = true;
        // Shown as "2.250" after loading, with three decimals in the C locale.
        settings.TimeOut = 2.25f;
        settings.UseTimeOut = true;
        settings.Terminator = dtCRLF;
        settings.StripTerminator = false;
        settings.AppendToFile = true;
        settings.Format = cfHex;
        settings.RelativeTimeStamp = true;
        settings.CaptureLineStates = true;
        settings.TraceActions = true;
    }

    // What a port holds of the values the dialog edits.
    struct PortValues {
        int portNum;
        TVaBaudrate baudrate;
        TVaDatabits databits;
        TVaStopbits stopbits;
        TVaParity parity;
        TVaFlowControl flow;
        // The defaulted comparison is member-wise, so one EXPECT_EQ checks every edited value of a
        // port at once.
        bool operator==(const PortValues&) const = default;
    };
    static PortValues ValuesOf(const SerialPort& port)
    {
        return {port.PortNum(), port.Baudrate(), port.Databits(), port.Stopbits(), port.Parity(),
                port.FlowControl()};
    }

    // The snapshots are taken after LoadControls, so tests that use ExpectNothingWritten must call
    // Load rather than LoadControls alone.
    void Load()
    {
        form.LoadControls();
        dteBefore = ValuesOf(dte);
        dceBefore = ValuesOf(dce);
        settingsBefore = settings;
    }
    // Compares against the last Load; a test that expects a partial write first patches the
    // snapshot, as AcceptStopsAtThePortTextThatFails does.
    void ExpectNothingWritten() const
    {
        EXPECT_EQ(ValuesOf(dte), dteBefore);
        EXPECT_EQ(ValuesOf(dce), dceBefore);
        EXPECT_EQ(settings, settingsBefore);
    }

    FakeSerialPort dte, dce;
    TCaptureSettings settings;
    // Declared after dte, dce and settings, so those members are constructed before the form
    // receives them. QLocale::c() makes the timeout text use '.' as the decimal separator.
    TDeviceParametersForm form{dte, dce, settings, QLocale::c()};
    PortValues dteBefore{}, dceBefore{};
    TCaptureSettings settingsBefore;
};

TEST_F(DeviceParametersFormTest, LoadControlsShowsPortsAndSettings)
{
    Load();
    // The three numbers are list indexes in the order data bits, parity, stop bits, and the
    // trailing bools are assert DTR, assert RTS and strip nulls. For example, DCE with db5,
    // paSpace and sb15 shows 1, 4, 1. AcceptWritesEveryControl confirms this mapping in the other
    // direction.
    const TPortPanel dtePanel{pmPassive, true, "COM3", "19200", 3, 2, 2, fcRtsCts, true, false, false};
    const TPortPanel dcePanel{pmActive, true, "COM12", "110", 1, 4, 1, fcXonXoff, false, true, true};
    EXPECT_EQ(form.DTE, dtePanel);
    EXPECT_EQ(form.DCE, dcePanel);
    // Terminator and CaptureFormat are list indexes too: 2 is dtCRLF and 1 is cfHex here, while 4
    // and 2 write dtETX and cfDecimal below.
    EXPECT_EQ(form.Terminator, 2);
    EXPECT_FALSE(form.StripTerminator);
    EXPECT_EQ(form.Timeout, QStringLiteral("2.250"));
    EXPECT_TRUE(form.UseTimeout);
    EXPECT_TRUE(form.AppendToFile);
    EXPECT_EQ(form.CaptureFormat, 1);
    EXPECT_TRUE(form.TimeStamp);
    EXPECT_TRUE(form.CaptureLineStates);
}

TEST_F(DeviceParametersFormTest, AcceptWithoutEditsKeepsEveryValue)
{
    Load();
    // Loading and then accepting with no edits must round-trip every value exactly.
    form.Accept();
    ExpectNothingWritten();
}

TEST_F(DeviceParametersFormTest, AcceptWritesEveryControl)
{
    Load();
    form.DTE = {pmSource, true, "COM4", "256000", 4, 1, 0, fcDtrDsr, false, true, true};
    // A bare number is accepted as a port text, and a disabled mode comes with an unlocked list
    // here.
    form.DCE = {pmDisabled, false, "5", "115200", 0, 3, 2, fcNone, true, false, false};
    form.Terminator = 4;
    form.StripTerminator = true;
    form.Timeout = "0.5";
    form.UseTimeout = false;
    form.AppendToFile = false;
    form.CaptureFormat = 2;
    form.TimeStamp = false;
    form.CaptureLineStates = false;
    form.Accept();

    // The expected preset flags are built with the same SetFlowControlKind helper. fcNone is
    // expected to give a default-constructed TVaFlowControl, even though the DCE held XonXoff
    // before.
    TVaFlowControl dtrDsr;
    SetFlowControlKind(dtrDsr, fcDtrDsr);
    EXPECT_EQ(ValuesOf(dte), (PortValues{4, br256000, db8, sb1, paOdd, dtrDsr}));
    EXPECT_EQ(ValuesOf(dce), (PortValues{5, br115200, db4, sb2, paMark, TVaFlowControl{}}));
    EXPECT_EQ(settings.DTEMode, pmSource);
    EXPECT_EQ(settings.DCEMode, pmDisabled);
    EXPECT_EQ((std::array{settings.DTEAssertDTR, settings.DTEAssertRTS, settings.DTEStripNulls}),
              (std::array{false, true, true}));
    EXPECT_EQ((std::array{settings.DCEAssertDTR, settings.DCEAssertRTS, settings.DCEStripNulls}),
              (std::array{true, false, false}));
    EXPECT_EQ(settings.Terminator, dtETX);
    EXPECT_TRUE(settings.StripTerminator);
    EXPECT_FLOAT_EQ(settings.TimeOut, 0.5f);
    EXPECT_FALSE(settings.UseTimeOut);
    EXPECT_FALSE(settings.AppendToFile);
    EXPECT_EQ(settings.Format, cfDecimal);
    EXPECT_FALSE(settings.RelativeTimeStamp);
    EXPECT_FALSE(settings.CaptureLineStates);
    EXPECT_TRUE(settings.TraceActions) << "the dialog never touches TraceActions";
}

TEST_F(DeviceParametersFormTest, SourceRuleAtLoad)
{
    struct Case {
        TPortMode dte, dce;
        int shownDte;
        bool dteEnabled;
        int shownDce;
        bool dceEnabled;
    };
    // The rule is that a side in Source shows the other side as Disabled and locked, and DTE wins
    // when both sides are Source. A stored Disabled without Source stays unlocked.
    const Case cases[] = {
        {pmSource, pmActive, pmSource, true, pmDisabled, false},
        {pmActive, pmSource, pmDisabled, false, pmSource, true},
        {pmSource, pmSource, pmSource, true, pmDisabled, false},
        {pmPassive, pmDisabled, pmPassive, true, pmDisabled, true},
    };
    // Only LoadControls is called here, so the snapshots are not used in this test.
    for (const auto& c : cases) {
        settings.DTEMode = c.dte;
        settings.DCEMode = c.dce;
        form.LoadControls();
        SCOPED_TRACE(testing::Message() << "DTE " << c.dte << ", DCE " << c.dce);
        EXPECT_EQ(form.DTE.Mode, c.shownDte);
        EXPECT_EQ(form.DTE.ModeEnabled, c.dteEnabled);
        EXPECT_EQ(form.DCE.Mode, c.shownDce);
        EXPECT_EQ(form.DCE.ModeEnabled, c.dceEnabled);
    }
    // Accepting the DTE-Source case stores the DCE side as shown.
    settings.DTEMode = pmSource;
    settings.DCEMode = pmActive;
    form.LoadControls();
    form.Accept();
    EXPECT_EQ(settings.DCEMode, pmDisabled);
}

TEST_F(DeviceParametersFormTest, SourceRuleWhileEditing)
{
    Load();
    form.DCE.Mode = pmPassive;
    form.DTEModeChange(pmSource);
    EXPECT_EQ(form.DCE.Mode, pmDisabled);
    EXPECT_FALSE(form.DCE.ModeEnabled);
    form.DTEModeChange(pmActive);
    // Leaving Source unlocks the list without restoring the pmPassive it showed before the lock.
    EXPECT_EQ(form.DCE.Mode, pmDisabled) << "the unlocked list keeps its selection";
    EXPECT_TRUE(form.DCE.ModeEnabled);

    form.DCEModeChange(pmSource);
    EXPECT_EQ(form.DTE.Mode, pmDisabled);
    EXPECT_FALSE(form.DTE.ModeEnabled);
    form.DCEModeChange(pmPassive);
    EXPECT_TRUE(form.DTE.ModeEnabled);
    // Mode changes touch only the panels; nothing reaches the ports or settings before Accept.
    ExpectNothingWritten();
}

TEST_F(DeviceParametersFormTest, PortTexts)
{
    struct Case {
        const char* typed;
        const char* shown;
        std::optional<int> portNum;     // nullopt: Accept fails
        const char* error = "";
    };
    // Every case starts from port 3, so "unchanged" means Accept left the number alone.
    const int unchanged = 3;
    // Per these cases, a lower-case name is shown upper-cased, while the parenthesised device part
    // keeps its case. Leading or trailing spaces around a bare number are ignored on Accept. A
    // "COM" prefix followed by anything that is not an integer throws EConvertError, quoting the
    // rest of the text.
    const Case cases[] = {
        {"com5", "COM5", 5},
        {"7", "7", 7},
        {" 7 ", " 7 ", 7},
        {"COM 12 ", "COM 12 ", 12},
        {"COM2 (/dev/ttyS1)", "COM2 (/dev/ttyS1)", 2},
        {"com6 (/dev/ttyUSB0)", "COM6 (/dev/ttyUSB0)", 6},
        {"PORT", "PORT", unchanged},
        {"port", "PORT", unchanged},
        {"", "", unchanged},
        {" COM4", " COM4", unchanged},
        {"COM", "COM", std::nullopt, "'' is not a valid integer value"},
        {"COMX", "COMX", std::nullopt, "'X' is not a valid integer value"},
        {"comx", "COMX", std::nullopt, "'X' is not a valid integer value"},
        {"COM1.5", "COM1.5", std::nullopt, "'1.5' is not a valid integer value"},
    };
    // The DCE side (on 12) is off, so that "COM 12 " is no clash.
    settings.DCEMode = pmDisabled;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // A previous case's Accept may have moved the port, so it is reset before loading.
        dte.SetPortNum(unchanged);
        form.LoadControls();
        TDeviceParametersForm::SetPortText(form.DTE, QString::fromUtf8(c.typed));
        EXPECT_EQ(form.DTE.PortNum, QString::fromUtf8(c.shown));
        if (c.portNum) {
            form.Accept();
            EXPECT_EQ(dte.PortNum(), *c.portNum);
        } else {
            try {
                form.Accept();
                ADD_FAILURE() << "Accept did not fail";
            } catch (const EConvertError& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
            EXPECT_EQ(dte.PortNum(), unchanged);
        }
    }
}

// Port texts are converted before any other value is written. A failure at the DCE text therefore
// leaves the DTE port number written, while the DTE baud rate, DCE mode, timeout and line-state
// edits are not.
TEST_F(DeviceParametersFormTest, AcceptStopsAtThePortTextThatFails)
{
    Load();
    form.DTE.PortNum = "COM6";
    form.DCE.PortNum = "COMX";
    form.DTE.BaudRate = "110";
    form.DCE.Mode = pmPassive;
    form.Timeout = "9";
    form.CaptureLineStates = false;
    EXPECT_THROW(form.Accept(), EConvertError);
    EXPECT_EQ(dte.PortNum(), 6) << "what was written before the failure stays written";
    dteBefore.portNum = 6;
    ExpectNothingWritten();

    // The DTE text is tried first, so its failure stops Accept before the DCE port text is looked
    // at.
    form.DTE.PortNum = "COMX";
    form.DCE.PortNum = "COM7";
    EXPECT_THROW(form.Accept(), EConvertError);
    EXPECT_EQ(dce.PortNum(), 12) << "nothing after the failing DTE text is written";
    ExpectNothingWritten();
}

// An unknown device path gets a port number registered in PortMap. On reload the panel shows that
// number's portName, not the path.
TEST_F(DeviceParametersFormTest, DevicePathIsMappedToAPortNumber)
{
    PortMap& map = PortMap::instance();
    const QString path = QStringLiteral("/dev/quorvane-devparams-test");
    Load();
    TDeviceParametersForm::SetPortText(form.DCE, path);
    EXPECT_EQ(form.DCE.PortNum, path) << "a device path is not turned to upper case";
    form.Accept();
    const int portNum = dce.PortNum();
    EXPECT_EQ(map.devicePath(portNum), path);

    form.LoadControls();
    EXPECT_EQ(form.DCE.PortNum, PortMap::portName(portNum));
    // The surrounding spaces are trimmed before lookup, so the padded path resolves to the
    // existing entry.
    TDeviceParametersForm::SetPortText(form.DTE, QStringLiteral(" ") + path + QStringLiteral(" "));
    form.DCE.Mode = pmDisabled;     // both sides on one device only with one side off
    form.Accept();
    EXPECT_EQ(dte.PortNum(), portNum) << "the same device reaches the same number";
    // Sets the entry back to an empty path so later tests in the same process don't see it.
    map.setConfigured(portNum, QString());
}

// Typed device paths against what the other side uses. The number a new path
// would take first is the one the other side sits on, so a path that took the
// lowest free number would re-point the other side's device.
class TypedPathTest : public DeviceParametersFormTest {
protected:
    // Creates an empty file and a symbolic link to it in the temporary directory. Link texts must
    // then resolve to the same device as the file.
    TypedPathTest()
    {
        PortMap::instance().clearConfigured();
        file = dir.filePath(QStringLiteral("device"));
        link = dir.filePath(QStringLiteral("by-id"));
        QFile(file).open(QIODevice::WriteOnly);
        QFile::link(file, link);
    }
    ~TypedPathTest() override { PortMap::instance().clearConfigured(); }

    QTemporaryDir dir;
    QString file, link;
};

TEST_F(TypedPathTest, ANewPathTakesAFreeNumberThatNeitherSideUses)
{
    PortMap& map = PortMap::instance();
    struct Case {
        const char* name;
        bool typedOnDte;    // the path goes to the DTE panel, else the DCE panel
    };
    for (const Case& c : {Case{"typed on DCE", false}, Case{"typed on DTE", true}}) {
        map.clearConfigured();
        // The other side is placed on the first free number, so a typed path that simply took that
        // number would replace the other side's device.
        const int firstFree = map.freeNumber();
        FakeSerialPort& other = c.typedOnDte ? dce : dte;
        FakeSerialPort& typed = c.typedOnDte ? dte : dce;
        other.SetPortNum(firstFree);
        const QString otherDevice = map.devicePath(firstFree);
        Load();
        TDeviceParametersForm::SetPortText(c.typedOnDte ? form.DTE : form.DCE, file);
        form.Accept();

        EXPECT_EQ(other.PortNum(), firstFree) << c.name;
        EXPECT_EQ(map.devicePath(firstFree), otherDevice) << c.name << ": the other side's device is kept";
        EXPECT_NE(typed.PortNum(), firstFree) << c.name;
        EXPECT_EQ(map.devicePath(typed.PortNum()), file) << c.name;
        // Only the typed path is registered; the other side's number gains no configured entry.
        EXPECT_EQ(map.configured().size(), 1) << c.name;
    }
}

// Names of other kinds of side are device names too, kept as typed.
TEST_F(TypedPathTest, AVirtualOrNetworkNameIsMappedAsTyped)
{
    PortMap& map = PortMap::instance();
    // Pseudo-terminal and TCP names are stored verbatim, not upper-cased or resolved as files.
    for (const char* name : {"pty:/tmp/quorvane/DTE", "tcp://localhost:4001"}) {
        map.clearConfigured();
        Load();
        TDeviceParametersForm::SetPortText(form.DCE, QString::fromLatin1(name));
        form.Accept();
        EXPECT_EQ(map.devicePath(dce.PortNum()), QString::fromLatin1(name)) << name;
        EXPECT_EQ(map.configured().size(), 1) << name;
    }
}

TEST_F(TypedPathTest, BothEnabledSidesOnOneDeviceAreRefusedAndNothingIsWritten)
{
    PortMap& map = PortMap::instance();
    map.setConfigured(20, file);
    struct Case {
        const char* name;
        const char* dteText;
        QString dcePath;        // the DCE text when dceText is null
        const char* dceText;
    };
    // Each case names one device twice: one number as "COM7" and " 7 ", the number 20 and the path
    // configured for it, 20 and a link to that path, or one unregistered path. Every case must
    // throw EPortConflict, write nothing and register no new path.
    const Case cases[] = {
        {"one number twice", "COM7", {}, " 7 "},
        {"a known path and its number", "COM20", file, nullptr},
        {"a link to a known device", "COM20", link, nullptr},
        {"one new path twice", nullptr, dir.filePath("new"), nullptr},
    };
    for (const Case& c : cases) {
        Load();
        form.DTE.PortNum = c.dteText ? QString::fromLatin1(c.dteText) : c.dcePath;
        form.DCE.PortNum = c.dceText ? QString::fromLatin1(c.dceText) : c.dcePath;
        form.DCE.BaudRate = BaudRateItems().first();
        EXPECT_THROW(form.Accept(), EPortConflict) << c.name;
        ExpectNothingWritten();
        EXPECT_EQ(map.configured(), (QMap<int, QString>{{20, file}})) << c.name;
    }
}

TEST_F(TypedPathTest, ADisabledSideMayShareTheDevice)
{
    PortMap& map = PortMap::instance();
    const QString path = dir.filePath("shared");
    Load();
    form.DCE.Mode = pmDisabled;
    form.DTE.PortNum = path;
    form.DCE.PortNum = path;
    form.Accept();
    // With DCE disabled, both texts resolve to one number and PortMap gains a single entry.
    EXPECT_EQ(dte.PortNum(), dce.PortNum()) << "one device, one number";
    EXPECT_EQ(map.configured().keys(), QList<int>({dte.PortNum()}));
    EXPECT_EQ(settings.DCEMode, pmDisabled);
}

TEST_F(DeviceParametersFormTest, PortSuggestionsShowTheDeviceOfEachPortAndWhatTheFoundOnesAre)
{
    QTemporaryDir dir;
    // Points the program folder at a temporary directory for the duration of this test and clears
    // it at the end.
    ProgramFolder::SetPath(dir.path());
    PortMap& map = PortMap::instance();
    map.setConfigured(2, QStringLiteral("/dev/ttyUSB7"));
    // Each entry is a device, a by-id link, an empty field and a description. ttyS0 and ttyS11
    // land on ports 1 and 12, and port 2 is already configured.
    const FakePortDiscovery found({{"/dev/ttyUSB0", "/dev/serial/by-id/usb-A", "", "USB-Serial (D), serial 9"},
                                   {"/dev/ttyS0", "", "", ""}, {"/dev/ttyS11", "", "", ""}});
    const QStringList items = PortSuggestions(found);
    // Nine items: ports 1 to 8, then 12 for ttyS11.
    ASSERT_EQ(items.size(), 9);
    // ttyS0 and ttyS11 are ports 1 and 12; the new adapter takes the lowest free number.
    EXPECT_EQ(items[0], QStringLiteral("COM1 (/dev/ttyS0)"));
    EXPECT_EQ(items[1], QStringLiteral("COM2 (/dev/ttyUSB7)"));
    EXPECT_EQ(items[2], QStringLiteral("COM3 (/dev/ttyUSB0: USB-Serial (D), serial 9)"));
    EXPECT_TRUE(items[7].startsWith(QStringLiteral("COM8 (")));
    EXPECT_EQ(items[8], QStringLiteral("COM12 (/dev/ttyS11)"));

    // The suggestion picked names its port.
    Load();
    // Choosing a suggestion stores its by-id link, not the ttyUSB0 node, as the device for port 3.
    TDeviceParametersForm::SetPortText(form.DTE, items[2]);
    form.Accept();
    EXPECT_EQ(dte.PortNum(), 3);
    EXPECT_EQ(map.devicePath(3), QStringLiteral("/dev/serial/by-id/usb-A"));
    map.clearConfigured();
    ProgramFolder::SetPath(QString());
}

TEST_F(DeviceParametersFormTest, TimeoutTexts)
{
    struct Case {
        const char* text;
        float stored;
    };
    const float previous = 4.5f;
    // Negative values are stored as 0, and text that is not a number keeps the previous value.
    // Surrounding spaces are ignored, a comma is rejected in the C locale, and 1e39 is clamped to
    // the largest float.
    const Case cases[] = {
        {"-2", 0.0f},      {"abc", previous}, {"", previous},  {"   ", previous},
        {"1.5", 1.5f},     {" 3 ", 3.0f},     {"1,5", previous}, {"-0", 0.0f},
        {"1e39", std::numeric_limits<float>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings.TimeOut = previous;
        form.LoadControls();
        form.Timeout = QString::fromUtf8(c.text);
        form.Accept();
        EXPECT_EQ(settings.TimeOut, c.stored);
    }
    settings.TimeOut = previous;
    form.LoadControls();
    form.Timeout = "1.5";
    form.Accept();
    form.LoadControls();
    // A stored 1.5 comes back as "1.500", with three decimals.
    EXPECT_EQ(form.Timeout, QStringLiteral("1.500"));
}

TEST_F(DeviceParametersFormTest, TimeoutUsesTheLocaleDecimalSeparator)
{
    // With the German locale the separator is a comma, so "1.5" is rejected and 4.5 is kept, while
    // "1,5" is accepted.
    TDeviceParametersForm german(dte, dce, settings, QLocale(QLocale::German, QLocale::Germany));
    settings.TimeOut = 4.5f;
    german.LoadControls();
    EXPECT_EQ(german.Timeout, QStringLiteral("4,500"));
    german.Timeout = "1.5";
    german.Accept();
    EXPECT_EQ(settings.TimeOut, 4.5f);
    german.Timeout = "1,5";
    german.Accept();
    EXPECT_EQ(settings.TimeOut, 1.5f);
}

TEST_F(DeviceParametersFormTest, UserDefinedFlowControlLeavesTheFlagsAlone)
{
    TVaFlowControl mixed;
    mixed.OutCtsFlow = true;
    mixed.XonXoffIn = true;
    mixed.ControlDtr = dtrEnabled;
    TVaFlowControl rtsCtsWithExtras;
    SetFlowControlKind(rtsCtsWithExtras, fcRtsCts);
    rtsCtsWithExtras.DsrSensitivity = true;
    rtsCtsWithExtras.TxContinueOnXoff = true;

    // Choosing fcUserDefined must write back exactly the flags the port held, including mixtures
    // that match no preset.
    for (const TVaFlowControl& flags : {mixed, rtsCtsWithExtras}) {
        dte.SetFlowControl(flags);
        form.LoadControls();
        form.DTE.FlowControl = fcUserDefined;
        form.Accept();
        EXPECT_EQ(dte.FlowControl(), flags);
    }
    // A preset sets its six flags and nothing else.
    form.DTE.FlowControl = fcXonXoff;
    form.Accept();
    EXPECT_EQ(GetFlowControlKind(dte), fcXonXoff);
    EXPECT_TRUE(dte.FlowControl().DsrSensitivity);
    EXPECT_TRUE(dte.FlowControl().TxContinueOnXoff);
}

TEST_F(DeviceParametersFormTest, NormalizeCopiesTheDTEPanelButThePort)
{
    Load();
    const TPortPanel dtePanel = form.DTE;
    // Normalize copies the DTE panel into the DCE panel but keeps the DCE port text. The ports
    // stay untouched until Accept, which then writes the copied mode and flow control to the DCE
    // side.
    form.Normalize();
    EXPECT_EQ(form.DTE, dtePanel);
    TPortPanel expected = dtePanel;
    expected.PortNum = "COM12";
    EXPECT_EQ(form.DCE, expected);
    ExpectNothingWritten(); // Cancel afterwards: the ports and settings are as they were

    form.Accept();
    EXPECT_EQ(dce.PortNum(), 12);
    EXPECT_EQ(ValuesOf(dce).flow, dte.FlowControl());
    EXPECT_EQ(settings.DCEMode, pmPassive);
}

TEST_F(DeviceParametersFormTest, SwapExchangesThePanels)
{
    Load();
    const TPortPanel dtePanel = form.DTE;
    const TPortPanel dcePanel = form.DCE;
    // Swap exchanges the whole panels, port texts included, so Accept moves ports, rates and modes
    // to the opposite sides.
    form.Swap();
    EXPECT_EQ(form.DTE, dcePanel);
    EXPECT_EQ(form.DCE, dtePanel);
    ExpectNothingWritten();

    form.Accept();
    EXPECT_EQ(dte.PortNum(), 12);
    EXPECT_EQ(dce.PortNum(), 3);
    EXPECT_EQ(dte.Baudrate(), br110);
    EXPECT_EQ(dce.Baudrate(), br19200);
    EXPECT_EQ(settings.DTEMode, pmActive);
    EXPECT_EQ(settings.DCEMode, pmPassive);
}

TEST_F(DeviceParametersFormTest, NormalizeAndSwapKeepTheSourceRule)
{
    settings.DTEMode = pmSource;
    Load();
    // After the swap the Source mode sits on the DCE side, and the DTE side is locked at Disabled.
    form.Swap();
    EXPECT_EQ((std::pair{form.DTE.Mode, form.DTE.ModeEnabled}), (std::pair{int(pmDisabled), false}));
    EXPECT_EQ((std::pair{form.DCE.Mode, form.DCE.ModeEnabled}), (std::pair{int(pmSource), true}));
    form.Swap();
    // Normalize would copy Source to DCE; the rule instead leaves DCE at Disabled and locked.
    form.Normalize();
    EXPECT_EQ((std::pair{form.DTE.Mode, form.DTE.ModeEnabled}), (std::pair{int(pmSource), true}));
    EXPECT_EQ((std::pair{form.DCE.Mode, form.DCE.ModeEnabled}), (std::pair{int(pmDisabled), false}))
        << "a side in Source leaves the other side Disabled";
    ExpectNothingWritten();
}

TEST_F(DeviceParametersFormTest, DetectedSettingsGoToTheFoundSideAndWithUseBothToTheOther)
{
    const TLineCandidate found{br9600, db7, sb15, paMark};
    for (const bool useBoth : {false, true}) {
        SCOPED_TRACE(useBoth);
        Load();
        // Makes DCE the passive side before detected settings are applied to it.
        form.DCEModeChange(pmPassive);
        const TPortPanel dtePanel = form.DTE;
        const TPortPanel dcePanel = form.DCE;
        form.UseBoth = useBoth;
        // Applies the detected rate text, data bits, stop bits and parity to the given panel. With
        // UseBoth set, the other panel gets the same line values; only the panels change.
        form.UseDetectedSettings(form.DCE, found);

        TPortPanel expected = dcePanel;
        expected.BaudRate = QStringLiteral("9600");
        expected.DataBits = db7;
        expected.StopBits = sb15;
        expected.Parity = paMark;
        EXPECT_EQ(form.DCE, expected);
        if (useBoth) {
            expected = dtePanel;
            expected.Mode = pmPassive;
            expected.BaudRate = QStringLiteral("9600");
            expected.DataBits = db7;
            expected.StopBits = sb15;
            expected.Parity = paMark;
        } else {
            expected = dtePanel;
        }
        EXPECT_EQ(form.DTE, expected);
        ExpectNothingWritten();
    }
}

TEST_F(DeviceParametersFormTest, FindIsOfferedForAPassiveSide)
{
    Load();
    EXPECT_TRUE(form.FindDTEAvailable());
    EXPECT_FALSE(form.FindDCEAvailable());
    form.DTEModeChange(pmActive);
    form.DCEModeChange(pmPassive);
    EXPECT_FALSE(form.FindDTEAvailable());
    // Availability follows the mode each list shows, even before Accept stores it.
    EXPECT_TRUE(form.FindDCEAvailable()) << "the lists count, not the stored modes";
}

TEST_F(DeviceParametersFormTest, ValuesNoListOffersAreKept)
{
    // An unknown mode or format (as a damaged settings file may give) shows
    // no selection and survives Accept; a user-defined rate shows its digits.
    dte.SetUserBaudrate(31250);
    // A user-defined rate is stored as brUser plus a separate number, and the panel shows that
    // number.
    dte.SetBaudrate(brUser);
    settings.DCEMode = TPortMode(7);
    settings.Format = TCaptureFormat(9);
    Load();
    EXPECT_EQ(form.DTE.BaudRate, QStringLiteral("31250"));
    // -1 means no list selection; Accept then keeps the unknown stored value instead of writing
    // one.
    EXPECT_EQ(form.DCE.Mode, -1);
    EXPECT_EQ(form.CaptureFormat, -1);
    form.Accept();
    ExpectNothingWritten();
    EXPECT_EQ(dte.UserBaudrate(), 31250);
}

TEST_F(DeviceParametersFormTest, TypedBaudRates)
{
    struct Case {
        const char* typed;
        TVaBaudrate baudrate;
        int userBaudrate;
    } const accepted[] = {
        {"921600", brUser, 921600},
        {" 3000000 ", brUser, 3000000},
        {"50", brUser, 50},
        {"4000000", brUser, 4000000},
        {"9600", br9600, 0},        // a list item typed in is that item
        {"0256000", br256000, 0},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.typed);
        Load();
        form.DCE.BaudRate = QString::fromLatin1(c.typed);
        form.Accept();
        EXPECT_EQ(dce.Baudrate(), c.baudrate);
        if (c.baudrate == brUser) {
            EXPECT_EQ(dce.UserBaudrate(), c.userBaudrate);
            form.LoadControls();
            EXPECT_EQ(form.DCE.BaudRate, QString::number(c.userBaudrate)) << "shown again as digits";
        }
    }

    // Rejected texts include values out of range, signs, hex, exponents, inner spaces, empty text
    // and numbers too large for an int. The error text starts with the side and field.
    for (const char* typed : {"0", "fast", "5000000", "49", "", "-9600", "+9600", "0x1000", "9 600", "1e6",
                              "96000000000"}) {
        SCOPED_TRACE(typed);
        Load();
        // A changed DTE port is set so that ExpectNothingWritten shows that baud rates are checked
        // before any port number is written.
        form.DTE.PortNum = "COM9";
        form.DCE.BaudRate = QString::fromLatin1(typed);
        try {
            form.Accept();
            ADD_FAILURE() << "Accept did not fail";
        } catch (const EConvertError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("DCE baud rate: '")))
                << error.what();
        }
        ExpectNothingWritten();     // not even the port number before it
    }
}

} // namespace
