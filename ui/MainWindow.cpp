/*
 * Builds the serial monitor's main window and wires it to the monitoring engine, the capture
 * controller, monitor mode and capture review. The constructor creates the actions, dock panels,
 * menus, tool bars and status bar in that order. It then installs the hooks and connections
 * through which those parts call back into the window. Commands connected through bind run inside
 * RunGuarded and are then followed by RefreshStates, which recomputes the enabled and checked
 * state of the items from the engine, the capture controller and the finder. Settings are read
 * only on the first show, once other parts have filled their hooks.
 */
#include "ui/MainWindow.h"

#include "engine/DevicePort.h"
#include "files/CaptureController.h"
#include "files/CaptureReview.h"
#include "files/HighlightTheme.h"
#include "files/MonitorMode.h"
#include "files/ProjectFile.h"
#include "engine/TopLevelError.h"
#include "ui/Application.h"
#include "ui/CaptureDialogs.h"
#include "ui/DataDisplay.h"
#include "ui/DeviceParametersDialog.h"
#include "ui/DockPanels.h"
#include "ui/EmptyDisplayHint.h"
#include "ui/HelpWindow.h"
#include "ui/FindDialog.h"
#include "ui/LineStatesPanel.h"
#include "ui/MessagePresenter.h"
#include "ui/MonitorModeDialog.h"
#include "ui/PasteGuard.h"
#include "ui/SendPanel.h"
#include "ui/TracePanel.h"
#include "ui/HighlighterDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

QIcon themedIcon(const QWidget* widget, const char* name, QStyle::StandardPixmap fallback)
{
    // The named icon comes from the desktop theme; when the theme lacks it, the widget's style
    // supplies the fallback.
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

// Start and Stop carry the usual player marks in strong colours, so the
// state of the monitor reads at a glance.
QIcon paintedIcon(bool start)
{
    // Both marks are drawn on a 24x24 transparent pixmap: Start is a green triangle pointing
    // right, Stop is a red rounded square. The speed bar shows them at 20x20.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (start) {
        painter.setPen(QPen(QColor(0x1e, 0x7a, 0x1e), 1.2));
        painter.setBrush(QColor(0x3c, 0xb0, 0x3c));
        painter.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(20, 12), QPointF(6, 20)}));
    } else {
        painter.setPen(QPen(QColor(0x8a, 0x1c, 0x1c), 1.2));
        painter.setBrush(QColor(0xcc, 0x33, 0x33));
        painter.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5);
    }
    return QIcon(pixmap);
}

} // namespace

QString HintOf(const QString& caption)
{
    // For example, "Save configuration &As ..." becomes "Save configuration As ": the ampersand
    // and the dots go, but the space before the dots stays. That is why callers trim the text for
    // tool tips.
    QString hint = caption;
    hint.remove(u'&');
    hint.remove(QStringLiteral("..."));
    return hint;
}

TfrmMain::TfrmMain(QWidget* parent)
    : TfrmMain(std::make_unique<DevicePort>(), std::make_unique<DevicePort>(), parent)
{
}

// The capture controller, monitor mode and review are each given the engine, and the last two also
// the capture controller, so those must be built before them.
TfrmMain::TfrmMain(std::unique_ptr<SerialPort> dte, std::unique_ptr<SerialPort> dce, QWidget* parent)
    : QMainWindow(parent)
    , m_engine(std::make_unique<MonitorEngine>(std::move(dte), std::move(dce)))
    , m_capture(std::make_unique<CaptureController>(*m_engine))
    , m_monitorMode(std::make_unique<MonitorModeRotation>(*m_engine, *m_capture))
    , m_review(std::make_unique<CaptureReview>(*m_engine, *m_capture))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(InitialWindowTitle());
    // Dialogs of the window and the About box show it too.
    setWindowIcon(themedIcon(this, "modem", QStyle::SP_ComputerIcon));
    // Errors that reach the top of an event handler end here from now on.
    InstallWindowErrorHandler(this);

    // The order matters. createMenus puts the data display's copy and select-all actions into the
    // popup menu, so the panels must exist first. installHooks needs the display, the trace panel
    // and the actions too.
    createActions();
    createPanels();
    createMenus();
    createToolBars();
    createStatusBar();
    installHooks();

    // RefreshStates runs once now, so the items start in the engine's current state, and again
    // every time monitoring starts or stops.
    connect(m_engine.get(), &MonitorEngine::monitoringChanged, this, &TfrmMain::RefreshStates);
    RefreshStates();
    resize(DesignWidth, DesignHeight);
    centreOnScreen();
}

TfrmMain::~TfrmMain()
{
    // The engine is told first, while the display and trace panel still receive its output; the
    // sinks are cleared after that.
    RunGuarded([this] { m_engine->WindowDestroying(); });
    // The engine goes before the widgets it writes to.
    m_engine->SetDisplaySink(nullptr);
    m_engine->SetTraceSink(nullptr);
}

// --- Engine hooks ---------------------------------------------------------

