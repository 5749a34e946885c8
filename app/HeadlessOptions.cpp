/*
 * Parses the command line of the headless program and builds its usage text. A single Options set
 * defines every option. ParseHeadlessCommandLine runs Qt's parser over it and chooses the action
 * in the order help, version, port list, detect, run. It checks which options may go together, how
 * often each is given and whether each value is well formed, stopping at the first problem with a
 * BadArguments result that carries the message. IsHeadlessCommandLine only compares raw argv
 * strings. HeadlessUsage reuses the same Options for its help text and replaces the parser's usage
 * line with fixed ones.
 */
#include "app/HeadlessOptions.h"

#include "files/MonitorMode.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QLocale>

#include <climits>
#include <cmath>
#include <cstring>

namespace qv {
namespace {

// Defining each option once lets parsing and the help text share names and descriptions;
// names().first() supplies the long name used in error messages.
struct Options {
    QCommandLineOption headless{QStringLiteral("headless"), QStringLiteral("Monitor without a window.")};
    QCommandLineOption project{QStringLiteral("project"),
                               QStringLiteral("Take the settings from the project file FILE (.ccf) instead of the "
                                              "last-used configuration in CONFIG.INI."),
                               QStringLiteral("FILE")};
    QCommandLineOption capture{QStringLiteral("capture"),
                               QStringLiteral("Capture to FILE; \"AppendToFile\" decides between appending and "
                                              "overwriting."),
                               QStringLiteral("FILE")};
    QCommandLineOption monitorMode{QStringLiteral("monitor-mode"),
                                   QStringLiteral("Capture into the folder DIR, a new file at each interval, named "
                                                  "by date and time (yyyymmddhhnnss.cap)."),
                                   QStringLiteral("DIR")};
    QCommandLineOption interval{QStringLiteral("interval"),
                                QStringLiteral("With --monitor-mode: minutes between new files, a decimal number "
                                               "below 70000; default \"MonitorModeInterval\" of CONFIG.INI."),
                                QStringLiteral("MINUTES")};
    QCommandLineOption prefix{QStringLiteral("prefix"),
                              QStringLiteral("With --monitor-mode: name the files P00001.cap, P00002.cap, ... "
                                             "instead."),
                              QStringLiteral("P")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("For this run, port number N opens the device PATH: a serial device, a "
                                           "pseudo-terminal or a link to one, pty:PATH for a virtual side, or "
                                           "rfc2217://HOST:PORT or tcp://HOST:PORT for a network side. "
                                           "Repeatable."),
                            QStringLiteral("N=PATH")};
    QCommandLineOption reconnect{QStringLiteral("reconnect"),
                                 QStringLiteral("When a device goes away, wait for it and go on once it is back "
                                                "(the capture file stays open); otherwise the run ends with status "
                                                "1.")};
    QCommandLineOption seconds{QStringLiteral("seconds"),
                               QStringLiteral("Stop after S seconds; otherwise run until SIGINT or SIGTERM."),
                               QStringLiteral("S")};
    QCommandLineOption detect{QStringLiteral("detect"),
                              QStringLiteral("Find the line settings of the device on port N by listening (nothing "
                                             "is sent, DTR and RTS stay low) and print them as "
                                             "baud,data bits,parity,stop bits."),
                              QStringLiteral("N")};
    QCommandLineOption listPorts{QStringLiteral("list-ports"),
                                 QStringLiteral("List the serial ports: port name (COM<n>, numbered through the "
                                                "[Ports] section of CONFIG.INI), device and description, one a "
                                                "line.")};
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Monitor the built-in demo instead of devices: a scripted terminal sends "
                                           "AT commands to a simulated modem over internal pseudo-terminals. "
                                           "Without --headless, in the window.")};
    // -h and --help are two names of one option.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the program's version.")};

    // Only options listed here are known to the parser; any other name makes parse fail.
    void addTo(QCommandLineParser& parser) const
    {
        parser.addOptions({headless, project, capture, monitorMode, interval, prefix, port, reconnect, seconds, detect,
                           listPorts,
                           demo, help, version});
    }
};

// Only action and error are set; the options stay at their defaults.
HeadlessCommandLine Bad(const QString& error)
{
    HeadlessCommandLine result;
    result.action = HeadlessCommandLine::Action::BadArguments;
    result.error = error;
    return result;
}

// "N=PATH" with N a port number from 1 and PATH not empty.
bool ParsePortDevice(const QString& text, int& portNum, QString& path)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // indexOf gives -1 when there is no '=' and 0 when '=' comes first, so a missing port number
    // and an empty one both fail.
    if (equals <= 0)
        return false;
    bool ok = false;
    portNum = text.left(equals).toInt(&ok);
    // Everything after the first '=' is the path; "2=/dev/ttyS0" gives port 2, while "0=x" and
    // "2=" fail.
    path = text.mid(equals + 1);
    return ok && portNum > 0 && !path.isEmpty();
}

