#include "app/HeadlessMonitor.h"

#include "app/DemoPeers.h"
#include "app/DemoSetup.h"
#include "app/HeadlessDetect.h"
#include "app/PortListing.h"
#include "app/TerminationSignals.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "engine/TopLevelError.h"
#include "files/CaptureController.h"
#include "files/GlobalSettings.h"
#include "files/MonitorMode.h"
#include "files/ProjectSession.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace qv {

HeadlessMonitor::HeadlessMonitor(HeadlessOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_standardOutput(stdout)
    , m_standardError(stderr)
    , m_display(m_standardOutput)
    , m_trace(m_standardError)
{
}

HeadlessMonitor::~HeadlessMonitor()
{
    SetTopLevelErrorHandler(nullptr);
    // Monitor mode empties the capture file's timer hook, and the capture
    // controller the engine's hooks, as they go.
    m_monitorMode.reset();
    m_capture.reset();
    m_engine.reset();
    PortMap::instance().clearOverrides();
}

int HeadlessMonitor::Run()
{
    // Stop requests wait in a pipe until the event loop runs.
    TerminationSignals stopSignals;
    connect(&stopSignals, &TerminationSignals::received, this, [this] { RequestStop(ExitSuccess); });
    // A reader that goes away makes the writes fail instead of ending the
    // program before the capture file is closed.
    std::signal(SIGPIPE, SIG_IGN);
    m_standardOutput.Failed = [this] {
        std::fprintf(stderr, "Standard output is closed; stopping.\n");
        RequestStop(ExitFailure);
    };

    m_engine = std::make_unique<MonitorEngine>(std::make_unique<DevicePort>(),
                                               std::make_unique<DevicePort>());
    m_engine->SetDisplaySink(&m_display);
    m_engine->SetTraceSink(&m_trace);
    m_display.Changed = [this] { ScheduleLineCheck(); };
    // Lines gathered by a reception are written once it has been handled.
    m_standardOutput.Pending = [this] { ScheduleLineCheck(); };
    m_standardError.Pending = [this] { ScheduleLineCheck(); };
    // A time-out can close the open line without touching the display.
    connect(&m_engine->TimeOutTimer(), &QTimer::timeout, this, &HeadlessMonitor::ScheduleLineCheck);
    connect(m_engine.get(), &MonitorEngine::receptionHandled, this, &HeadlessMonitor::ReceptionHandled);
    SetTopLevelErrorHandler([this](std::exception_ptr error) { ReportTopLevelError(error); });

    try {
        LoadSettings();
        if (m_options.Demo) {
            m_demo = std::make_unique<DemoPeers>();
            ConfigureDemo(*m_engine, *m_demo);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return ExitFailure;
    }

    m_capture = std::make_unique<CaptureController>(*m_engine);
    // Capture automation never asks for a file here: as if the user cancelled.
    m_capture->SetFileChooser([](const QString&, const QString&) { return QString(); });

    if (!OpenCapture() || !Start())
        return ExitFailure;

    if (m_options.RunMilliseconds)
        QTimer::singleShot(*m_options.RunMilliseconds, this, [this] { Stop(ExitSuccess); });
    return m_loop.exec();
}

// As the window does when first shown: the "Config" values, then the
// last-used configuration; a project file given is then opened on top, so
// that "StripTerminator", which project files do not hold, comes from
// CONFIG.INI. Nothing is written.
void HeadlessMonitor::LoadSettings()
{
    TMonitorState& state = m_engine->State();
    const IniFile config = ConfigIniForReading();
    LoadConfigIntoState(config, state);
    m_monitorModeConfig = LoadMonitorModeConfig(config);
    LoadRunPortMap(config, m_options);

    // The run ends on a lost device unless asked to wait, whatever CONFIG.INI
    // says for the window.
    state.ReconnectLostDevices = m_options.Reconnect;
    ProjectSession session(m_engine->DTEComms(), m_engine->DCEComms(), m_engine->CaptureSettings(),
                           state.ProjectName, state.CurrentTheme);
    session.LoadSettings(config, ConfigurationFile::ConfigIni);
    if (!m_options.ProjectFile.isEmpty()) {
        session.LoadSettings(m_options.ProjectFile, ConfigurationFile::Project);
        state.ProjectName = m_options.ProjectFile;
    }
}

bool HeadlessMonitor::OpenCapture()
{
    if (!m_options.MonitorModeFolder.isEmpty())
        return StartMonitorMode();
    if (m_options.CaptureFile.isEmpty())
        return true;
    // A file that cannot be opened has been reported on the trace.
    m_capture->OpenCaptureFile(m_options.CaptureFile);
    return m_engine->CaptureOn();
}

// The interval comes from CONFIG.INI unless given; names are by date and
// time unless a prefix is given. The first file opens before the ports do,
// so it starts with their capture headers.
bool HeadlessMonitor::StartMonitorMode()
{
    m_monitorMode = std::make_unique<MonitorModeRotation>(*m_engine, *m_capture);
    TMonitorMode& mode = m_monitorMode->MonitorMode();
    mode.LoadConfig(m_monitorModeConfig);
    mode.Path = m_options.MonitorModeFolder;
    mode.UseTime = m_options.MonitorModePrefix.isEmpty();
    if (!mode.UseTime)
        mode.Prefix = m_options.MonitorModePrefix;
    if (m_options.MonitorModeInterval)
        mode.Interval = *m_options.MonitorModeInterval;
    // A first file that cannot be opened has been reported on the trace.
    m_monitorMode->Start();
    return m_engine->CaptureOn();
}

bool HeadlessMonitor::Start()
{
    try {
        m_engine->ButtonOpenClick();
    } catch (const std::exception& error) {
        // The start has been undone: ports and capture file are closed.
        // Trace lines gathered so far come before the message.
        m_display.PrintLastLine();
        FlushOutput();
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
    m_dteStarted = m_engine->DTEComms().Active();
    m_dceStarted = m_engine->DCEComms().Active();
    return true;
}

// The last display line is printed once the engine has no open data line:
// its terminator came, a time-out ended it, or it is not a data line. The
// check waits for the event loop, when the handler that changed the display
// has finished.
//
// Within a reception the check waits only for its end (receptionHandled),
// which settles the line state: no wake-up of the event loop per reception.
void HeadlessMonitor::ScheduleLineCheck()
{
    if (m_engine && m_engine->HandlingReception()) {
        m_lineCheckAtReceptionEnd = true;
        return;
    }
    if (m_lineCheckScheduled)
        return;
    m_lineCheckScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_lineCheckScheduled = false;
        PrintCompletedLine();
    }, Qt::QueuedConnection);
}

void HeadlessMonitor::ReceptionHandled()
{
    if (!m_lineCheckAtReceptionEnd)
        return;
    m_lineCheckAtReceptionEnd = false;
    PrintCompletedLine();
}

void HeadlessMonitor::PrintCompletedLine()
{
    const TMonitorState& state = m_engine->State();
    if (!state.FDTELineOpen && !state.FDCELineOpen)
        m_display.PrintLastLine();
    FlushOutput();
}

void HeadlessMonitor::FlushOutput()
{
    m_standardError.Flush();
    m_standardOutput.Flush();
}

// Errors that escape the engine's event handlers. A port that went away
// (it closes itself) ends the run, unless --reconnect waits for it; anything
// else is reported and monitoring goes on, as in the window.
void HeadlessMonitor::ReportTopLevelError(std::exception_ptr error)
{
    FlushOutput();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown error\n");
    }
    const bool portLost = (m_dteStarted && !m_engine->DTEComms().Active())
                          || (m_dceStarted && !m_engine->DCEComms().Active());
    if (portLost && !m_engine->ReconnectLostDevices())
        RequestStop(ExitFailure);
}