// The operations the engine asks of the window. The capture controller has
// filled the capture-file hooks (OpenCaptureFileCommand, CloseCaptureFile,
// WriteCaptureHeader, AppendCaptureText); monitor mode fills
// LoadMonitorMode, and the settings files LoadGlobalSettings,
// LoadConfiguration and SaveConfiguration.
void TfrmMain::installHooks()
{
    // Monitored data goes to the data display and trace text to the trace panel; the destructor
    // clears both again.
    m_engine->SetDisplaySink(m_lbxComms);
    m_engine->SetTraceSink(m_memo1);

    // The controller only asks for a file or a Yes/No answer; the window decides how to ask. In
    // the confirmation, anything but Yes counts as No.
    m_capture->SetFileChooser([this](const QString& proposedFile, const QString& startFolder) {
        return ChooseCaptureFile(this, proposedFile, startFolder);
    });
    m_capture->SetConfirmation([this](const QString& question) {
        return QMessageBox::question(this, QApplication::applicationName(), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    });
    // The controller's signals set the window title, status panel 2 and the recent-files list in
    // the File menu.
    connect(m_capture.get(), &CaptureController::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(m_capture.get(), &CaptureController::fileNamePanelChanged, this, &TfrmMain::SetFileNamePanel);
    connect(m_capture.get(), &CaptureController::recentFilesChanged, this, &TfrmMain::SetRecentFiles);
    connect(m_capture.get(), &CaptureController::captureError, this,
            [this](const QString& message) { ShowMessage(this, message); });

    connect(m_monitorMode.get(), &MonitorModeRotation::unavailableFolder, this,
            [this](const QString& message) { ShowMessage(this, message); });
    m_commandHooks.mniMonitorModeClick = [this] { RunMonitorMode(this, *m_monitorMode); };

    // The review loads a file into the data display through LoadLines and passes the done callback
    // on to it. CaretToStart moves the caret and view to the first line. Problems appear in status
    // panel 2, the same panel that shows the capture file name.
    m_review->ChooseFile = [this](const QString& proposedFile, const QString& startFolder) {
        return ChooseReviewFile(this, proposedFile, startFolder);
    };
    m_review->LoadLines = [this](std::unique_ptr<QIODevice> file, CaptureReview::LoadDone done) {
        m_lbxComms->LoadLines(std::move(file), std::move(done));
    };
    m_review->CaretToStart = [this] {
        m_lbxComms->SetCaretPosition({});
        m_lbxComms->EnsureVisible({});
    };
    m_review->ChooseTheme = [this](const QString& theme) { ChooseTheme(theme); };
    m_review->ShowProblem = [this](const QString& text) { SetFileNamePanel(text); };
    // dxBarHighlighterClick opens EditHighlightThemes by default; SetThemeEditor can replace it,
    // and with an empty editor the Highlight command does nothing.
    SetThemeEditor(&EditHighlightThemes);

    EngineHooks& hooks = m_engine->Hooks();
    hooks.LoadMonitorMode = [this] {
        // Monitor mode settings are read from the configuration ini each time the engine asks.
        m_monitorMode->MonitorMode().LoadConfig(LoadMonitorModeConfig(ConfigIniForReading()));
    };
    hooks.ShowSendPanel = [this](bool show) { ShowSendPanel(show); };
    // Every open and close of the capture file ends here.
    hooks.ShowCaptureState = [this](const QString& text) {
        // Items are refreshed too, because opening or closing the file changes which capture-file
        // items are enabled.
        SetCaptureStatePanel(text);
        RefreshStates();
    };
    hooks.ShowDeviceParameters = [this](SerialPort& dte, SerialPort& dce, TCaptureSettings& settings) {
        ShowDeviceParameters(this, dte, dce, settings);
    };

    // The finder needs both the display and the engine. Find and Find next are refreshed when the
    // Search menu opens and whenever the display becomes empty or non-empty.
    m_finder = new TDisplayFinder(*m_lbxComms, *m_engine, this);
    m_commandHooks.mniFindClick = [this] { m_finder->mniFindClick(); };
    m_commandHooks.mniFindNextClick = [this] { m_finder->mniFindNextClick(); };
    m_commandHooks.mniSearchClick = [this] { refreshFindItems(); };
    connect(m_lbxComms, &TLineView::EmptinessChanged, this, &TfrmMain::refreshFindItems);
}

// --- Construction -----------------------------------------------------------

QAction* TfrmMain::newAction(QAction*& slot, const QString& name, const QString& caption,
                             const QKeySequence& shortcut)
{
    // The action is parented to the window, stored in the caller's slot and returned, so one call
    // can be passed straight to bind. Its status tip and tool tip come from the caption through
    // HintOf.
    slot = new QAction(caption, this);
    slot->setObjectName(name);
    slot->setStatusTip(HintOf(caption));
    slot->setToolTip(HintOf(caption).trimmed());
    if (!shortcut.isEmpty())
        slot->setShortcut(shortcut);
    // Shortcuts work wherever the focus is in the window, also for commands
    // shown only on a hidden bar.
    addAction(slot);
    return slot;
}

void TfrmMain::bind(QAction* action, std::function<void()> handler)
{
    // The handler is moved into the connection's lambda. After each run, RefreshStates updates
    // menus and buttons, so a command that changes the engine or the capture file shows its effect
    // at once.
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        RunGuarded(handler);
        RefreshStates();
    });
}

