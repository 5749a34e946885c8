// The main window's command frame: menus, shortcuts, bars, status bar,
// dock panels and the top-level error handler.

#include "UiTestSupport.h"

#include "engine/TopLevelError.h"
#include "engine/UserMessage.h"
#include "files/CaptureController.h"
#include "files/IniFile.h"
#include "files/ProgramFolder.h"
#include "ui/DataDisplay.h"
#include "ui/DockPanels.h"
#include "ui/SendPanel.h"
#include "ui/TracePanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

namespace qv {
namespace {

using test::CaughtMessages;
using test::FakeWindow;
using test::WaitFor;

// One row per entry: caption | shortcut | enabled | visible | check state.
// Separators are "-", titled group lines "[title]".
std::string Describe(const QList<QAction*>& actions)
{
    // Builds one text row per action and joins them, so a whole menu compares as a single string
    // and a mismatch prints both complete lists side by side.
    QStringList rows;
    for (const QAction* action : actions) {
        // A separator that carries text is a titled section line and becomes "[title]"; a
        // separator with empty text becomes "-".
        if (action->isSeparator()) {
            rows << (action->text().isEmpty() ? QStringLiteral("-") : QStringLiteral("[%1]").arg(action->text()));
            continue;
        }
        // Widget actions are embedded widgets, not commands, so they are left out of the rows
        // entirely.
        if (qobject_cast<const QWidgetAction*>(action))
            continue;
        // The last column is empty for actions that cannot be checked. For example, "E&xit" gives
        // "E&xit||on|shown|" and "Trace actions" gives "Trace actions|Ctrl+T|on|shown|unchecked".
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(action->text(), action->shortcut().toString(),
                         action->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                         action->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                         !action->isCheckable() ? QString() : action->isChecked() ? QStringLiteral("checked")
                                                                                  : QStringLiteral("unchecked"));
    }
    // Converting to std::string lets gtest print the two sides as readable text when they differ.
    return rows.join(u'\n').toStdString();
}

// Joins the expected rows exactly as Describe joins the actual ones, so the two sides compare as
// equal strings.
std::string Rows(const QStringList& rows)
{
    return rows.join(u'\n').toStdString();
}

TEST(MainWindowTest, MenuTreeHoldsEveryCommandInOrderWithItsInitialState)
{
    FakeWindow w;
    QStringList menus;
    for (QAction* action : w->menuBar()->actions())
        menus << action->text();
    // The captions keep their '&' mnemonic markers because text() returns the caption exactly as
    // it was set.
    EXPECT_EQ(menus, QStringList({"&File", "&Search", "&Watch", "&Options", "&Help"}));

    const QStringList file = {
        "Quick start ...||on|shown|", "-",
        "&New configuration||on|shown|", "&Open configuration ...||on|shown|",
        "&Save configuration||on|shown|", "Save configuration &As ...||on|shown|",
        "[Capture File]",
        "Open capture file ...|Ctrl+O|on|shown|", "Open in monitor mode ...||on|shown|",
        "Close capture file||off|shown|", "Review capture file ...|Ctrl+R|on|shown|", "-",
        "Properties|Ctrl+P|on|shown|", "-", "E&xit||on|shown|"};
    // "Close capture file" starts disabled because no capture file is open yet. Open and Review
    // are enabled and bound to Ctrl+O and Ctrl+R.
    EXPECT_EQ(Describe(w->FileMenu()->actions()), Rows(file));
    // Off while the display is empty, as the menu's own rule says.
    EXPECT_EQ(Describe(w->SearchMenu()->actions()), Rows({"Find ...|Ctrl+F|off|shown|", "Find next|F3|off|shown|"}));
    // Start and Stop are enabled in turn. At startup nothing is monitoring, so only Start is on.
    EXPECT_EQ(Describe(w->WatchMenu()->actions()), Rows({"S&tart|Ctrl+S|on|shown|", "Sto&p|Ctrl+Q|off|shown|"}));
    const QStringList options = {
        "&Device parameters ...|Ctrl+D|on|shown|", "&Clear||on|shown|", "Trace actions|Ctrl+T|on|shown|unchecked",
        "Save action trace to capture file||on|shown|unchecked", "Reconnect lost devices||on|shown|unchecked",
        "Annotate ...|Ctrl+A|off|hidden|",
        "Send a string ...||off|shown|", "[User interface]", "Font ...||on|shown|", "Highlight ...||on|shown|"};
    // Annotate is both disabled and hidden at startup, yet it still owns Ctrl+A. The three
    // checkable options all start unchecked.
    EXPECT_EQ(Describe(w->OptionsMenu()->actions()), Rows(options));
    const QStringList help = {"&Contents ...||on|shown|", "&Search for help on ...||on|shown|",
                              "&How to use help ...||on|shown|", "-", "Check for updates ...||off|shown|",
                              "Zebrik News ...||off|hidden|", "-", "&About ...||on|shown|"};
    // Hidden actions still appear in actions(), so Describe lists them marked "hidden" rather than
    // dropping them.
    EXPECT_EQ(Describe(w->HelpMenu()->actions()), Rows(help));

    // The state is checked again after the window is exposed, in case showing the window re-runs
    // any enabling logic.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    EXPECT_FALSE(w->Actions().mniCheckForUpdates->isEnabled()) << "there is no update service";
}

TEST(MainWindowTest, ToolBarsAndPopupMenuShareTheCommandObjects)
{
    FakeWindow w;
    // The bars are compared by QAction pointer, not by caption, so each bar must reuse the very
    // same command objects as the menus.
    const TMainActions& a = w->Actions();
    EXPECT_EQ(w->SpeedBar()->objectName(), "SpeedBar");
    // The bar creates its own separators, so those four slots are filled from the bar itself and
    // checked separately below.
    EXPECT_EQ(w->SpeedBar()->actions().mid(0, 18),
              QList<QAction*>({a.btnOpenCaptureFile, a.btnClear, a.btnStartCapture, a.btnStop, a.btnCloseCaptureFile,
                               w->SpeedBar()->actions()[5], a.mniAnnotate, a.mniSendString,
                               w->SpeedBar()->actions()[8], a.btnReviewCaptureFile, a.mniHighlight,
                               w->SpeedBar()->actions()[11], a.btnDeviceParams, w->SpeedBar()->actions()[13],
                               a.btnOpenMacro, a.btnNewMacro, a.btnRecordMacro, a.btnStopMacroRecording}));
    // Indexes 5, 8, 11 and 13 must be separators. They split the capture commands, the annotation
    // pair, the review and highlight pair, device parameters, and the macro commands.
    for (int separator : {5, 8, 11, 13})
        EXPECT_TRUE(w->SpeedBar()->actions()[separator]->isSeparator()) << separator;
    // Play is the nineteenth item. The macro label is a widget rather than a command, so it is
    // found by object name as a child.
    EXPECT_EQ(w->SpeedBar()->actions()[18], a.btnPlayMacro);
    auto* macroLabel = w->SpeedBar()->findChild<QLabel*>("lblMacro");
    ASSERT_NE(macroLabel, nullptr);
    EXPECT_EQ(macroLabel->text(), " Macro : none ");
    // Record, stop and play start disabled while the label reads " Macro : none ".
    for (QAction* action : {a.btnRecordMacro, a.btnStopMacroRecording, a.btnPlayMacro})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    EXPECT_EQ(w->CaptureControlBar()->windowTitle(), "Capture control");
    // The capture control bar holds only Start, Stop and Clear, the same objects that the speed
    // bar uses.
    EXPECT_EQ(w->CaptureControlBar()->actions(), QList<QAction*>({a.btnStartCapture, a.btnStop, a.btnClear}));
    w->show();
    // After show, the capture control bar starts hidden while the speed bar is visible.
    EXPECT_FALSE(w->CaptureControlBar()->isVisible());
    EXPECT_TRUE(w->SpeedBar()->isVisible());

    // The display's own Copy and Select all come first; Ctrl+A stays Annotate's.
    const QStringList popup = {"&Copy|Ctrl+C|off|shown|", "Select &all||off|shown|", "-",
                               "Open capture file ...|Ctrl+O|on|shown|", "Close capture file||off|shown|", "-",
                               "S&tart|Ctrl+S|on|shown|", "Sto&p|Ctrl+Q|off|shown|", "-", "&Clear||on|shown|", "-",
                               "Trace actions|Ctrl+T|on|shown|unchecked", "Annotate ...|Ctrl+A|off|hidden|", "-",
                               "Font ...||on|shown|", "Highlight ...||on|shown|"};
    // Compares the popup menu of the display, including its display-only Copy and Select all
    // entries.
    EXPECT_EQ(Describe(w->PopupMenu()->actions()), Rows(popup));
    // With CustomContextMenu, Qt emits customContextMenuRequested instead of showing the widget's
    // default menu, so the window can show its own popup.
    EXPECT_EQ(w->lbxComms().contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST(MainWindowTest, WindowStartsUntitledCentredAtItsDesignSize)
{
    FakeWindow w;
    EXPECT_EQ(w->objectName(), "frmMain");
    EXPECT_EQ(w->windowTitle(), "Kestrava [untitled]");
    // The window must open at exactly this design size.
    EXPECT_EQ(w->size(), QSize(1002, 642));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Allows two pixels in Manhattan distance, because integer rounding in QRect::center can put
    // each axis one pixel off.
    EXPECT_LE((w->geometry().center() - screenCentre).manhattanLength(), 2);
    // Panel 1 shows the capture state in bold, and panel 0, which receives hints, is at least 200
    // pixels wide.
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture off");
    EXPECT_TRUE(w->StatusPanel(1)->font().bold());
    EXPECT_EQ(w->StatusPanel(0)->minimumWidth(), 200);
    EXPECT_TRUE(w->lbxComms().isReadOnly());
    // DisplayOnly is on at startup; the Ctrl+Q test shows that it turns off after Stop.
    EXPECT_TRUE(w->lbxComms().DisplayOnly());
    EXPECT_TRUE(w->Memo1().isReadOnly());
    EXPECT_EQ(w->Memo1().statusTip(), "Action list");
}

TEST(MainWindowTest, HintsDropAmpersandAndDotsAndGoToStatusPanelZero)
{
    // HintOf drops every '&' and strips the trailing dots but keeps the space before them. For
    // example, "Open capture file ..." becomes "Open capture file " with its trailing space.
    const std::pair<const char*, const char*> cases[] = {
        {"Open capture file ...", "Open capture file "},
        {"&Device parameters ...", "Device parameters "},
        {"S&tart", "Start"},
        {"Save configuration &As ...", "Save configuration As "},
        {"Trace actions", "Trace actions"},
    };
    for (const auto& [caption, hint] : cases)
        EXPECT_EQ(HintOf(caption), hint) << caption;

    FakeWindow w;
    w->show();
    // Panel 2 is filled beforehand so the test can tell whether the hint overwrote it.
    w->StatusPanel(2)->setText("capture.cap");
    // showStatusText sends a QStatusTipEvent to the menu bar, which reaches the window. The window
    // routes the hint into panel 0 only.
    w->Actions().btnOpenCaptureFile->showStatusText(w->menuBar());
    EXPECT_EQ(w->StatusPanel(0)->text(), "Open capture file ");
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture off") << "the hint must not cover the other panels";
    EXPECT_EQ(w->StatusPanel(2)->text(), "capture.cap");
}

TEST(MainWindowTest, CtrlSStartsAndCtrlQStopsButCtrlQDoesNothingAtStartUp)
{
    FakeWindow w;
    w->show();
    w->activateWindow();
    // Keyboard shortcuts fire only in the active window, so the test waits for activation before
    // clicking keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));

    // At startup Stop is disabled, so its shortcut triggers nothing.
    QTest::keyClick(w.window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->Engine().Monitoring());
    // Summing the close counts of both ports proves that neither port was closed.
    EXPECT_EQ(w.dte->closeCount + w.dce->closeCount, 0);

    // Ctrl+S starts monitoring and opens both the dte and the dce port.
    QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w->Engine().Monitoring());
    EXPECT_TRUE(w.dte->Active() && w.dce->Active());
    EXPECT_FALSE(w->Actions().btnStartCapture->isEnabled());
    // The tool button follows its action's enabled state, which confirms that both share one
    // QAction.
    EXPECT_FALSE(w->SpeedBar()->widgetForAction(w->Actions().btnStartCapture)->isEnabled())
        << "the tool bar shows the same command";
    EXPECT_TRUE(w->Actions().btnStop->isEnabled());
    // DisplayOnly stays on while capturing and is released only by Stop.
    EXPECT_TRUE(w->lbxComms().DisplayOnly());

    QTest::keyClick(w.window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->Engine().Monitoring());
    EXPECT_FALSE(w.dte->Active() || w.dce->Active());
    EXPECT_TRUE(w->Actions().btnStartCapture->isEnabled());
    EXPECT_FALSE(w->Actions().btnStop->isEnabled());
    EXPECT_FALSE(w->lbxComms().DisplayOnly()) << "after Stop the text can be selected";
}

TEST(MainWindowTest, OpeningTheOptionsMenuAppliesTheSendAStringRule)
{
    FakeWindow w;
    // Emitting aboutToShow runs the menu's refresh without opening it. In pmSource mode "Send a
    // string" is enabled, and in pmPassive mode it is disabled.
    w->Engine().CaptureSettings().DCEMode = pmSource;
    emit w->OptionsMenu()->aboutToShow();
    EXPECT_TRUE(w->Actions().mniSendString->isEnabled());

    w->Engine().CaptureSettings().DCEMode = pmPassive;
    emit w->OptionsMenu()->aboutToShow();
    EXPECT_FALSE(w->Actions().mniSendString->isEnabled());
}

TEST(MainWindowTest, PastingAnEmptyClipboardIntoTheAnnotationChangesNothing)
{
    FakeWindow w;
    w->show();
    QPlainTextEdit& memo = w->AnnotationMemo();
    memo.setPlainText(QStringLiteral("note"));
    // The cursor is placed at the end so that the later real paste appends to "note".
    memo.moveCursor(QTextCursor::End);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Both standard paste shortcuts are tried, each against both kinds of empty clipboard.
    const std::pair<Qt::Key, Qt::KeyboardModifier> pasteKeys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                                  {Qt::Key_Insert, Qt::ShiftModifier}};
    for (const auto& [key, modifier] : pasteKeys) {
        // An X server hands over data without any format for an empty
        // clipboard; a cleared offscreen clipboard hands over none at all.
        clipboard->setMimeData(new QMimeData);
        QTest::keyClick(&memo, key, modifier);
        // After clear() the clipboard offers no data at all, which is the second empty case tried
        // with the same key.
        clipboard->clear();
        QTest::keyClick(&memo, key, modifier);
        EXPECT_EQ(memo.toPlainText(), QStringLiteral("note"));
    }
    // A clipboard with text pastes at the cursor: "note" plus " and more" gives "note and more".
    clipboard->setText(QStringLiteral(" and more"));
    QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("note and more")) << "a usable clipboard still pastes";
    // Cleared so that later tests start with an empty clipboard.
    clipboard->clear();
}

TEST(MainWindowTest, OptionsAndWatchMenusRefreshTheirItems)
{
    FakeWindow w;
    w->Engine().CaptureSettings().TraceActions = true;
    // Refreshing the Watch menu copies the engine's TraceActions flag into the check state of
    // "Trace actions".
    emit w->WatchMenu()->aboutToShow();
    EXPECT_TRUE(w->Actions().mniTraceActions->isChecked());

    // While Start has the ports open, the Options refresh disables Device parameters; after Stop
    // it enables them again.
    w->Actions().btnStartCapture->trigger();
    emit w->OptionsMenu()->aboutToShow();
    EXPECT_FALSE(w->Actions().btnDeviceParams->isEnabled()) << "ports are open";
    w->Actions().btnStop->trigger();
    emit w->OptionsMenu()->aboutToShow();
    EXPECT_TRUE(w->Actions().btnDeviceParams->isEnabled());

    // Triggering a checked action unchecks it, and the command writes the new state back into the
    // capture settings.
    w->Actions().mniTraceActions->trigger();
    EXPECT_FALSE(w->Engine().CaptureSettings().TraceActions);
    EXPECT_FALSE(w->Actions().mniTraceActions->isChecked());
}

TEST(MainWindowTest, StartOnAPortThatCannotOpenShowsItsMessageAndReturnsTheButtons)
{
    CaughtMessages messages;
    FakeWindow w;
    // FailNextOpen makes the next open of the dce port fail with this text. The dte port is opened
    // earlier in the same start.
    w.dce->FailNextOpen("Can't open specified device COM2");
    w->Actions().btnStartCapture->trigger();

    EXPECT_EQ(messages.texts, QStringList({"Can't open specified device COM2"}));
    EXPECT_FALSE(w->Engine().Monitoring());
    EXPECT_FALSE(w.dte->Active()) << "the port opened in this start is closed again";
    EXPECT_TRUE(w->Actions().btnStartCapture->isEnabled());
    EXPECT_FALSE(w->Actions().btnStop->isEnabled());
    EXPECT_FALSE(w->lbxComms().DisplayOnly());
    // The Send string panel stays hidden, because the start never completed.
    EXPECT_FALSE(w->dpSendString()->isVisible());
}

TEST(MainWindowTest, TopLevelHandlerShowsPortAndUserErrorsAndDropsTheRest)
{
    CaughtMessages messages;
    FakeWindow w;
    // Each call throws the value with its own type inside RunGuarded, and returns normally. For
    // example, raise(42) throws an int.
    const auto raise = [](auto error) { RunGuarded([&] { throw error; }); };
    raise(EVaCommError("Write error (5), Input/output error"));
    raise(EUserMessage("The capture file cannot be written."));
    raise(EIniFileError("Unable to write to /x/CONFIG.INI"));
    raise(std::runtime_error("dropped"));
    raise(42);
    // Only the comm error and the user message reach the caught messages. The ini error, the
    // runtime_error and the int are all dropped silently.
    EXPECT_EQ(messages.texts, QStringList({"Write error (5), Input/output error", "The capture file cannot be written."}));
}

TEST(MainWindowTest, CommandHooksRunWhenFilledAndTheirErrorsEndAtTheHandler)
{
    CaughtMessages messages;
    FakeWindow w;
    w->Actions().mniProperties->trigger();  // unfilled: nothing happens

    int properties = 0;
    // A hook assigned after construction takes effect at the next trigger, so each command looks
    // up its hook when it runs.
    w->CommandHooks().mniPropertiesClick = [&] { ++properties; };
    w->Actions().mniProperties->trigger();
    EXPECT_EQ(properties, 1);

    w->CommandHooks().mniFindClick = [] { throw EVaCommError("Error reading modem state (5), x"); };
    // Find is disabled while the display is empty, as the menu-tree test shows, so one line is
    // added first.
    w->lbxComms().AddLine(QStringLiteral("DTE: Rx -> AT"));  // Find needs a line
    w->Actions().mniFind->trigger();
    // The hook's exception ends at the same top-level handler as RunGuarded, so its text is shown.
    EXPECT_EQ(messages.texts, QStringList({"Error reading modem state (5), x"}));

    bool saved = false;
    // Checkable commands pass the new checked state to the hook. The first trigger flips unchecked
    // to true, and the engine flag follows.
    w->CommandHooks().btnSaveTraceClick = [&](bool checked) { saved = checked; };
    w->Actions().btnSaveTrace->trigger();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(w->Engine().EmbedTrace());

    bool reconnect = false;
    w->CommandHooks().mniReconnectClick = [&](bool checked) { reconnect = checked; };
    w->Actions().mniReconnect->trigger();
    EXPECT_TRUE(reconnect);
    EXPECT_TRUE(w->Engine().ReconnectLostDevices());
}

TEST(MainWindowTest, ClearEmptiesTraceThenDisplay)
{
    FakeWindow w;
    w->Engine().AddTraceLine("t1");
    w->Engine().AddDisplayLine("d1");
    w->Actions().btnClear->trigger();
    // Both the trace memo and the display end empty after one Clear.
    EXPECT_EQ(w->Memo1().Count(), 0);
    EXPECT_EQ(w->lbxComms().Count(), 0);
}

TEST(MainWindowTest, RecentFilesAreListedInTheFileMenuBeforeProperties)
{
    FakeWindow w;
    w->SetRecentFiles({"/data/b.cap", "/data/a.cap"});
    // The second call replaces the list instead of merging with it: {b, a} followed by {c, b}
    // leaves {c, b}, and a.cap is gone.
    w->SetRecentFiles({"/data/c.cap", "/data/b.cap"});
    EXPECT_EQ(w->RecentFiles(), QStringList({"/data/c.cap", "/data/b.cap"}));
    const QList<QAction*> items = w->FileMenu()->actions();
    const qsizetype properties = items.indexOf(w->Actions().mniProperties);
    ASSERT_GE(properties, 3);
    // The entries are numbered "&1", "&2" in list order and sit at properties-3 and properties-2.
    EXPECT_EQ(items[properties - 3]->text(), "&1 /data/c.cap");
    EXPECT_EQ(items[properties - 2]->text(), "&2 /data/b.cap");
    // An entry whose file is gone does nothing.
    w->lbxComms().AddLine("kept");
    const QString title = w->windowTitle();
    // /data/b.cap does not exist. The check covers three things: the display lines, the window
    // title, and the recent list, which keeps the entry.
    items[properties - 2]->trigger();
    EXPECT_EQ(w->lbxComms().Lines(), QStringList{"kept"});
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->RecentFiles(), QStringList({"/data/c.cap", "/data/b.cap"}));
}

