#pragma once

// frmMain, the main window: menus, the tool bar, the status bar, the data
// display, the trace, send, annotation and line-state panels, and the
// commands that run the monitor engine. Commands of other parts of the
// program are hooks (CommandHooks) that do nothing until filled; the engine's
// own hooks that the window serves are filled in installHooks().

#include "engine/MonitorEngine.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolBar;

namespace qv {

class CaptureController;
class CaptureReview;
class MonitorModeRotation;
class SerialPort;
class TDataDisplay;
class TDisplayFinder;
class TDockEdgeStrip;
class TDockPanel;
class THelpWindow;
class TLineStatesPanel;
class TSendPanel;
class TTracePanel;

// One action per command; each serves the menu, the tool bars and the pop-up
// menu alike.
struct TMainActions {
    // "&File"
    QAction* mniQuickStart = nullptr;
    QAction* mniNewProject = nullptr;
    QAction* mniOpenProject = nullptr;
    QAction* mniSaveProject = nullptr;
    QAction* mniSaveProjectAs = nullptr;
    QAction* btnOpenCaptureFile = nullptr;
    QAction* mniMonitorMode = nullptr;
    QAction* btnCloseCaptureFile = nullptr;
    QAction* btnReviewCaptureFile = nullptr;
    QAction* mniProperties = nullptr;
    QAction* btnExit = nullptr;
    // "&Search"
    QAction* mniFind = nullptr;
    QAction* mniFindNext = nullptr;
    // "&Watch"
    QAction* btnStartCapture = nullptr;
    QAction* btnStop = nullptr;
    // "&Options"
    QAction* btnDeviceParams = nullptr;
    QAction* btnClear = nullptr;
    QAction* mniTraceActions = nullptr;
    QAction* btnSaveTrace = nullptr;
    QAction* mniReconnect = nullptr;
    QAction* mniAnnotate = nullptr;
    QAction* mniSendString = nullptr;
    QAction* mniFont = nullptr;
    QAction* mniHighlight = nullptr;
    // "&Help"
    QAction* mniHelpContents = nullptr;
    QAction* mniHelpSearch = nullptr;
    QAction* mniHelpHowTo = nullptr;
    QAction* mniCheckForUpdates = nullptr;
    QAction* mniNews = nullptr;
    QAction* mniAbout = nullptr;
    // Macro group of the tool bar
    QAction* btnOpenMacro = nullptr;
    QAction* btnNewMacro = nullptr;
    QAction* btnRecordMacro = nullptr;
    QAction* btnStopMacroRecording = nullptr;
    QAction* btnPlayMacro = nullptr;
    // "Annotate" panel bar
    QAction* btnAddAnnotation = nullptr;
    QAction* btnClearAnnotation = nullptr;
};

// Commands and menu refreshes that other parts of the program supply. Each
// runs guarded: an error it throws ends at the top-level error handler.
// The capture-file commands are the window's own (Capture()).
struct TMainWindowHooks {
    std::function<void()> mniQuickStartClick;
    std::function<void()> mniNewProjectClick;
    std::function<void()> mniOpenProjectClick;
    std::function<void()> mniSaveProjectClick;
    std::function<void()> mniSaveProjectAsClick;
    std::function<void()> mniMonitorModeClick;
    std::function<void()> mniPropertiesClick;
    std::function<void()> mniFindClick;
    std::function<void()> mniFindNextClick;
    // "Save action trace to capture file" clicked; the engine already has
    // the new state (MonitorEngine::EmbedTrace).
    std::function<void(bool checked)> btnSaveTraceClick;
    // "Reconnect lost devices" clicked; the engine already has the new state.
    std::function<void(bool checked)> mniReconnectClick;
    std::function<void()> mniAnnotateClick;
    std::function<void()> mniFontClick;
    std::function<void()> btnOpenMacroClick;
    std::function<void()> btnNewMacroClick;
    std::function<void()> btnRecordMacroClick;
    std::function<void()> btnStopMacroRecordingClick;
    std::function<void()> btnPlayMacroClick;
    // Menu refreshes as the menus open: "&File" after the window has set its
    // capture-file items, and "&Search" (the find items).
    std::function<void()> mniFileClick;
    std::function<void()> mniSearchClick;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 1002;
    static constexpr int DesignHeight = 642;