void TfrmMain::bindHook(QAction* action, std::function<void()> TMainWindowHooks::*hook)
{
    // The hook is read through the member pointer when the action fires, not when it is bound.
    // Hooks assigned after createActions, such as the macro ones, therefore still run.
    bind(action, [this, hook] { CallHook(m_commandHooks.*hook); });
}

void TfrmMain::createActions()
{
    TMainActions& a = m_actions;
    // "&File"
    bindHook(newAction(a.mniQuickStart, "mniQuickStart", "Quick start ..."), &TMainWindowHooks::mniQuickStartClick);
    bindHook(newAction(a.mniNewProject, "mniNewProject", "&New configuration"), &TMainWindowHooks::mniNewProjectClick);
    bindHook(newAction(a.mniOpenProject, "mniOpenProject", "&Open configuration ..."),
             &TMainWindowHooks::mniOpenProjectClick);
    bindHook(newAction(a.mniSaveProject, "mniSaveProject", "&Save configuration"), &TMainWindowHooks::mniSaveProjectClick);
    bindHook(newAction(a.mniSaveProjectAs, "mniSaveProjectAs", "Save configuration &As ..."),
             &TMainWindowHooks::mniSaveProjectAsClick);
    // Ctrl+O is the one shortcut of the File group that opens something; the review command uses
    // Ctrl+R.
    bind(newAction(a.btnOpenCaptureFile, "btnOpenCaptureFile", "Open capture file ...", QKeySequence("Ctrl+O")),
         [this] { m_capture->btnOpenCaptureFileClick(); });
    bindHook(newAction(a.mniMonitorMode, "mniMonitorMode", "Open in monitor mode ..."),
             &TMainWindowHooks::mniMonitorModeClick);
    bind(newAction(a.btnCloseCaptureFile, "btnCloseCaptureFile", "Close capture file"),
         [this] { m_capture->CloseCaptureFile(); });
    bind(newAction(a.btnReviewCaptureFile, "btnReviewCaptureFile", "Review capture file ...", QKeySequence("Ctrl+R")),
         [this] { m_review->mniReviewCaptureFileClick(); });
    bindHook(newAction(a.mniProperties, "mniProperties", "Properties", QKeySequence("Ctrl+P")),
             &TMainWindowHooks::mniPropertiesClick);
    bind(newAction(a.btnExit, "btnExit", "E&xit"), [this] { btnExitClick(); });

    // "&Search"
    bindHook(newAction(a.mniFind, "mniFind", "Find ...", QKeySequence("Ctrl+F")), &TMainWindowHooks::mniFindClick);
    bindHook(newAction(a.mniFindNext, "mniFindNext", "Find next", QKeySequence(Qt::Key_F3)),
             &TMainWindowHooks::mniFindNextClick);

    // "&Watch"
    bind(newAction(a.btnStartCapture, "btnStartCapture", "S&tart", QKeySequence("Ctrl+S")), [this] { ButtonOpenClick(); });
    bind(newAction(a.btnStop, "btnStop", "Sto&p", QKeySequence("Ctrl+Q")), [this] { ButtonCloseClick(); });
    a.btnStartCapture->setStatusTip(QStringLiteral("Start"));
    a.btnStop->setStatusTip(QStringLiteral("Stop"));

    // "&Options"
    bind(newAction(a.btnDeviceParams, "btnDeviceParams", "&Device parameters ...", QKeySequence("Ctrl+D")),
         [this] { btnDeviceParamsClick(); });
    bind(newAction(a.btnClear, "btnClear", "&Clear"), [this] { btnClearClick(); });
    bind(newAction(a.mniTraceActions, "mniTraceActions", "Trace actions", QKeySequence("Ctrl+T")),
         [this] { mniTraceActionsClick(); });
    a.mniTraceActions->setCheckable(true);
    newAction(a.btnSaveTrace, "btnSaveTrace", "Save action trace to capture file");
    a.btnSaveTrace->setCheckable(true);
    // This is connected directly rather than through bind because the handler needs the new
    // checked state, and no RefreshStates follows. The engine gets the state first, then the hook
    // gets the same state.
    connect(a.btnSaveTrace, &QAction::triggered, this, [this](bool checked) {
        RunGuarded([this, checked] {
            m_engine->SetEmbedTrace(checked);
            CallHook(m_commandHooks.btnSaveTraceClick, checked);
        });
    });
    newAction(a.mniReconnect, "mniReconnect", "Reconnect lost devices");
    a.mniReconnect->setCheckable(true);
    a.mniReconnect->setStatusTip(QStringLiteral("Wait for a device that goes away and go on when it is back"));
    // Built the same way as Save action trace: the engine is told first, then the hook.
    connect(a.mniReconnect, &QAction::triggered, this, [this](bool checked) {
        RunGuarded([this, checked] {
            m_engine->SetReconnectLostDevices(checked);
            CallHook(m_commandHooks.mniReconnectClick, checked);
        });
    });
    bindHook(newAction(a.mniAnnotate, "mniAnnotate", "Annotate ...", QKeySequence("Ctrl+A")),
             &TMainWindowHooks::mniAnnotateClick);
    // Annotate stays out of menus and tool bars until something makes it visible again.
    a.mniAnnotate->setVisible(false);
    bind(newAction(a.mniSendString, "mniSendString", "Send a string ..."), [this] { mniSendStringClick(); });
    // It starts disabled; btnOptionsClick enables it when the engine's SendStringEnabled says so.
    a.mniSendString->setEnabled(false);
    bindHook(newAction(a.mniFont, "mniFont", "Font ..."), &TMainWindowHooks::mniFontClick);
    bind(newAction(a.mniHighlight, "mniHighlight", "Highlight ..."), [this] { dxBarHighlighterClick(); });

    // "&Help"
    bind(newAction(a.mniHelpContents, "mniHelpContents", "&Contents ..."), [this] { mniHelpContentsClick(); });
    bind(newAction(a.mniHelpSearch, "mniHelpSearch", "&Search for help on ..."), [this] { mniHelpSearchClick(); });
    bind(newAction(a.mniHelpHowTo, "mniHelpHowTo", "&How to use help ..."), [this] { mniHelpHowToClick(); });
    // There is no update service to ask.
    newAction(a.mniCheckForUpdates, "mniCheckForUpdates", "Check for updates ...")->setEnabled(false);
    newAction(a.mniNews, "mniNews", "Zebrik News ...")->setVisible(false);
    bind(newAction(a.mniAbout, "mniAbout", "&About ..."), [this] { mniAboutClick(); });

    // Macro group of the tool bar
    bindHook(newAction(a.btnOpenMacro, "btnOpenMacro", "Open Macro"), &TMainWindowHooks::btnOpenMacroClick);
    bindHook(newAction(a.btnNewMacro, "btnNewMacro", "New macro"), &TMainWindowHooks::btnNewMacroClick);
    bindHook(newAction(a.btnRecordMacro, "btnRecordMacro", "Record"), &TMainWindowHooks::btnRecordMacroClick);
    bindHook(newAction(a.btnStopMacroRecording, "btnStopMacroRecording", "Stop macro recording"),
             &TMainWindowHooks::btnStopMacroRecordingClick);
    bindHook(newAction(a.btnPlayMacro, "btnPlayMacro", "Play macro"), &TMainWindowHooks::btnPlayMacroClick);
    // Record, Stop and Play start disabled, so only Open and New can be used until TMacroCommands
    // sets the items after a file is chosen.
    a.btnRecordMacro->setEnabled(false);
    a.btnStopMacroRecording->setEnabled(false);
    a.btnPlayMacro->setEnabled(false);

    // "Annotate" panel bar
    newAction(a.btnAddAnnotation, "btnAddAnnotation", "Add");
    newAction(a.btnClearAnnotation, "btnClearAnnotation", "Clear");

    // Icons without a themed name are drawn by paintedIcon; every other icon falls back to a style
    // icon.
    a.btnOpenCaptureFile->setIcon(themedIcon(this, "document-open", QStyle::SP_DialogOpenButton));
    a.btnClear->setIcon(themedIcon(this, "edit-delete", QStyle::SP_DialogResetButton));
    a.btnStartCapture->setIcon(paintedIcon(true));
    a.btnStop->setIcon(paintedIcon(false));
    a.btnCloseCaptureFile->setIcon(themedIcon(this, "window-close", QStyle::SP_DialogCloseButton));
    a.mniAnnotate->setIcon(themedIcon(this, "accessories-text-editor", QStyle::SP_FileDialogContentsView));
    a.mniSendString->setIcon(themedIcon(this, "mail-send", QStyle::SP_ArrowForward));
    a.btnReviewCaptureFile->setIcon(themedIcon(this, "document-print-preview", QStyle::SP_FileDialogDetailedView));
    a.mniHighlight->setIcon(themedIcon(this, "preferences-desktop-theme", QStyle::SP_FileDialogInfoView));
    a.btnDeviceParams->setIcon(themedIcon(this, "preferences-system", QStyle::SP_ComputerIcon));
    a.btnOpenMacro->setIcon(themedIcon(this, "folder-open", QStyle::SP_DirOpenIcon));
    a.btnNewMacro->setIcon(themedIcon(this, "document-new", QStyle::SP_FileIcon));
    a.btnRecordMacro->setIcon(themedIcon(this, "media-record", QStyle::SP_DialogYesButton));
    a.btnStopMacroRecording->setIcon(themedIcon(this, "process-stop", QStyle::SP_BrowserStop));
    a.btnPlayMacro->setIcon(themedIcon(this, "system-run", QStyle::SP_MediaSeekForward));
}

