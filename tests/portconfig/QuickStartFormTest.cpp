/*
 * Exercises the quick-start wizard form without a window: FormShow loads the connection types from
 * a file in a temporary program folder and lists ports from a fake discovery, the tests set the
 * form's public control fields, and Finish writes them into a TCaptureSettings and a result. The
 * connection type picked with ConnectionChange decides which groups and pages are shown, which
 * modes Finish sets, and whether the same port on both sides locks the comms page. The form uses
 * the C locale, so decimal texts take a point.
 */
#include "portconfig/QuickStart.h"

#include "engine/PortMap.h"
#include "portconfig/NumberText.h"
#include "tests/support/QuickStartFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

const TSerialDevice UsbA{"/dev/ttyUSB0", "/dev/serial/by-id/usb-A", "", "Maker A, serial 1"};
const TSerialDevice UsbB{"/dev/ttyUSB1", "/dev/serial/by-id/usb-B", "", "Maker B, serial 2"};

// The wizard as it shows, in a program folder of its own holding the shipped
// list of connection types.
class QuickStartFormTest : public ::testing::Test {
protected:

    // Shown with the devices, on the type with itemNo.
    void Show(const QList<TSerialDevice>& devices, int itemNo)
    {
        // An empty return means the list and ports loaded; the row whose ItemNo matches is then
        // selected, and when none matches, as for 0 or 4, nothing is selected here.
        EXPECT_EQ(form.FormShow(ConnectionsFileName(), FakePortDiscovery(devices)), QString());
        for (int row = 0; row < form.Connections.size(); ++row)
            if (form.Connections[row].ItemNo == itemNo)
                form.ConnectionChange(row);
    }

    test::QuickStartFolder m_folder;
    TCaptureSettings settings;
    // Finish writes into the fixture's settings object passed here.
    TQuickStartForm form{settings, QLocale::c()};
};

TEST_F(QuickStartFormTest, TheShippedListHoldsTheThreeTypesInClearWords)
{
    const QList<TConnectionType> types = LoadConnectionTypes(ConnectionsFileName());
    // Each of the three types needs a short name of at most 15 characters and a long description
    // over 40.
    ASSERT_EQ(types.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(types[i].ItemNo, i + 1);
        EXPECT_FALSE(types[i].ItemDesc.isEmpty());
        EXPECT_LE(types[i].ItemDesc.size(), 15);
        EXPECT_GT(types[i].ItemLongDesc.size(), 40) << types[i].ItemLongDesc.toStdString();
    }
}

TEST_F(QuickStartFormTest, TwoPortsStartOnTheFirstAndSecondAndOfferEveryType)
{
    // Devices are given out of order; once sorted, ttyUSB0 becomes COM1 on the DTE side and
    // ttyUSB1 COM2 on the DCE side.
    Show({UsbB, UsbA}, 1);
    EXPECT_TRUE(form.RouteMapAllowed);
    ASSERT_EQ(form.Ports.size(), 2);
    EXPECT_EQ(form.Ports[form.DTEPort].Text(), "COM1 (/dev/ttyUSB0: Maker A, serial 1)");
    EXPECT_EQ(form.Ports[form.DCEPort].Text(), "COM2 (/dev/ttyUSB1: Maker B, serial 2)");
    EXPECT_EQ(form.Connections.size(), 3);
    // Showing the form runs discovery, so UsbB's new number lands in the shared map under its
    // by-id link.
    EXPECT_EQ(PortMap::instance().devicePath(2), UsbB.ById) << "new devices are recorded";
}

TEST_F(QuickStartFormTest, OnePortOffersOnlyTheOneSidedTypeAndSelectsNoDCEPort)
{
    // With one port only type 3 is listed.
    Show({UsbA}, 3);
    ASSERT_EQ(form.Connections.size(), 1);
    EXPECT_EQ(form.ItemNo(), 3);
    EXPECT_EQ(form.DTEPort, 0);
    EXPECT_EQ(form.DCEPort, -1);
    form.DCEAssertDTR = true;  // hidden group: ignored
    form.Finish();
    EXPECT_EQ(settings.DTEMode, pmSource);
    EXPECT_EQ(settings.DCEMode, pmDisabled);
    EXPECT_FALSE(settings.DCEAssertDTR);
    // Result ports are COM numbers, so list index 0 gives 1; the unselected DCE side also gives 1.
    EXPECT_EQ(form.Result().DTEPort, 1);
    EXPECT_EQ(form.Result().DCEPort, 1);
}