    // The program's window on two serial devices.
    explicit TfrmMain(QWidget* parent = nullptr);
    // On the given ports (tests pass scripted ones).
    TfrmMain(std::unique_ptr<SerialPort> dte, std::unique_ptr<SerialPort> dce, QWidget* parent = nullptr);
    ~TfrmMain() override;

    MonitorEngine& Engine() { return *m_engine; }
    // The capture file with its commands, the recent-files list and the
    // texts that show the capture state.
    CaptureController& Capture() { return *m_capture; }
    // Monitor mode: its settings, timer and rotations.
    MonitorModeRotation& MonitorMode() { return *m_monitorMode; }
    // Reviewing capture files: "Review capture file ...", the recent-files
    // entries and a file named on the command line.
    CaptureReview& Review() { return *m_review; }
    // The "&Search" menu's commands and its find dialog.
    TDisplayFinder& Finder() { return *m_finder; }
    const TMainActions& Actions() const { return m_actions; }
    TMainWindowHooks& CommandHooks() { return m_commandHooks; }

    TDataDisplay& lbxComms() { return *m_lbxComms; }
    TTracePanel& Memo1() { return *m_memo1; }
    TSendPanel& SendPanel() { return *m_sendPanel; }
    TLineStatesPanel& LineStatesPanel() { return *m_lineStates; }
    QPlainTextEdit& AnnotationMemo() { return *m_annotationMemo; }

    TDockPanel* dpData() const { return m_dpData; }
    TDockPanel* dpTraceActions() const { return m_dpTraceActions; }
    TDockPanel* dpSendString() const { return m_dpSendString; }
    TDockPanel* dpAnnotate() const { return m_dpAnnotate; }
    TDockPanel* dpLineStates() const { return m_dpLineStates; }
    // The strips holding collapsed panels at the right and bottom edges.
    TDockEdgeStrip* RightStrip() const { return m_rightStrip; }
    TDockEdgeStrip* BottomStrip() const { return m_bottomStrip; }