void TfrmMain::createMenus()
{
    const TMainActions& a = m_actions;
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFile->addAction(a.mniQuickStart);
    m_mnuFile->addSeparator();
    m_mnuFile->addActions({a.mniNewProject, a.mniOpenProject, a.mniSaveProject, a.mniSaveProjectAs});
    m_mnuFile->addSection(QStringLiteral("Capture File"));
    m_mnuFile->addActions({a.btnOpenCaptureFile, a.mniMonitorMode, a.btnCloseCaptureFile, a.btnReviewCaptureFile});
    // The recent-files list goes before this line.
    m_recentFilesEnd = m_mnuFile->addSeparator();
    m_mnuFile->addAction(a.mniProperties);
    m_mnuFile->addSeparator();
    m_mnuFile->addAction(a.btnExit);
    // Each time the menu opens, the capture-file items are recomputed and then the mniFileClick
    // hook runs.
    connect(m_mnuFile, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { mniFileClick(); }); });

    m_mnuSearch = menuBar()->addMenu(QStringLiteral("&Search"));
    m_mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
    m_mnuSearch->addActions({a.mniFind, a.mniFindNext});
    // Opening Search runs the mniSearchClick hook, which installHooks sets to refresh Find and
    // Find next.
    connect(m_mnuSearch, &QMenu::aboutToShow, this, [this] {
        RunGuarded([this] {
            CallHook(m_commandHooks.mniSearchClick);
        });
    });

    m_mnuWatch = menuBar()->addMenu(QStringLiteral("&Watch"));
    m_mnuWatch->setObjectName(QStringLiteral("mnuWatch"));
    m_mnuWatch->addActions({a.btnStartCapture, a.btnStop});
    // Opening Watch only brings the Trace actions check mark back in line with the engine.
    connect(m_mnuWatch, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { btnCaptureClick(); }); });

    m_mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    m_mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    m_mnuOptions->addActions({a.btnDeviceParams, a.btnClear, a.mniTraceActions, a.btnSaveTrace, a.mniReconnect,
                              a.mniAnnotate, a.mniSendString});
    m_mnuOptions->addSection(QStringLiteral("User interface"));
    m_mnuOptions->addActions({a.mniFont, a.mniHighlight});
    // Opening Options re-reads the enabled and checked state of its items from the engine.
    connect(m_mnuOptions, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { btnOptionsClick(); }); });

    m_mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuHelp->addActions({a.mniHelpContents, a.mniHelpSearch, a.mniHelpHowTo});
    m_mnuHelp->addSeparator();
    m_mnuHelp->addActions({a.mniCheckForUpdates, a.mniNews});
    m_mnuHelp->addSeparator();
    m_mnuHelp->addAction(a.mniAbout);

    // Offered on the data display by the right mouse button.
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The copy and select-all actions belong to the data display, so createPanels must have run
    // first.
    m_popupMenu->addActions({m_lbxComms->CopyAction(), m_lbxComms->SelectAllAction()});
    m_popupMenu->addSeparator();
    m_popupMenu->addActions({a.btnOpenCaptureFile, a.btnCloseCaptureFile});
    m_popupMenu->addSeparator();
    m_popupMenu->addActions({a.btnStartCapture, a.btnStop});
    m_popupMenu->addSeparator();
    m_popupMenu->addAction(a.btnClear);
    m_popupMenu->addSeparator();
    m_popupMenu->addActions({a.mniTraceActions, a.mniAnnotate});
    m_popupMenu->addSeparator();
    m_popupMenu->addActions({a.mniFont, a.mniHighlight});
    m_lbxComms->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the request position is in viewport coordinates, so it is mapped from the
    // viewport to the screen.
    connect(m_lbxComms, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popupMenu->popup(m_lbxComms->viewport()->mapToGlobal(pos)); });
}