// Seconds as a decimal number with a point; the run lasts at least 1 ms and
// at most what a timer can count.
std::optional<int> ParseSeconds(const QString& text)
{
    bool ok = false;
    // The C locale fixes the decimal separator as a point, whatever the user's locale.
    const double seconds = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    // Values are rounded to whole milliseconds: "2.5" gives 2500, while "0.0001" rounds to 0 and
    // is refused.
    const double ms = std::round(seconds * 1000.0);
    // INT_MAX milliseconds is about 24.8 days; negative and zero values fail the lower bound.
    if (ms < 1.0 || ms > double(INT_MAX))
        return std::nullopt;
    return int(ms);
}

// --monitor-mode and its companions; returns what is wrong, if anything.
QString ParseMonitorMode(const QCommandLineParser& parser, const Options& options, HeadlessOptions& run)
{
    if (!parser.isSet(options.monitorMode)) {
        // Without --monitor-mode, a given --interval or --prefix is an error rather than ignored.
        for (const QCommandLineOption* option : {&options.interval, &options.prefix})
            if (parser.isSet(*option))
                return QStringLiteral("--%1 goes with --monitor-mode.").arg(option->names().first());
        return {};
    }
    if (parser.isSet(options.capture))
        return QStringLiteral("--capture and --monitor-mode cannot be used together.");
    run.MonitorModeFolder = parser.value(options.monitorMode);
    // A set option can still have an empty value, as with --monitor-mode=.
    if (run.MonitorModeFolder.isEmpty())
        return QStringLiteral("--monitor-mode needs a folder.");
    if (parser.isSet(options.interval)) {
        bool ok = false;
        // The interval is parsed in the C locale, and its range is left to IsMonitorModeInterval.
        const double minutes = QLocale::c().toDouble(parser.value(options.interval), &ok);
        if (!ok || !IsMonitorModeInterval(minutes))
            return QStringLiteral("Bad --interval value \"%1\": expected a number of minutes greater than 0 "
                                  "and less than 70000.")
                .arg(parser.value(options.interval));
        run.MonitorModeInterval = minutes;
    }
    if (parser.isSet(options.prefix)) {
        run.MonitorModePrefix = parser.value(options.prefix);
        // An empty prefix and a prefix containing a slash are both refused.
        if (run.MonitorModePrefix.isEmpty() || run.MonitorModePrefix.contains(u'/'))
            return QStringLiteral("Bad --prefix value \"%1\": expected the start of a file name, without \"/\".")
                .arg(run.MonitorModePrefix);
    }
    return {};
}

} // namespace

