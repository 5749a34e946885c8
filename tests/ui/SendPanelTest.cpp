// The send panel: targets, terminators, Send and Enter, Clear on send, long
// strings, and the 50 ms break that keeps the monitor running.

#include "UiTestSupport.h"

#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "tests/support/PtyCable.h"
#include "ui/DataDisplay.h"
#include "ui/DockPanels.h"
#include "ui/SendPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace qv {
namespace {

using test::FakeWindow;
using test::WaitFor;

// Opens "Send a string ..." with the DTE side (and optionally the DCE side)
// in Source mode.
void OpenSendPanel(FakeWindow& w, bool dceSource = false)
{
    // Source mode on the DTE side makes it a send target; the panel lists only Source sides, as
    // the later tests with two targets and with none show.
    w->Engine().CaptureSettings().DTEMode = pmSource;
    if (dceSource)
        w->Engine().CaptureSettings().DCEMode = pmSource;
    // The Options menu's aboutToShow is emitted by hand, as opening the menu would, before the
    // action is triggered.
    emit w->OptionsMenu()->aboutToShow();
    w->Actions().mniSendString->trigger();
}

TEST(SendPanelTest, SendAStringStartsMonitoringAndShowsTheSourceTargets)
{
    FakeWindow w;
    w->show();
    w->Engine().CaptureSettings().Terminator = dtCRLF;
    OpenSendPanel(w);
    EXPECT_TRUE(w->Engine().Monitoring()) << "both ports were closed: it starts as Start does";
    EXPECT_TRUE(w->dpSendString()->isVisible());
    TSendPanel& panel = w->SendPanel();
    // With only the DTE side in Source mode, the target list has exactly one entry.
    EXPECT_EQ(panel.cbxOutput()->count(), 1);
    EXPECT_EQ(panel.Target(), "DTE");
    // The terminator list is preset from the capture settings' Terminator, so dtCRLF shows as
    // "CR+LF".
    EXPECT_EQ(panel.cbxTerminator()->currentText(), "CR+LF");
    EXPECT_TRUE(panel.btnSend()->isEnabled());
    EXPECT_TRUE(panel.chkClearOnSend()->isChecked());
    EXPECT_EQ(panel.mniBreak()->statusTip(), "Sets a break state for 50 ms");

    // Stop hides the panel again.
    w->Actions().btnStop->trigger();
    EXPECT_FALSE(w->dpSendString()->isVisible());
}

TEST(SendPanelTest, ShowingAgainKeepsTheChosenTargetWhenItIsStillOffered)
{
    FakeWindow w;
    w->show();
    OpenSendPanel(w, true);
    TSendPanel& panel = w->SendPanel();
    // Both sides in Source mode give two targets, and index 1 is the DCE side.
    ASSERT_EQ(panel.cbxOutput()->count(), 2);
    panel.cbxOutput()->setCurrentIndex(1);
    // Triggering the action again shows the panel again; the DCE choice survives because DCE is
    // still offered.
    w->Actions().mniSendString->trigger();
    EXPECT_EQ(panel.Target(), "DCE");
}

TEST(SendPanelTest, TerminatorIsPresetEachTimeButOnlyTheListChoiceIsSent)
{
    FakeWindow w;
    w->show();
    w->Engine().CaptureSettings().Terminator = dtCR;
    OpenSendPanel(w);
    TSendPanel& panel = w->SendPanel();
    // Each pair is a terminator list index and the bytes "AT" must produce: 0 adds nothing, 1 CR,
    // 2 CR LF, 3 LF, and 4 the byte 0x03.
    const std::pair<int, QByteArray> cases[] = {
        {0, "AT"}, {1, "AT\r"}, {2, "AT\r\n"}, {3, "AT\n"}, {4, "AT\x03"}};
    for (const auto& [index, expected] : cases) {
        // The fake port's written buffer keeps every send, so each case starts from an empty
        // buffer.
        w.dte->written.clear();
        panel.cbxTerminator()->setCurrentIndex(index);
        panel.edtString()->setText("AT");
        panel.btnSend()->trigger();
        EXPECT_EQ(w.dte->written, expected) << index;
    }
    EXPECT_EQ(w->Engine().CaptureSettings().Terminator, dtCR) << "the list does not change line assembly";
}

TEST(SendPanelTest, EmptyFieldSendsNothingNotEvenTheTerminator)
{
    FakeWindow w;
    w->show();
    OpenSendPanel(w);
    TSendPanel& panel = w->SendPanel();
    // Index 2 is CR+LF, as the cases above show, yet an empty field writes not even those two
    // bytes.
    panel.cbxTerminator()->setCurrentIndex(2);
    panel.btnSend()->trigger();
    EXPECT_TRUE(w.dte->written.isEmpty());
}

TEST(SendPanelTest, EnterSendsAndClearOnSendEmptiesTheField)
{
    FakeWindow w;
    w->show();
    w->activateWindow();
    // The window must be active before key clicks will reach the field.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    OpenSendPanel(w);
    TSendPanel& panel = w->SendPanel();
    QLineEdit* field = panel.edtString();
    panel.cbxTerminator()->setCurrentIndex(1);

    QTest::keyClicks(field, "ATZ");
    // Return sends here, and Enter sends in the second half, so both keys work.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(w.dte->written, QByteArray("ATZ\r"));
    EXPECT_TRUE(field->text().isEmpty());

    panel.chkClearOnSend()->setChecked(false);
    QTest::keyClicks(field, "AT");
    QTest::keyClick(field, Qt::Key_Enter);
    // The second send appends to the same buffer, so written holds both strings one after the
    // other.
    EXPECT_EQ(w.dte->written, QByteArray("ATZ\rAT\r"));
    EXPECT_EQ(field->text(), "AT") << "kept without Clear on send; Enter adds no character";
}

TEST(SendPanelTest, WithoutATargetSendAndBreakDoNothing)
{
    FakeWindow w;
    w->show();
    w->Actions().btnStartCapture->trigger();  // both sides Active: no Source side
    // The panel is shown directly rather than through mniSendString.
    w->ShowSendPanel(true);
    TSendPanel& panel = w->SendPanel();
    EXPECT_EQ(panel.cbxOutput()->count(), 0);
    EXPECT_FALSE(panel.btnSend()->isEnabled());
    panel.edtString()->setText("AT");
    // Enter is simulated by emitting returnPressed, because the Send button is disabled.
    emit panel.edtString()->returnPressed();
    // The line count taken before Break lets the test check that Break adds no display line.
    const int lines = w->lbxComms().Count();
    panel.mniBreak()->trigger();
    EXPECT_TRUE(w.dce->written.isEmpty() && w.dte->written.isEmpty());
    EXPECT_TRUE(w.dce->breakLog.isEmpty()) << "no target: the open DCE port gets no break";
    EXPECT_EQ(w->lbxComms().Count(), lines);
}

TEST(SendPanelTest, StringLongerThanTheSendBufferGoesOutWholeAndIsShownOnce)
{
    FakeWindow w;
    w->show();
    OpenSendPanel(w);
    TSendPanel& panel = w->SendPanel();
    panel.cbxTerminator()->setCurrentIndex(1);
    // 5000 characters plus the CR terminator make 5001 bytes.
    const QString text(5000, u'x');
    panel.edtString()->setText(text);
    panel.btnSend()->trigger();
    EXPECT_EQ(w.dte->written, text.toLatin1() + "\r");
    // The 5001 bytes leave in writes of 2048, 2048 and 905, so no single write exceeds 2048 bytes.
    EXPECT_EQ(w.dte->writeSizes, QList<int>({2048, 2048, 905}));
    int txLines = 0;
    // Counting the "DTE: Tx -> " lines checks that the split send is shown as one line, not one
    // line per write.
    for (const QString& line : w->lbxComms().Lines())
        txLines += line.contains("DTE: Tx -> ") ? 1 : 0;
    EXPECT_EQ(txLines, 1);
    EXPECT_TRUE(w->lbxComms().LastLine().contains("DTE: Tx -> xxxx"));
}

TEST(SendPanelTest, BreakLinesComeAboutFiftyMillisecondsApartWhileBytesStillArrive)
{
    FakeWindow w;
    w->show();
    // The DCE side is Passive, so it still receives and shows bytes while the DTE side is the
    // Source target.
    w->Engine().CaptureSettings().DCEMode = pmPassive;
    OpenSendPanel(w);
    // Stamps each line with the moment it was built.
    QList<qint64> stamps;
    QElapsedTimer clock;
    clock.start();
    // The display calls this clock as it builds each line, so stamps records the elapsed
    // milliseconds at which each line was made.
    w->Engine().SetClock([&] {
        stamps << clock.elapsed();
        return QDateTime::currentDateTime();
    });
    w->lbxComms().Clear();
    // "OK" arrives 10 ms after Break begins, inside the 50 ms break, so it has to be shown between
    // the on line and the off line.
    QTimer::singleShot(10, [&] { w.dce->InjectBytes("OK"); });

    // Stamps taken before Break are dropped, so the first stamp belongs to the "Break state on"
    // line.
    stamps.clear();
    w->SendPanel().mniBreak()->trigger();
    // Waits up to 5 s, with the event loop running, until both the break-on and the break-off
    // states have reached the port.
    QTRY_COMPARE_WITH_TIMEOUT(w.dte->breakLog.size(), 2, 5000);

    const QStringList lines = w->lbxComms().Lines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith("DTE: Tx -> Break state on"));
    EXPECT_TRUE(lines[1].contains("DCE: Rx -> OK")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("DTE: Tx -> Break state off"));
    EXPECT_EQ(w.dte->breakLog, QList<bool>({true, false}));
    ASSERT_GE(stamps.size(), 2);
    // The off line must come at least 45 ms after the on line, a small margin below the 50 ms
    // break.
    EXPECT_GE(stamps.last() - stamps.first(), 45);
}