void TfrmMain::createToolBars()
{
    const TMainActions& a = m_actions;
    m_speedBar = new QToolBar(QStringLiteral("SpeedBar"), this);
    m_speedBar->setObjectName(QStringLiteral("SpeedBar"));
    m_speedBar->setIconSize(QSize(20, 20));
    m_speedBar->addActions({a.btnOpenCaptureFile, a.btnClear, a.btnStartCapture, a.btnStop, a.btnCloseCaptureFile});
    m_speedBar->addSeparator();
    m_speedBar->addActions({a.mniAnnotate, a.mniSendString});
    m_speedBar->addSeparator();
    m_speedBar->addActions({a.btnReviewCaptureFile, a.mniHighlight});
    m_speedBar->addSeparator();
    m_speedBar->addAction(a.btnDeviceParams);
    m_speedBar->addSeparator();
    m_speedBar->addActions({a.btnOpenMacro, a.btnNewMacro, a.btnRecordMacro, a.btnStopMacroRecording, a.btnPlayMacro});
    // TMacroCommands finds this label by the name "lblMacro", so the name and the speed bar parent
    // must stay. Its text starts as the no-file text that ShowMacroFile also uses.
    auto* macroLabel = new QLabel(QStringLiteral(" Macro : none "), m_speedBar);
    macroLabel->setObjectName(QStringLiteral("lblMacro"));
    macroLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_speedBar->addWidget(macroLabel);
    addToolBar(Qt::TopToolBarArea, m_speedBar);

    // A second bar holds Start, Stop and Clear and starts hidden. It shares its actions with the
    // speed bar, so enabling an item on one bar enables it on both.
    m_captureControlBar = new QToolBar(QStringLiteral("Capture control"), this);
    m_captureControlBar->setObjectName(QStringLiteral("CaptureControl"));
    m_captureControlBar->addActions({a.btnStartCapture, a.btnStop, a.btnClear});
    addToolBar(Qt::TopToolBarArea, m_captureControlBar);
    m_captureControlBar->hide();
}