TEST_F(QuickStartFormTest, NoPortsLeaveBothListsEmptyAndFinishGivesPortOne)
{
    Show({}, 3);
    EXPECT_TRUE(form.Ports.isEmpty());
    // -1 marks no selection; Finish still hands back port 1 for both sides.
    EXPECT_EQ(form.DTEPort, -1);
    form.Finish();
    EXPECT_EQ(form.Result().DTEPort, 1);
    EXPECT_EQ(form.Result().DCEPort, 1);
}

TEST_F(QuickStartFormTest, AMissingListOpensWithNoTypesAndTheBuiltInPortSuggestions)
{
    // Without the shipped list FormShow returns an error text but still fills the form: eight
    // built-in names, COM1 and COM2 preselected, and no discovery run.
    QFile::remove(ConnectionsFileName());
    EXPECT_FALSE(form.FormShow(ConnectionsFileName(), FakePortDiscovery({UsbA, UsbB})).isEmpty());
    EXPECT_TRUE(form.Connections.isEmpty());
    EXPECT_EQ(form.ItemNo(), 0);
    ASSERT_EQ(form.Ports.size(), 8);
    EXPECT_EQ(form.Ports[form.DTEPort].Name, "COM1");
    EXPECT_EQ(form.Ports[form.DCEPort].Name, "COM2");
    EXPECT_TRUE(PortMap::instance().configured().isEmpty()) << "no discovery";
    EXPECT_FALSE(form.DCEGroupVisible());
    EXPECT_TRUE(form.PageEnabled(TQuickStartForm::pgInteraction));
}

// Finish's mapping of the connection type (0: no record selected).
struct TypeCase {
    int itemNo;
    TPortMode dteMode, dceMode;
    // Whether the DCE DTR and RTS ticks reach the settings.
    bool dceFlagsTaken;
    bool interactive;
    bool dceGroup, interactionPage;
};

class QuickStartTypeTest : public QuickStartFormTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(QuickStartTypeTest, FinishMapsTheTypeToModesFlagsAndInteraction)
{
    const TypeCase& c = GetParam();
    QList<TSerialDevice> devices{UsbA, UsbB};
    Show(devices, c.itemNo);
    // Types 0 and 4 are not in the shipped list: a fourth row is added, then either that row or no
    // row (-1) is selected.
    if (c.itemNo == 0 || c.itemNo == 4) {
        // An unknown type in the list, or none selected.
        form.Connections.append({4, "Other", "A type this program does not know."});
        form.ConnectionChange(c.itemNo == 4 ? int(form.Connections.size()) - 1 : -1);
    }
    ASSERT_EQ(form.ItemNo(), c.itemNo);
    EXPECT_EQ(form.DCEGroupVisible(), c.dceGroup);
    EXPECT_EQ(form.PageEnabled(TQuickStartForm::pgInteraction), c.interactionPage);

    // Types 4 and 0 keep exactly these two modes after Finish.
    settings.DTEMode = pmPassive;  // not the default, to see a mode left alone
    settings.DCEMode = pmSource;
    // Every tick is set, so the table shows what Finish drops: DTE ticks always reach the
    // settings, DCE ticks only for types 1 and 2, and Interact holds for every type but 2.
    form.DTEAssertDTR = form.DTEAssertRTS = form.DCEAssertDTR = form.DCEAssertRTS = true;
    form.Interact = true;
    form.Finish();
    EXPECT_EQ(settings.DTEMode, c.dteMode);
    EXPECT_EQ(settings.DCEMode, c.dceMode);
    EXPECT_TRUE(settings.DTEAssertDTR && settings.DTEAssertRTS);
    EXPECT_EQ(settings.DCEAssertDTR, c.dceFlagsTaken);
    EXPECT_EQ(settings.DCEAssertRTS, c.dceFlagsTaken);
    EXPECT_EQ(form.Result().Interactive, c.interactive);
    EXPECT_EQ(form.Result().DTEPort, 1);
    // UsbA and UsbB get COM1 and COM2, so the result ports are 1 and 2 whatever the type.
    EXPECT_EQ(form.Result().DCEPort, 2);
}

