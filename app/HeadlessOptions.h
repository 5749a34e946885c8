#pragma once

// The command line of the headless front end:
//   quorvane --headless [--project FILE]
//            [--capture FILE | --monitor-mode DIR [--interval MINUTES] [--prefix P]]
//            [--port N=PATH]... [--reconnect] [--seconds S]
//   quorvane --headless --demo [--capture FILE] [--seconds S]
//   quorvane --detect N [--port N=PATH]...
//   quorvane --list-ports
// plus --help and --version.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct HeadlessOptions {
    QString ProjectFile;            // empty: the last-used configuration of CONFIG.INI
    QString CaptureFile;            // empty: capture as the settings say
    QString MonitorModeFolder;      // not empty: monitor mode into this folder
    std::optional<double> MonitorModeInterval;  // minutes; none: from CONFIG.INI
    QString MonitorModePrefix;      // not empty: prefix names, else date and time
    QMap<int, QString> PortDevices; // port number -> device path, for this run
    std::optional<int> RunMilliseconds;
    bool Demo = false;              // --demo: the built-in demo's peers instead of devices
    bool Reconnect = false;         // --reconnect: a lost device is waited for
    int DetectPort = 0;             // --detect: the port whose line settings are searched
};

struct HeadlessCommandLine {
    enum class Action { Run, Detect, ListPorts, ShowHelp, ShowVersion, BadArguments };

    Action action = Action::BadArguments;
    HeadlessOptions options;
    QString error;  // what was wrong, for BadArguments
};

// arguments as QCoreApplication::arguments() gives them, program name first.
HeadlessCommandLine ParseHeadlessCommandLine(const QStringList& arguments);

// Whether the command line asks for the headless front end rather than the
// window: it names --headless, --detect, --list-ports, --help or --version.
bool IsHeadlessCommandLine(int argc, const char* const* argv);

// The text of --help; also follows the error of a bad command line.
QString HeadlessUsage();

} // namespace qv