void TfrmMain::createPanels()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // The right dock area takes the bottom-right corner.
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    m_rightStrip = new TDockEdgeStrip(*this, Qt::RightDockWidgetArea);
    m_bottomStrip = new TDockEdgeStrip(*this, Qt::BottomDockWidgetArea);
    // Sends a panel to the strip of its home edge; any edge other than the right one goes to the
    // bottom strip.
    const auto collapse = [this](TDockPanel* panel) {
        (panel->HomeEdge() == Qt::RightDockWidgetArea ? m_rightStrip : m_bottomStrip)->Collapse(panel);
    };

    // "Data": the data display fills the window and stays there.
    m_dpData = new TDockPanel(QStringLiteral("Data"), QStringLiteral("dpData"), this);
    // The data panel cannot be closed, moved or floated, and as the central widget it fills the
    // remaining space.
    m_dpData->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_lbxComms = new TDataDisplay(m_dpData);
    m_dpData->setWidget(m_lbxComms);
    setCentralWidget(m_dpData);

    m_dpTraceActions = new TDockPanel(QStringLiteral("Trace actions"), QStringLiteral("dpTraceActions"), this);
    m_dpTraceActions->SetHomeEdge(Qt::RightDockWidgetArea);
    m_memo1 = new TTracePanel(m_dpTraceActions);
    m_dpTraceActions->setWidget(m_memo1);
    addDockWidget(Qt::RightDockWidgetArea, m_dpTraceActions);
    // Wide enough for a time stamp and a usual action text.
    resizeDocks({m_dpTraceActions}, {300}, Qt::Horizontal);

    m_dpSendString = new TDockPanel(QStringLiteral("Send string"), QStringLiteral("dpSendString"), this);
    m_sendPanel = new TSendPanel(*m_engine, m_dpSendString);
    m_dpSendString->setWidget(m_sendPanel);
    addDockWidget(Qt::BottomDockWidgetArea, m_dpSendString);
    // Send string stays hidden until ShowSendPanel(true). It has no home edge and is not collapsed
    // onto a strip.
    m_dpSendString->hide();

    m_dpAnnotate = new TDockPanel(QStringLiteral("Annotate"), QStringLiteral("dpAnnotate"), this);
    m_dpAnnotate->SetHomeEdge(Qt::BottomDockWidgetArea);
    auto* annotate = new QWidget(m_dpAnnotate);
    annotate->setObjectName(QStringLiteral("AnnotatePanel"));
    auto* annotateBar = new QToolBar(annotate);
    annotateBar->setObjectName(QStringLiteral("AnnotateBar"));
    annotateBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    annotateBar->addActions({m_actions.btnAddAnnotation, m_actions.btnClearAnnotation});
    m_annotationMemo = new TPasteGuarded<QPlainTextEdit>(annotate);
    m_annotationMemo->setObjectName(QStringLiteral("memAnnotation"));
    // The annotation memo uses the trace panel's default font.
    m_annotationMemo->setFont(TTracePanel::DefaultFont());
    auto* annotateLayout = new QVBoxLayout(annotate);
    annotateLayout->setContentsMargins(0, 0, 0, 0);
    annotateLayout->setSpacing(0);
    annotateLayout->addWidget(annotateBar);
    annotateLayout->addWidget(m_annotationMemo);
    m_dpAnnotate->setWidget(annotate);
    addDockWidget(Qt::BottomDockWidgetArea, m_dpAnnotate);
    m_dpAnnotate->hide();
    // Add passes the memo's whole text to the capture controller.
    bind(m_actions.btnAddAnnotation, [this] { m_capture->btnAddAnnotationClick(m_annotationMemo->toPlainText()); });
    bind(m_actions.btnClearAnnotation, [this] { m_annotationMemo->clear(); });

    m_dpLineStates = new TDockPanel(QStringLiteral("Line states"), QStringLiteral("dpLineStates"), this);
    m_dpLineStates->SetHomeEdge(Qt::BottomDockWidgetArea);
    m_lineStates = new TLineStatesPanel(m_engine->DTEComms(), m_engine->DCEComms(), m_dpLineStates);
    m_lineStates->setObjectName(QStringLiteral("LineStatesPanel"));
    m_dpLineStates->setWidget(m_lineStates);
    addDockWidget(Qt::BottomDockWidgetArea, m_dpLineStates);
    m_dpLineStates->hide();

    // The bottom panels stack, each at the window's full width.
    splitDockWidget(m_dpSendString, m_dpAnnotate, Qt::Vertical);
    splitDockWidget(m_dpAnnotate, m_dpLineStates, Qt::Vertical);

    // Send string gets no collapse connection, and the maximizer covers the other four panels
    // only.
    for (TDockPanel* panel : {m_dpTraceActions, m_dpAnnotate, m_dpLineStates})
        connect(panel, &TDockPanel::collapseRequested, this, collapse);
    auto* maximizer = new TDockMaximizer(*this);
    for (TDockPanel* panel : {m_dpData, m_dpTraceActions, m_dpAnnotate, m_dpLineStates}) {
        panel->AddCaptionButtons();
        maximizer->Add(panel);
    }
    // "Annotate" and "Line states" start hidden and auto-hiding: a tab on
    // the bottom strip opens them.
    collapse(m_dpAnnotate);
    collapse(m_dpLineStates);
}