// Fields in order: type, DTE mode, DCE mode, DCE ticks taken, interactive, DCE group shown,
// interaction page enabled.
INSTANTIATE_TEST_SUITE_P(Types, QuickStartTypeTest,
                         ::testing::Values(TypeCase{1, pmActive, pmActive, true, true, true, true},
                                           TypeCase{2, pmPassive, pmPassive, true, false, true, false},
                                           TypeCase{3, pmSource, pmDisabled, false, true, false, true},
                                           TypeCase{4, pmPassive, pmSource, false, true, false, true},
                                           TypeCase{0, pmPassive, pmSource, false, true, false, true}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.itemNo); });

TEST_F(QuickStartFormTest, FinishTakesEveryControl)
{
    Show({UsbA, UsbB}, 1);
    form.BaudRate = "115200";
    form.DataBits = 3;
    form.Parity = 2;
    form.StopBits = 2;
    form.FlowControl = fcRtsCts;
    form.StripNulls = true;
    form.Terminator = dtETX;
    form.StripTerminator = true;
    form.Timeout = " -1 ";
    form.UseTimeout = true;
    form.AppendToFile = true;
    form.Format = cfHex;
    form.RelativeTimestamp = true;
    form.CaptureLineStates = true;
    form.FileName = "link.cap";
    form.ConfigurationName = "test.txt";
    form.StartImmediately = false;
    form.Finish();

    EXPECT_TRUE(settings.AppendToFile);
    EXPECT_EQ(settings.Format, cfHex);
    EXPECT_TRUE(settings.RelativeTimeStamp);
    EXPECT_TRUE(settings.TraceActions);
    // The single StripNulls control sets null stripping on both sides.
    EXPECT_TRUE(settings.DTEStripNulls && settings.DCEStripNulls);
    EXPECT_EQ(settings.TimeOut, -1.0f) << "a negative time-out is kept as typed";
    EXPECT_TRUE(settings.StripTerminator && settings.UseTimeOut && settings.CaptureLineStates);
    EXPECT_EQ(settings.Terminator, dtETX);

    // The text 115200 matches a list item, so it becomes br115200 with no custom value, and
    // StartImmediately false comes back as StartMonitoring false.
    TQuickStartResult want;
    want.CaptureFileName = "link.cap";
    want.Interactive = true;
    want.StartMonitoring = false;
    want.FlowControl = fcRtsCts;
    want.DTEPort = 1;
    want.DCEPort = 2;
    want.BaudRate = {br115200, 0};
    want.DataBits = 3;
    want.Parity = 2;
    want.StopBits = 2;
    want.ConfigurationName = "test.txt";
    // Compared as a whole, so any result field Finish misses or sets wrongly fails here.
    EXPECT_TRUE(form.Result() == want);
}

TEST_F(QuickStartFormTest, ABlankCaptureNameNeverAppends)
{
    Show({UsbA}, 3);
    form.AppendToFile = true;
    // Blanks alone count as no name: appending is switched off, while the name itself is handed
    // back as typed.
    form.FileName = "   ";
    form.Finish();
    EXPECT_FALSE(settings.AppendToFile);
    EXPECT_EQ(form.Result().CaptureFileName, "   ");
}

TEST_F(QuickStartFormTest, ATimeOutThatIsNoNumberStopsFinishWithItsReason)
{
    Show({UsbA}, 3);
    // In the C locale a comma is no decimal separator; the error names the field and quotes the
    // text.
    form.Timeout = "1,5";
    try {
        form.Finish();
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Timeout (sec): '1,5' is not a valid floating point value");
    }
    // A failed Finish leaves the result at its default.
    EXPECT_TRUE(form.Result() == TQuickStartResult()) << "nothing handed back";
    form.Timeout = "1.5";
    form.Finish();
    EXPECT_EQ(settings.TimeOut, 1.5f);
}