HeadlessCommandLine ParseHeadlessCommandLine(const QStringList& arguments)
{
    const Options options;
    QCommandLineParser parser;
    // ParseAsLongOptions makes -headless mean --headless rather than a bundle of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    options.addTo(parser);
    // parse returns false instead of exiting the program, so parser errors come back as
    // BadArguments with Qt's message.
    if (!parser.parse(arguments))
        return Bad(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Bad(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    HeadlessCommandLine result;
    // Help and version return before any other check, so they win even over options that conflict
    // with each other.
    if (parser.isSet(options.help)) {
        result.action = HeadlessCommandLine::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(options.version)) {
        result.action = HeadlessCommandLine::Action::ShowVersion;
        return result;
    }
    if (parser.isSet(options.listPorts)) {
        // optionNames has an entry for each option found, so anything besides --list-ports makes
        // the size exceed 1.
        if (parser.optionNames().size() > 1)
            return Bad(QStringLiteral("--list-ports takes no other options."));
        result.action = HeadlessCommandLine::Action::ListPorts;
        return result;
    }
    const bool detect = parser.isSet(options.detect);
    // Either --detect or --headless must be present, so --capture or --demo on their own fail
    // here.
    if (!detect && !parser.isSet(options.headless))
        return Bad(QStringLiteral("The options are those of --headless, which is missing."));
    if (detect) {
        // These options cannot go with --detect, while --port stays allowed so the detected port
        // number can be mapped.
        for (const QCommandLineOption* other :
             {&options.headless, &options.project, &options.capture, &options.seconds, &options.demo,
              &options.reconnect})
            if (parser.isSet(*other))
                return Bad(QStringLiteral("--detect takes no --%1.").arg(other->names().first()));
        bool ok = false;
        result.options.DetectPort = parser.value(options.detect).toInt(&ok);
        // values() catches a repeated --detect that value() hides, since value() returns only the
        // last one; "--detect=0" and "--detect=x" also fail.
        if (parser.values(options.detect).size() > 1 || !ok || result.options.DetectPort < 1)
            return Bad(QStringLiteral("Bad --detect value \"%1\": expected one port number from 1.")
                           .arg(parser.values(options.detect).join(QStringLiteral(", "))));
    }

    HeadlessOptions& run = result.options;
    run.Demo = parser.isSet(options.demo);
    run.Reconnect = parser.isSet(options.reconnect);
    // The demo brings its own devices and settings.
    if (run.Demo)
        for (const QCommandLineOption* other : {&options.project, &options.port})
            if (parser.isSet(*other))
                return Bad(QStringLiteral("--demo takes no --%1.").arg(other->names().first()));
    // Each of these options takes one value, and giving it twice is an error instead of letting
    // the last one win.
    for (const QString& name : {options.project.names().first(), options.capture.names().first(),
                                options.monitorMode.names().first(), options.interval.names().first(),
                                options.prefix.names().first(), options.seconds.names().first()})
        if (parser.values(name).size() > 1)
            return Bad(QStringLiteral("--%1 is given more than once.").arg(name));
    // value() is empty for an option not given, and the isSet checks below tell that case apart
    // from an empty name such as --project=.
    run.ProjectFile = parser.value(options.project);
    run.CaptureFile = parser.value(options.capture);
    if (parser.isSet(options.project) && run.ProjectFile.isEmpty())
        return Bad(QStringLiteral("--project needs a file name."));
    if (parser.isSet(options.capture) && run.CaptureFile.isEmpty())
        return Bad(QStringLiteral("--capture needs a file name."));

    if (const QString error = ParseMonitorMode(parser, options, run); !error.isEmpty())
        return Bad(error);

    for (const QString& value : parser.values(options.port)) {
        int portNum = 0;
        QString path;
        if (!ParsePortDevice(value, portNum, path))
            return Bad(QStringLiteral("Bad --port value \"%1\": expected N=PATH with a port number N from 1.")
                           .arg(value));
        // Each port number may be mapped to only one device; the first duplicate ends parsing.
        if (run.PortDevices.contains(portNum))
            return Bad(QStringLiteral("Port %1 is given more than one device.").arg(portNum));
        run.PortDevices.insert(portNum, path);
    }

    if (parser.isSet(options.seconds)) {
        run.RunMilliseconds = ParseSeconds(parser.value(options.seconds));
        // ParseSeconds returns no value for any malformed or out-of-range text, and that becomes
        // this message.
        if (!run.RunMilliseconds)
            return Bad(QStringLiteral("Bad --seconds value \"%1\": expected a number of seconds greater than 0.")
                           .arg(parser.value(options.seconds)));
    }
    // All checks passed; only now are the options returned with an action that uses them.
    result.action = detect ? HeadlessCommandLine::Action::Detect : HeadlessCommandLine::Action::Run;
    return result;
}

bool IsHeadlessCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        // Only these exact double-dash spellings are matched, so a run option such as --demo or
        // --project on its own is not recognised here.
        for (const char* option : {"--headless", "--detect", "--list-ports", "--help", "--version"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
        // 9 is the length of "--detect=", so a value joined by '=' is matched by its prefix, while
        // "--detect 3" matches the exact name above.
        if (std::strncmp(argv[i], "--detect=", 9) == 0)
            return true;
    }
    return false;
}

QString HeadlessUsage()
{
    const Options options;
    QCommandLineParser parser;
    options.addTo(parser);
    parser.setApplicationDescription(QStringLiteral(
        "Monitors the port pair without a window: data-display lines go to standard output, trace lines to "
        "standard error. With --detect, finds a device's line settings instead. Started without options, the "
        "program opens its window."));
    QString help = parser.helpText();
    // The parser names the program by its file name; the command is fixed.
    const qsizetype end = help.indexOf(QLatin1Char('\n'));
    help.replace(0, end,
                 QStringLiteral("Usage: quorvane --headless [--project FILE]\n"
                                "           [--capture FILE | --monitor-mode DIR [--interval MINUTES] [--prefix P]]\n"
                                "           [--port N=PATH]... [--reconnect] [--seconds S]\n"
                                "       quorvane --headless --demo [--capture FILE] [--seconds S]\n"
                                "       quorvane --detect N [--port N=PATH]...\n"
                                "       quorvane --list-ports\n"
                                "       quorvane --help | --version\n"
                                "       quorvane [--demo]    (the window)"));
    return help;
}

} // namespace qv