void TfrmMain::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 shows hints, panel 1 shows the capture state in bold, and panel 2 shows the file
    // name or a review problem. The first two are fixed at 200 and 100 pixels; panel 2 starts at
    // 200 and takes the stretch.
    static const int widths[3] = {200, 100, 200};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setContentsMargins(4, 0, 4, 0);
        if (i < 2)
            panel->setFixedWidth(widths[i]);
        statusBar()->addWidget(panel, i == 2 ? 1 : 0);
        m_statusPanels[i] = panel;
    }
    // The waiting panel sits at the right end as a permanent widget and is shown only while the
    // engine's WaitingText is non-empty.
    m_waitingPanel = new QLabel(this);
    m_waitingPanel->setObjectName(QStringLiteral("StatusWaiting"));
    m_waitingPanel->setContentsMargins(4, 0, 4, 0);
    m_waitingPanel->hide();
    statusBar()->addPermanentWidget(m_waitingPanel);
    connect(m_engine.get(), &MonitorEngine::waitingChanged, this, [this] {
        const QString text = m_engine->WaitingText();
        m_waitingPanel->setText(text);
        m_waitingPanel->setVisible(!text.isEmpty());
    });
    QFont bold = m_statusPanels[1]->font();
    bold.setBold(true);
    m_statusPanels[1]->setFont(bold);
    // The capture state is shown once now; after that, the ShowCaptureState hook updates it.
    SetCaptureStatePanel(m_engine->CaptureStateText());
}