TEST(MainWindowTest, DockPanelsStartWhereTheyBelong)
{
    FakeWindow w;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    // The data panel is the central widget and cannot float.
    EXPECT_EQ(w->centralWidget(), w->dpData());
    EXPECT_FALSE(w->dpData()->features() & QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(w->dockWidgetArea(w->dpTraceActions()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(w->dpTraceActions()->isVisible());
    // The three bottom panels all start hidden in the bottom area.
    for (TDockPanel* panel : {w->dpSendString(), w->dpAnnotate(), w->dpLineStates()}) {
        EXPECT_EQ(w->dockWidgetArea(panel), Qt::BottomDockWidgetArea) << panel->windowTitle().toStdString();
        EXPECT_FALSE(panel->isVisible()) << panel->windowTitle().toStdString();
    }
    EXPECT_EQ(w->dpSendString()->windowTitle(), "Send string");
    // The hidden auto-hiding panels wait as tabs on the bottom strip.
    EXPECT_TRUE(w->BottomStrip()->isVisible());
    for (TDockPanel* panel : {w->dpAnnotate(), w->dpLineStates()}) {
        ASSERT_TRUE(w->BottomStrip()->Holds(panel)) << panel->windowTitle().toStdString();
        // Clicking a panel's tab on the strip shows that panel.
        w->BottomStrip()->TabOf(panel)->click();
        EXPECT_TRUE(panel->isVisible()) << panel->windowTitle().toStdString();
    }
    // "Send string" is not auto-hiding, so it never gets a tab on the strip.
    EXPECT_FALSE(w->BottomStrip()->Holds(w->dpSendString()));
}

TEST(MainWindowTest, ClosingTraceActionsCollapsesItToTheRightEdgeAndItsTabReopensIt)
{
    FakeWindow w;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    TDockPanel* panel = w->dpTraceActions();

    // Floating and then closed: it comes home to the right edge, collapsed.
    panel->setFloating(true);
    // close() returns false because the close is refused; the panel collapses instead of closing.
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    // Collapsing also ends floating and docks the panel back at the right edge.
    EXPECT_FALSE(panel->isFloating());
    EXPECT_EQ(w->dockWidgetArea(panel), Qt::RightDockWidgetArea);
    ASSERT_TRUE(w->RightStrip()->Holds(panel));
    EXPECT_TRUE(w->RightStrip()->isVisible());

    w->RightStrip()->TabOf(panel)->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(w->RightStrip()->Holds(panel));
    // The strip hides once it holds no tabs, possibly later than the click, so the test waits for
    // it.
    EXPECT_TRUE(WaitFor([&] { return !w->RightStrip()->isVisible(); }));

    // Its view action hides it the same way and brings it back.
    panel->toggleViewAction()->trigger();
    EXPECT_TRUE(w->RightStrip()->Holds(panel));
    panel->toggleViewAction()->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(w->RightStrip()->Holds(panel));
}

TEST(MainWindowTest, ClosingLineStatesOrAnnotateCollapsesToTheBottomEdge)
{
    FakeWindow w;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.get()));
    for (TDockPanel* panel : {w->dpLineStates(), w->dpAnnotate()}) {
        // Each panel is first opened through its view action, because both start hidden.
        panel->toggleViewAction()->trigger();
        ASSERT_TRUE(panel->isVisible());
        panel->close();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(w->BottomStrip()->Holds(panel)) << panel->windowTitle().toStdString();
    }
    // "Send string" closes like any panel.
    w->dpSendString()->show();
    // close() returns true for "Send string", unlike the collapsing panels, and no tab is added
    // for it.
    EXPECT_TRUE(w->dpSendString()->close());
    EXPECT_FALSE(w->BottomStrip()->Holds(w->dpSendString()));
}

TEST(MainWindowTest, CaptureFileCommandsDriveTitleStatusBarAndFileMenu)
{
    QTemporaryDir dir;
    const QString programFolder = ProgramFolder::Path();
    // The program folder is redirected to the temporary directory so that configuration and
    // capture writes land there. It is restored at the end of the test.
    ProgramFolder::SetPath(dir.path());
    const QString path = dir.filePath("session.cap");
    FakeWindow w;
    w->show();
    // The file chooser is replaced, so Open returns the path without showing a dialog.
    w->Capture().SetFileChooser([&](const QString&, const QString&) { return path; });

    w->Actions().btnOpenCaptureFile->trigger();
    // The title shows the full path of the capture file in brackets, as does status panel 2.
    EXPECT_EQ(w->windowTitle(), "Kestrava [" + path + "]");
    EXPECT_EQ(w->StatusPanel(2)->text(), path);
    // The File menu refresh disables Open and enables Close while a capture file is open.
    emit w->FileMenu()->aboutToShow();
    EXPECT_FALSE(w->Actions().btnOpenCaptureFile->isEnabled());
    EXPECT_TRUE(w->Actions().btnCloseCaptureFile->isEnabled());

    w->Actions().btnStartCapture->trigger();
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture on");
    w->AnnotationMemo().setPlainText("cable swapped");
    // The annotation text is added to the display as its last line.
    w->Actions().btnAddAnnotation->trigger();
    EXPECT_EQ(w->lbxComms().LastLine(), "cable swapped");
    w->Actions().btnStop->trigger();
    EXPECT_EQ(w->StatusPanel(1)->text(), "Capture off");
    // After Stop the path is in the recent list and the Close command is disabled again.
    EXPECT_EQ(w->RecentFiles(), QStringList({path}));
    emit w->FileMenu()->aboutToShow();
    EXPECT_TRUE(w->Actions().btnOpenCaptureFile->isEnabled());
    EXPECT_FALSE(w->Actions().btnCloseCaptureFile->isEnabled());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\r\n//* cable swapped"));

    w->Actions().btnClearAnnotation->trigger();
    EXPECT_TRUE(w->AnnotationMemo().toPlainText().isEmpty());
    ProgramFolder::SetPath(programFolder);
}

} // namespace
} // namespace qv