// The baud-rate list takes its items and any rate an adapter can do, typed;
// anything else is named and stops Finish with nothing handed back.
TEST_F(QuickStartFormTest, TheBaudRateIsAnItemOrATypedRate)
{
    struct Case {
        const char* text;
        std::optional<TBaudRateChoice> rate;
    };
    // Listed rates map to their own value; other whole numbers become brUser with the rate beside
    // it. 4000000 is accepted and 4000001 fails, 49 is too low, and fractions, words and empty
    // text fail.
    const Case cases[] = {
        {"2400", TBaudRateChoice{br2400, 0}},
        {"256000", TBaudRateChoice{br256000, 0}},
        {" 31250 ", TBaudRateChoice{brUser, 31250}},
        {"4000000", TBaudRateChoice{brUser, 4000000}},
        {"4000001", std::nullopt},
        {"49", std::nullopt},
        {"9600.5", std::nullopt},
        {"fast", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        Show({UsbA}, 3);
        form.BaudRate = c.text;
        EXPECT_EQ(form.BaudRateError().isEmpty(), c.rate.has_value()) << c.text;
        if (c.rate) {
            form.Finish();
            EXPECT_EQ(form.Result().BaudRate, *c.rate) << c.text;
            continue;
        }
        // The live error text equals BaudRateTextError's; Finish raises the same text prefixed
        // with the field name.
        EXPECT_EQ(form.BaudRateError(), BaudRateTextError(c.text)) << c.text;
        // Taken before Finish so a failed Finish can be shown to change nothing.
        const TQuickStartResult before = form.Result();
        try {
            form.Finish();
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "Baud rate: " + BaudRateTextError(c.text));
        }
        EXPECT_TRUE(form.Result() == before) << "nothing handed back for " << c.text;
    }
}

TEST_F(QuickStartFormTest, TheSamePortOnBothSidesLocksTheCommsPageOnlyForTwoPortTypes)
{
    struct Case { int itemNo; int dte, dce; bool locked; };
    // The lock applies only to types 1 and 2, and only when both sides hold the same index, -1
    // included: type 2 with neither side set is locked, while type 1 with DTE 0 and DCE -1 is not.
    for (const Case& c : {Case{1, 0, 1, false}, Case{1, 1, 1, true}, Case{2, 0, 0, true}, Case{3, 0, 0, false},
                          Case{1, 0, -1, false}, Case{2, -1, -1, true}}) {
        Show({UsbA, UsbB}, c.itemNo);
        form.DTEPort = c.dte;
        form.DCEPort = c.dce;
        form.PortChange();
        EXPECT_EQ(form.CommsNavigationEnabled, !c.locked) << c.itemNo << " " << c.dte << " " << c.dce;
        EXPECT_EQ(form.RouteMapAllowed, !c.locked) << c.itemNo << " " << c.dte << " " << c.dce;
    }
}

TEST_F(QuickStartFormTest, ChoosingATwoPortTypeAfterTheSamePortWasSetLocksTheCommsPageToo)
{
    Show({UsbA, UsbB}, 3);
    form.DCEPort = 0;
    form.PortChange();
    EXPECT_TRUE(form.CommsNavigationEnabled);
    // Changing the type checks the ports again, and type 1 now finds DTE and DCE both on index 0.
    form.ConnectionChange(0);  // type 1
    EXPECT_FALSE(form.CommsNavigationEnabled);
}

TEST_F(QuickStartFormTest, NextAndBackSkipTheInteractionPageForType2)
{
    using F = TQuickStartForm;
    Show({UsbA, UsbB}, 2);
    // For type 2 the interaction page is skipped both ways, and there is no page after Finish
    // (-1).
    EXPECT_EQ(form.NextPage(F::pgCaptureSettings), F::pgFinish);
    EXPECT_EQ(form.PreviousPage(F::pgFinish), F::pgCaptureSettings);
    EXPECT_EQ(form.NextPage(F::pgFinish), -1);
    // Row 0 is type 1, which brings the interaction page back.
    form.ConnectionChange(0);
    EXPECT_EQ(form.NextPage(F::pgCaptureSettings), F::pgInteraction);
}

} // namespace
} // namespace qv