void TfrmMain::centreOnScreen()
{
    // Centres the window's size, without its frame, on the available area of the primary screen.
    // Without a primary screen the window stays where it is.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// --- Window events ----------------------------------------------------------

bool TfrmMain::event(QEvent* event)
{
    // The hint of the control under the mouse goes to panel 0, leaving the
    // other panels in view.
    if (event->type() == QEvent::StatusTip) {
        // Returning true keeps the base class from showing the tip as a status bar message.
        m_statusPanels[0]->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown makes this run only once; a later show after hiding only calls the base class.
    if (m_shown)
        return;
    m_shown = true;
    // The creation steps that read settings run here, once the other parts
    // have filled their hooks, followed by the first-show steps.
    RunGuarded([this] {
        m_engine->WindowCreated();
        m_engine->WindowFirstShown();
    });
    // The check marks are set only after the engine has read its settings. setChecked does not
    // emit triggered, so the engine is not told again.
    m_actions.btnSaveTrace->setChecked(m_engine->EmbedTrace());
    m_actions.mniReconnect->setChecked(m_engine->ReconnectLostDevices());
    RefreshStates();
}

// --- Status bar and lists ---------------------------------------------------

QLabel* TfrmMain::StatusPanel(int index) const
{
    // Any index outside 0 to 2 gives nullptr.
    return index >= 0 && index < 3 ? m_statusPanels[index] : nullptr;
}

void TfrmMain::SetCaptureStatePanel(const QString& text)
{
    m_statusPanels[1]->setText(text);
}

void TfrmMain::SetFileNamePanel(const QString& text)
{
    m_statusPanels[2]->setText(text);
}

void TfrmMain::SetRecentFiles(const QStringList& files)
{
    // The old actions are deleted first, so the menu holds only the new list. For example, files
    // {a, b} give "&1 a" and "&2 b". Each is inserted before the separator in turn, so the list
    // keeps its order, and each file is kept in data() for RecentFiles.
    qDeleteAll(m_recentFileActions);
    m_recentFileActions.clear();
    int number = 0;
    for (const QString& file : files) {
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(++number).arg(file), m_mnuFile);
        action->setObjectName(QStringLiteral("mniRecentFile%1").arg(number));
        action->setData(file);
        action->setStatusTip(QStringLiteral("List of Recently Used Files"));
        // The file name is captured by value, so the action still works after the list passed in
        // goes away.
        connect(action, &QAction::triggered, this, [this, file] {
            RunGuarded([this, file] { m_review->dxBarMRUListClick(file); });
            RefreshStates();
        });
        m_mnuFile->insertAction(m_recentFilesEnd, action);
        m_recentFileActions << action;
    }
}

QStringList TfrmMain::RecentFiles() const
{
    QStringList files;
    for (const QAction* action : m_recentFileActions)
        files << action->data().toString();
    return files;
}

// --- Commands ---------------------------------------------------------------

void TfrmMain::updateStartStop(bool monitoring)
{
    // Exactly one of Start and Stop is enabled at a time.
    m_actions.btnStartCapture->setEnabled(!monitoring);
    m_actions.btnStop->setEnabled(monitoring);
}

void TfrmMain::ButtonOpenClick()
{
    m_engine->ButtonOpenClick();
}

void TfrmMain::ButtonCloseClick()
{
    m_engine->ButtonCloseClick();
}

void TfrmMain::btnDeviceParamsClick()
{
    m_engine->btnDeviceParamsClick();
}

void TfrmMain::btnExitClick()
{
    close();
}

void TfrmMain::btnClearClick()
{
    m_engine->btnClearClick();
}

void TfrmMain::mniTraceActionsClick()
{
    m_engine->mniTraceActionsClick();
    // The engine owns the trace state; the check mark is read back rather than toggled, so it
    // shows whatever the engine decided.
    m_actions.mniTraceActions->setChecked(m_engine->TraceActionsChecked());
}

void TfrmMain::mniSendStringClick()
{
    m_engine->PrepareSendString();
    // The target is saved before ShowSendPanel refills the panel and is passed to SelectTarget
    // afterwards.
    const QString target = m_sendPanel->Target();
    ShowSendPanel(true);
    m_sendPanel->SelectTarget(target);
}

void TfrmMain::mniAboutClick()
{
    QMessageBox::about(this, QStringLiteral("About Quorvane"),
                       QStringLiteral("<p><b>Quorvane</b> %1</p><p>A monitor for RS-232 serial links.</p>")
                           .arg(QApplication::applicationVersion()));
}

void TfrmMain::btnOptionsClick()
{
    // Also called by RefreshStates, so the Options items follow the engine after every bound
    // command.
    m_actions.btnDeviceParams->setEnabled(m_engine->DeviceParametersEnabled());
    m_actions.mniTraceActions->setChecked(m_engine->TraceActionsChecked());
    m_actions.mniSendString->setEnabled(m_engine->SendStringEnabled());
}

void TfrmMain::mniFileClick()
{
    refreshCaptureFileItems();
    CallHook(m_commandHooks.mniFileClick);
}

void TfrmMain::refreshCaptureFileItems()
{
    m_actions.btnOpenCaptureFile->setEnabled(m_capture->OpenCaptureFileEnabled());
    // Close is also enabled while monitor mode runs.
    m_actions.btnCloseCaptureFile->setEnabled(m_capture->CloseCaptureFileEnabled() || m_monitorMode->Running());
}

void TfrmMain::refreshFindItems()
{
    // Both search items follow the finder's single answer.
    const bool enabled = m_finder->FindEnabled();
    m_actions.mniFind->setEnabled(enabled);
    m_actions.mniFindNext->setEnabled(enabled);
}

void TfrmMain::RefreshStates()
{
    // This gathers every item whose state comes from the engine, the capture controller or the
    // finder. The empty-display hint is rebuilt from both ports and the capture settings each
    // time.
    updateStartStop(m_engine->Monitoring());
    btnOptionsClick();
    refreshCaptureFileItems();
    refreshFindItems();
    m_lbxComms->SetEmptyHint(
        EmptyDisplayHint(m_engine->DTEComms(), m_engine->DCEComms(), m_engine->CaptureSettings()));
}

THelpWindow& TfrmMain::helpWindow()
{
    // The help window is created on first use with the manual's file name, as a child of the main
    // window, and then reused.
    if (!m_helpWindow)
        m_helpWindow = new THelpWindow(ManualFileName(), this);
    return *m_helpWindow;
}

void TfrmMain::mniHelpContentsClick()
{
    helpWindow().ShowContents();
}

void TfrmMain::mniHelpSearchClick()
{
    helpWindow().ShowSearch();
}

void TfrmMain::mniHelpHowToClick()
{
    helpWindow().ShowHowToUseHelp();
}

void TfrmMain::btnCaptureClick()
{
    m_actions.mniTraceActions->setChecked(m_engine->TraceActionsChecked());
}

void TfrmMain::ShowSendPanel(bool show)
{
    if (!show) {
        m_dpSendString->hide();
        return;
    }
    // Each show refills the targets and the terminator from the engine, raises the panel above any
    // tabbed neighbour and puts the focus in the string field.
    m_sendPanel->Refill(m_engine->SendTargets(), int(m_engine->CaptureSettings().Terminator));
    m_dpSendString->show();
    m_dpSendString->raise();
    m_sendPanel->FocusString();
}

// --- Highlight themes -------------------------------------------------------

void TfrmMain::SetThemeEditor(ThemeEditor editor)
{
    m_themeEditor = std::move(editor);
}

void TfrmMain::dxBarHighlighterClick()
{
    // The editor opens on the current theme, and whatever name it returns goes to ChooseTheme.
    if (m_themeEditor)
        ChooseTheme(m_themeEditor(this, m_engine->State().CurrentTheme));
}

bool TfrmMain::LoadHighlightKeywords(const QString& theme)
{
    // Keywords of the named theme are loaded from the program's highlight files into the display's
    // keyword set; the success flag is returned unchanged.
    return qv::LoadHighlightKeywords(theme, m_lbxComms->Keywords(), ProgramHighlightFiles());
}

void TfrmMain::ApplyHighlighting()
{
    m_lbxComms->ApplyKeywords();
}

void TfrmMain::ChooseTheme(const QString& theme)
{
    // qv::ChooseTheme gets the engine's current theme and two callbacks: one loads a theme's
    // keywords and reports success, the other applies the keywords to the display.
    qv::ChooseTheme(theme, m_engine->State().CurrentTheme,
                    {[this](const QString& name) { return LoadHighlightKeywords(name); },
                     [this] { ApplyHighlighting(); }});
}

} // namespace qv
