#pragma once

// The headless front end: the monitor engine with its settings, capture file
// and start/stop exactly as the window drives them, but with the data display
// printed to standard output and the trace panel to standard error. It has no
// monitoring logic of its own.

#include "app/HeadlessOptions.h"
#include "app/PrintingSinks.h"
#include "files/GlobalSettings.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>

#include <exception>
#include <memory>

namespace qv {

class CaptureController;
class DemoPeers;
class MonitorEngine;
class MonitorModeRotation;

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;       // a port or the capture file failed
inline constexpr int ExitBadArguments = 2;

class HeadlessMonitor : public QObject {
    Q_OBJECT
public:
    explicit HeadlessMonitor(HeadlessOptions options, QObject* parent = nullptr);
    ~HeadlessMonitor() override;

    // Loads the settings, opens the capture file, starts the port pair and
    // monitors until SIGINT, SIGTERM, the end of the run time or a port
    // that goes away; returns the exit status.
    int Run();

private:
    void LoadSettings();
    bool OpenCapture();
    bool StartMonitorMode();
    bool Start();
    void ScheduleLineCheck();
    void ReceptionHandled();
    void PrintCompletedLine();
    void FlushOutput();
    void ReportTopLevelError(std::exception_ptr error);
    void RequestStop(int status);
    void Stop(int status);

    HeadlessOptions m_options;
    LinePrinter m_standardOutput;
    LinePrinter m_standardError;
    PrintingDisplaySink m_display;
    PrintingTraceSink m_trace;
    std::unique_ptr<DemoPeers> m_demo;  // --demo: the far ends; they outlive the engine
    std::unique_ptr<MonitorEngine> m_engine;
    std::unique_ptr<CaptureController> m_capture;
    TMonitorModeConfig m_monitorModeConfig;
    std::unique_ptr<MonitorModeRotation> m_monitorMode;
    QEventLoop m_loop;
    bool m_lineCheckScheduled = false;      // queued for the event loop
    bool m_lineCheckAtReceptionEnd = false;
    bool m_stopping = false;
    bool m_dteStarted = false;
    bool m_dceStarted = false;
};

// The whole headless program: parses the command line (arguments with the
// program name first), prints help, version or a usage error, or runs the
// monitor. Needs a QCoreApplication. Returns the exit status.
int RunHeadless(const QStringList& arguments);

// The port map of a headless run: CONFIG.INI's [Ports] with the command
// line's --port entries over it.
void LoadRunPortMap(const IniFile& config, const HeadlessOptions& options);

} // namespace qv