using test::PtyCable;

TEST(SendPanelTest, StringSentToASourceSideArrivesAtTheDeviceWithItsTerminator)
{
    // Each PtyCable is a pseudo-terminal pair: the program opens slavePath and the test reads from
    // master.
    PtyCable dteCable, dceCable;
    ASSERT_TRUE(dteCable.ok() && dceCable.ok());
    // Port numbers 1 and 2 are mapped to the slave paths, so the window's DevicePorts open the
    // pseudo-terminals.
    PortMap::instance().setOverride(1, dteCable.slavePath);
    PortMap::instance().setOverride(2, dceCable.slavePath);
    {
        TfrmMain w(std::make_unique<DevicePort>(), std::make_unique<DevicePort>());
        w.show();
        w.Engine().CaptureSettings().DTEMode = pmSource;
        w.Engine().CaptureSettings().DCEMode = pmPassive;
        emit w.OptionsMenu()->aboutToShow();
        w.Actions().mniSendString->trigger();
        ASSERT_TRUE(w.Engine().DTEComms().Active());
        TSendPanel& panel = w.SendPanel();
        panel.cbxTerminator()->setCurrentIndex(2);
        panel.edtString()->setText("ATZ");
        panel.btnSend()->trigger();

        QByteArray received;
        char buffer[64];
        // A read may return only part of the data, so reading repeats until five bytes, "ATZ" plus
        // CR LF, have arrived.
        WaitFor([&] {
            const ssize_t n = ::read(dteCable.master, buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, qsizetype(n));
            return received.size() >= 5;
        });
        EXPECT_EQ(received, QByteArray("ATZ\r\n"));
        EXPECT_TRUE(w.lbxComms().LastLine().contains("DTE: Tx -> ATZ")) << w.lbxComms().LastLine().toStdString();
        w.Actions().btnStop->trigger();
    }
    // The overrides live in the PortMap singleton, so clearing them keeps later tests off these
    // pseudo-terminals.
    PortMap::instance().clearOverrides();
}

} // namespace
} // namespace qv