    QMenu* FileMenu() const { return m_mnuFile; }
    QMenu* SearchMenu() const { return m_mnuSearch; }
    QMenu* WatchMenu() const { return m_mnuWatch; }
    QMenu* OptionsMenu() const { return m_mnuOptions; }
    QMenu* HelpMenu() const { return m_mnuHelp; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    QToolBar* SpeedBar() const { return m_speedBar; }
    QToolBar* CaptureControlBar() const { return m_captureControlBar; }

    // Status bar panels: 0 the hint, 1 the capture state, 2 the capture file.
    QLabel* StatusPanel(int index) const;
    void SetCaptureStatePanel(const QString& text);
    void SetFileNamePanel(const QString& text);
    // The recent-files list of the "&File" menu, newest first.
    void SetRecentFiles(const QStringList& files);
    QStringList RecentFiles() const;

    // --- Commands.
    void ButtonOpenClick();
    void ButtonCloseClick();
    void btnDeviceParamsClick();
    void btnExitClick();
    void btnClearClick();
    void mniTraceActionsClick();
    void mniSendStringClick();
    void mniAboutClick();
    // "&Help": the manual in the help window, from its top, at its search
    // field, or at its section on using help.
    void mniHelpContentsClick();
    void mniHelpSearchClick();
    void mniHelpHowToClick();
    // The help window, once a help command has opened it.
    THelpWindow* HelpWindow() const { return m_helpWindow; }
    // Menu refreshes: "&Options" and "&Watch" as they open.
    void btnOptionsClick();
    void btnCaptureClick();
    // "&File" opens: "Open capture file ..." while capture is off, "Close
    // capture file" while it is on or monitor mode runs (which it ends).
    void mniFileClick();

    void ShowSendPanel(bool show);

    // Sets every shared command to what its rule says now (the rules the
    // menus apply as they open), so the tool bar and the shortcuts never
    // offer what a menu would refuse, nor refuse what it would offer; and
    // the empty display's hint to the ports as configured. Runs after every
    // command and whenever monitoring or capture starts or stops; the find
    // items also follow the display gaining its first line or being emptied.
    void RefreshStates();

    // --- Highlight themes.
    // The highlighter editor: given the theme in force, returns the theme
    // selected there, or an empty text when it was closed without one.
    using ThemeEditor = std::function<QString(QWidget* parent, const QString& currentTheme)>;
    void SetThemeEditor(ThemeEditor editor);
    // "Highlight ...": runs the editor and puts the selected theme in force;
    // without a selection nothing changes.
    void dxBarHighlighterClick();
    // Rebuilds the display's keyword list from the named theme (false when
    // there is none), and has the display mark its lines anew.
    bool LoadHighlightKeywords(const QString& theme);
    void ApplyHighlighting();
    // A theme chosen by name: an empty name changes nothing; otherwise it
    // becomes the theme in force, or none when it cannot be found.
    void ChooseTheme(const QString& theme);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createPanels();
    void createStatusBar();
    void installHooks();
    void centreOnScreen();

    QAction* newAction(QAction*& slot, const QString& name, const QString& caption,
                       const QKeySequence& shortcut = {});
    // Runs handler guarded whenever action is triggered.
    void bind(QAction* action, std::function<void()> handler);
    void bindHook(QAction* action, std::function<void()> TMainWindowHooks::*hook);
    void updateStartStop(bool monitoring);
    void refreshCaptureFileItems();
    // "Find ..." and "Find next": the "&Search" menu's rule.
    void refreshFindItems();
    THelpWindow& helpWindow();

    std::unique_ptr<MonitorEngine> m_engine;
    // Goes before the engine whose hooks it fills.
    std::unique_ptr<CaptureController> m_capture;
    // Goes before the capture controller whose timer hook it fills.
    std::unique_ptr<MonitorModeRotation> m_monitorMode;
    std::unique_ptr<CaptureReview> m_review;
    ThemeEditor m_themeEditor;
    TMainActions m_actions;
    TMainWindowHooks m_commandHooks;
    bool m_shown = false;

    QMenu* m_mnuFile = nullptr;
    QMenu* m_mnuSearch = nullptr;
    QMenu* m_mnuWatch = nullptr;
    QMenu* m_mnuOptions = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QMenu* m_popupMenu = nullptr;
    QAction* m_recentFilesEnd = nullptr;
    QList<QAction*> m_recentFileActions;
    QToolBar* m_speedBar = nullptr;
    QToolBar* m_captureControlBar = nullptr;

    TDataDisplay* m_lbxComms = nullptr;
    TDisplayFinder* m_finder = nullptr;
    TTracePanel* m_memo1 = nullptr;
    TSendPanel* m_sendPanel = nullptr;
    TLineStatesPanel* m_lineStates = nullptr;
    QPlainTextEdit* m_annotationMemo = nullptr;
    TDockPanel* m_dpData = nullptr;
    TDockPanel* m_dpTraceActions = nullptr;
    TDockPanel* m_dpSendString = nullptr;
    TDockPanel* m_dpAnnotate = nullptr;
    TDockPanel* m_dpLineStates = nullptr;
    TDockEdgeStrip* m_rightStrip = nullptr;
    TDockEdgeStrip* m_bottomStrip = nullptr;

    QLabel* m_statusPanels[3] = {};
    QLabel* m_waitingPanel = nullptr;   // "Waiting for COMn (path)" while a side waits
    THelpWindow* m_helpWindow = nullptr;
};

// A command's hint: its caption without "&" and without "...", so that a
// command opening a dialog ends in a blank ("Open capture file ").
QString HintOf(const QString& caption);

} // namespace qv