void HeadlessMonitor::RequestStop(int status)
{
    QMetaObject::invokeMethod(this, [this, status] { Stop(status); }, Qt::QueuedConnection);
}

// As Stop in the window: the pending partial line is flushed to the display
// and the capture file, the capture file and its companion are closed and
// the ports are closed.
void HeadlessMonitor::Stop(int status)
{
    if (m_stopping)
        return;
    m_stopping = true;
    RunGuarded([this] { m_engine->ButtonCloseClick(); });
    m_display.PrintLastLine();
    FlushOutput();
    m_loop.exit(status);
}

void LoadRunPortMap(const IniFile& config, const HeadlessOptions& options)
{
    PortMap& portMap = PortMap::instance();
    LoadPortMap(config, portMap);
    for (auto it = options.PortDevices.constBegin(); it != options.PortDevices.constEnd(); ++it)
        portMap.setOverride(it.key(), it.value());
}

int RunHeadless(const QStringList& arguments)
{
    const HeadlessCommandLine commandLine = ParseHeadlessCommandLine(arguments);
    switch (commandLine.action) {
    case HeadlessCommandLine::Action::ShowHelp:
        std::fputs(HeadlessUsage().toLocal8Bit().constData(), stdout);
        return ExitSuccess;
    case HeadlessCommandLine::Action::ShowVersion:
        std::printf("Quorvane %s\n", QV_VERSION);
        return ExitSuccess;
    case HeadlessCommandLine::Action::BadArguments:
        std::fprintf(stderr, "%s\n\n%s", commandLine.error.toLocal8Bit().constData(),
                     HeadlessUsage().toLocal8Bit().constData());
        return ExitBadArguments;
    case HeadlessCommandLine::Action::Detect:
        return RunDetect(commandLine.options);
    case HeadlessCommandLine::Action::ListPorts:
        return RunListPorts();
    case HeadlessCommandLine::Action::Run:
        break;
    }
    // A project is chosen among existing files, as the open dialog does.
    const QString& project = commandLine.options.ProjectFile;
    if (!project.isEmpty() && !QFileInfo(project).isFile()) {
        std::fprintf(stderr, "Project file %s does not exist.\n\n%s", project.toLocal8Bit().constData(),
                     HeadlessUsage().toLocal8Bit().constData());
        return ExitBadArguments;
    }
    // A monitor-mode folder is chosen among existing folders, as the dialog
    // does.
    const QString& folder = commandLine.options.MonitorModeFolder;
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "Folder %s does not exist.\n\n%s", folder.toLocal8Bit().constData(),
                     HeadlessUsage().toLocal8Bit().constData());
        return ExitBadArguments;
    }
    HeadlessMonitor monitor(commandLine.options);
    return monitor.Run();
}

} // namespace qv
