// The headless front end, end to end: the real program runs in a folder of
// its own (its program folder, where CONFIG.INI would be), with two
// pseudo-terminal pairs standing for the cables to the DTE and DCE devices.
// The test plays both devices at the far ends of the pairs.

#include "tests/support/PtyCable.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <poll.h>
#include <unistd.h>

// Argument lists read as command lines in test names and failures.
static void PrintTo(const QStringList& arguments, std::ostream* out)
{
    *out << arguments.join(QLatin1Char(' ')).toStdString();
}

namespace {

using namespace qv::test;

constexpr int WaitMs = 20000;   // generous: a loaded CI machine

QByteArray ReadFixture(const QString& name)
{
    return FixtureBytes(QStringLiteral("app"), name);
}

// Relative time stamps depend on timing: the stamp of each line ("12.345 DTE: ")
// becomes "#.###", nothing else is touched.
QByteArray MaskStamps(QByteArray text)
{
    static const QRegularExpression stamp(QStringLiteral("(^|\\n)\\d+\\.\\d{3} (DTE|DCE): "),
                                          QRegularExpression::MultilineOption);
    return QString::fromLatin1(text).replace(stamp, QStringLiteral("\\1#.### \\2: ")).toLatin1();
}


// The program in a program folder of its own.
class HeadlessRun {
public:
    HeadlessRun()
        : m_folder(QStringLiteral(QV_BINARY_DIR "/headless-test-XXXXXX"))
    {
        const QString source = QStringLiteral(QV_BINARY_DIR "/app/quorvane");
        m_program = m_folder.filePath(QStringLiteral("quorvane"));
        // A copy, not a symbolic link: the program folder is the folder of the
        // file that runs. A hard link is such a file too, and cheaper.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(m_program).constData()) != 0)
            QFile::copy(source, m_program);
        m_process.setWorkingDirectory(m_folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No display at all: the headless program must not need one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        m_process.setProcessEnvironment(env);
    }
    ~HeadlessRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(WaitMs);
        }
    }

    // The program runs in the C locale unless told otherwise.
    void SetLocale(const QString& locale)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        m_process.setProcessEnvironment(env);
    }

    QString Path(const QString& name) const { return m_folder.filePath(name); }
    QStringList Files() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name); }

    void Start(const QStringList& arguments)
    {
        m_process.start(m_program, arguments);
        ASSERT_TRUE(m_process.waitForStarted(WaitMs));
    }
    // Runs to the end; returns the exit status (-1 when it crashed or hung).
    int Finish()
    {
        if (!m_process.waitForFinished(WaitMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        Collect();
        return m_process.exitCode();
    }
    int Execute(const QStringList& arguments)
    {
        Start(arguments);
        return Finish();
    }
    void Signal(int signalNumber) { ::kill(pid_t(m_process.processId()), signalNumber); }

    // Waits until standard output satisfies the condition.
    template <typename Condition>
    bool WaitForOutput(Condition condition)
    {
        const QDeadlineTimer deadline(WaitMs);
        while (!condition(Collect().Out)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return condition(Collect().Out);
            m_process.waitForReadyRead(50);
        }
        return true;
    }
    // Both capture headers are out: the ports are open and ready.
    bool WaitUntilMonitoring()
    {
        return WaitForOutput([](const QByteArray& out) {
            const qsizetype dce = out.indexOf("* Comms setting : DCE");
            return dce >= 0 && out.indexOf("* Line states : ", dce) >= 0
                   && out.endsWith("*\n*************************************\n");
        });
    }

    struct Output {
        QByteArray Out;
        QByteArray Err;
    };
    const Output& Collect()
    {
        m_output.Out += m_process.readAllStandardOutput();
        m_output.Err += m_process.readAllStandardError();
        return m_output;
    }
    // Standard output with the time stamps masked.
    std::string MaskedOut() { return MaskStamps(Collect().Out).toStdString(); }

private:
    QTemporaryDir m_folder;
    QString m_program;
    QProcess m_process;
    Output m_output;
};

// The lines of capture-file text as printed lines: each record's leading
// CR LF becomes the previous line's line end.
QByteArray AsPrintedLines(const QByteArray& capture)
{
    QByteArray printed = capture.mid(2);
    printed.replace("\r\n", "\n");
    return printed + '\n';
}

QByteArray Project(const QList<std::pair<QByteArray, QByteArray>>& replacements = {})
{
    QByteArray project = ReadFixture(QStringLiteral("exchange.ccf"));
    for (const auto& [from, to] : replacements)
        project.replace(from, to);
    return project;
}

const QByteArray EmptyCompanion = "[Config]\r\nHighlight=\r\n";

// --- A monitored exchange, with each way of opening the capture file --------

struct CaptureCase {
    const char* name;
    QByteArray before;      // the capture file before the run; empty: none
    bool appendToFile;
};

class HeadlessExchange : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(HeadlessExchange, ForwardsPrintsLinesAsTheyCompleteAndCapturesByteForByte)
{
    const CaptureCase& c = GetParam();
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")),
              Project({{"AppendToFile=0", c.appendToFile ? "AppendToFile=1" : "AppendToFile=0"}}));
    if (!c.before.isEmpty())
        WriteBytes(run.Path(QStringLiteral("exchange.cap")), c.before);

    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "exchange.cap", "--port",
               "7=" + dte.slavePath, "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    // Each line is printed as soon as its terminator comes, without waiting
    // for the next line.
    ASSERT_TRUE(dte.Write("ATZ\r"));
    EXPECT_EQ(dce.Read(4, WaitMs), QByteArray("ATZ\r"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith("Rx -> ATZ<CR>\n"); }));
    ASSERT_TRUE(dce.Write("OK\r"));
    EXPECT_EQ(dte.Read(3, WaitMs), QByteArray("OK\r"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith("Rx -> OK<CR>\n"); }));

    run.Signal(SIGINT);
    ASSERT_EQ(run.Finish(), 0) << run.Collect().Err.toStdString();

    const QByteArray fixture = ReadFixture(QStringLiteral("exchange.cap"));
    const QByteArray kept = c.appendToFile ? c.before : QByteArray();
    EXPECT_EQ(MaskStamps(ReadBytes(run.Path(QStringLiteral("exchange.cap")))), MaskStamps(kept + fixture));
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("exchange.cfg"))), EmptyCompanion);

    // Standard output is the display: in append mode the old lines first,
    // as read back from the file (its empty first line included).
    QByteArray expected = c.appendToFile ? '\n' + AsPrintedLines(MaskStamps(c.before)) : QByteArray();
    expected += AsPrintedLines(MaskStamps(fixture));
    EXPECT_EQ(run.MaskedOut(), expected.toStdString());
    EXPECT_EQ(run.Files(), QStringList({"exchange.cap", "exchange.ccf", "exchange.cfg", "quorvane"}))
        << "CONFIG.INI must never be written";
}

INSTANTIATE_TEST_SUITE_P(
    CaptureFile, HeadlessExchange,
    ::testing::Values(CaptureCase{"NewFile", QByteArray(), false},
                      CaptureCase{"ExistingFileOverwritten", "\r\nold line one\r\n0.500 DTE: Rx -> old", false},
                      CaptureCase{"ExistingFileAppended", "\r\nold line one\r\n0.500 DTE: Rx -> old", true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Stopping by signal with a line still open ---------------------------

class HeadlessSignalStop : public ::testing::TestWithParam<int> {};

TEST_P(HeadlessSignalStop, FlushesThePartialLineToOutputAndCaptureFile)
{
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "partial.cap", "--port",
               "7=" + dte.slavePath, "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    ASSERT_TRUE(dte.Write("par"));
    EXPECT_EQ(dce.Read(3, WaitMs), QByteArray("par"));
    EXPECT_FALSE(run.Collect().Out.contains("par")) << "no terminator yet: the line is still open";

    run.Signal(GetParam());
    ASSERT_EQ(run.Finish(), 0) << run.Collect().Err.toStdString();
    EXPECT_TRUE(run.Collect().Out.endsWith(" DTE: Rx -> par\n")) << run.Collect().Out.toStdString();
    const QByteArray capture = MaskStamps(ReadBytes(run.Path(QStringLiteral("partial.cap"))));
    EXPECT_TRUE(capture.endsWith("*************************************\r\n#.### DTE: Rx -> par"))
        << capture.right(80).toStdString();
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("partial.cfg"))), EmptyCompanion);
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignalStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "SIGINT" : "SIGTERM"; });

// A burst of lines is handled in few receptions, each written out whole:
// whenever output arrives it ends at a line end, and every line is out while
// the link still runs.
TEST(HeadlessMonitor, BurstArrivesInWholeLinesWhileTheLinkRuns)
{
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "burst.cap", "--port",
               "7=" + dte.slavePath, "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();
    const qsizetype before = run.Collect().Out.size();

    QByteArray burst;
    for (int i = 0; i < 300; ++i)
        burst += "AT+LINE=" + QByteArray::number(i) + "\r";
    ASSERT_TRUE(dte.Write(burst));
    EXPECT_EQ(dce.Read(int(burst.size()), WaitMs), burst);

    int partialSeen = 0;
    const bool allOut = run.WaitForOutput([&partialSeen, before](const QByteArray& out) {
        if (out.size() > before && !out.endsWith('\n'))
            ++partialSeen;
        return out.contains("Rx -> AT+LINE=299<CR>\n");
    });
    EXPECT_TRUE(allOut) << run.Collect().Out.right(200).toStdString();
    EXPECT_EQ(partialSeen, 0) << "output stopped inside a line";
    EXPECT_EQ(run.Collect().Out.count("Rx -> AT+LINE="), 300);

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(), 0) << run.Collect().Err.toStdString();
}

// Without a terminator a line is complete when the next one begins.
TEST(HeadlessMonitor, PrintsAnUnterminatedLineWhenTheNextLineBegins)
{
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project({{"Terminator=1", "Terminator=0"}}));
    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "c.cap", "--port", "7=" + dte.slavePath,
               "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    ASSERT_TRUE(dte.Write("abc"));
    EXPECT_EQ(dce.Read(3, WaitMs), QByteArray("abc"));
    ASSERT_TRUE(dce.Write("xyz"));
    EXPECT_EQ(dte.Read(3, WaitMs), QByteArray("xyz"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith(" DTE: Rx -> abc\n"); }));

    run.Signal(SIGTERM);
    ASSERT_EQ(run.Finish(), 0);
    EXPECT_TRUE(QByteArray::fromStdString(run.MaskedOut())
                    .endsWith("*\n#.### DTE: Rx -> abc\n#.### DCE: Rx -> xyz\n"))
        << run.MaskedOut();
}

TEST(HeadlessMonitor, TimeStampsFollowTheSystemLocale)
{
    // German: "." between date parts, ":" between time parts, "," before the
    // decimals of a relative stamp.
    const struct {
        const char* relative;
        const char* stamp;
    } cases[] = {
        {"RelativeTimeStamp=0", "\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}"},
        {"RelativeTimeStamp=1", "\\d+,\\d{3}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        PtyCable dte, dce;
        HeadlessRun run;
        run.SetLocale(QStringLiteral("de_DE.UTF-8"));
        WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project({{"RelativeTimeStamp=1", c.relative}}));
        run.Start({"--headless", "--project", "exchange.ccf", "--capture", "c.cap", "--port",
                   "7=" + dte.slavePath, "--port", "8=" + dce.slavePath});
        ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();
        ASSERT_TRUE(dte.Write("ATZ\r"));
        EXPECT_EQ(dce.Read(4, WaitMs), QByteArray("ATZ\r"));
        ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith("ATZ<CR>\n"); }));
        run.Signal(SIGTERM);
        ASSERT_EQ(run.Finish(), 0);

        const QString last = QString::fromUtf8(run.Collect().Out).split(u'\n', Qt::SkipEmptyParts).last();
        const QRegularExpression line(QStringLiteral("^%1 DTE: Rx -> ATZ<CR>$").arg(QLatin1String(c.stamp)));
        EXPECT_TRUE(line.match(last).hasMatch()) << last.toStdString();
    }
}

// --- Settings from CONFIG.INI, the port map and --seconds -----------------

TEST(HeadlessMonitor, RunsTheLastUsedConfigurationForitsSecondsAndNeverWritesConfigIni)
{
    PtyCable dte, dce;
    HeadlessRun run;
    // The DTE device is reached through a link, as udev names devices.
    const QString link = run.Path(QStringLiteral("dte-link"));
    ASSERT_TRUE(QFile::link(dte.slavePath, link));
    const QByteArray config = "[Config]\r\nUseASCIICtrlCodes=0\r\nDisplayLines=3\r\n"
                              "[Ports]\r\nCOM7=" + link.toLocal8Bit() + "\r\nCOM8=/nonexistent/ttyQV8\r\n"
                              "[DTE]\r\nPort=7\r\nMode=1\r\n[DCE]\r\nPort=8\r\nMode=2\r\n"
                              "[Capture]\r\nRelativeTimeStamp=1\r\n"
                              "[SourceMonitor]\r\nTerminator=1\r\nStripTerminator=1\r\n";
    WriteBytes(run.Path(QStringLiteral("CONFIG.INI")), config);

    // --port overrides the "Ports" entry for this run.
    run.Start({"--headless", "--capture", "c.cap", "--port", "8=" + dce.slavePath, "--seconds", "6"});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    ASSERT_TRUE(dte.Write("hi\x01\r"));
    EXPECT_EQ(dce.Read(4, WaitMs), QByteArray("hi\x01\r"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith(" DTE: Rx -> hi<1>\n"); }))
        << "control codes by number, terminator stripped";
    // The DCE side is Passive: listened to, not forwarded.
    ASSERT_TRUE(dce.Write("no\r"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.endsWith(" DCE: Rx -> no\n"); }));
    EXPECT_EQ(dte.Read(1, 200), QByteArray());

    EXPECT_EQ(run.Finish(), 0) << "stops by itself after --seconds";
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("CONFIG.INI"))), config);
    EXPECT_EQ(run.Files(), QStringList({"CONFIG.INI", "c.cap", "c.cfg", "dte-link", "quorvane"}));
    EXPECT_TRUE(MaskStamps(ReadBytes(run.Path(QStringLiteral("c.cap"))))
                    .endsWith("\r\n#.### DTE: Rx -> hi<1>\r\n#.### DCE: Rx -> no"));
}

// --- Monitor mode ------------------------------------------------------------

// The received data of capture files in order: each DTE data line's text
// after "Rx -> ", so that a line split by a rotation reads as one.
QByteArray DteData(const QStringList& files)
{
    static const QRegularExpression dataLine(QStringLiteral("^.* DTE: Rx -> (.*)$"));
    QByteArray data;
    for (const QString& file : files)
        for (const QString& line : QString::fromLatin1(ReadBytes(file)).split(QStringLiteral("\r\n")))
            if (const QRegularExpressionMatch match = dataLine.match(line); match.hasMatch())
                data += match.captured(1).toLatin1();
    return data;
}

TEST(HeadlessMonitor, MonitorModeRotatesTheFilesWhileTheTrafficFlowsAndLosesNothing)
{
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    ASSERT_TRUE(QDir().mkpath(run.Path(QStringLiteral("caps"))));
    run.Start({"--headless", "--project", "exchange.ccf", "--monitor-mode", "caps", "--interval", "0.005",
               "--prefix", "part", "--port", "7=" + dte.slavePath, "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    // Lines in two halves, so that rotations (every 300 ms) fall inside
    // lines as well as between them.
    const QDir caps(run.Path(QStringLiteral("caps")));
    const auto files = [&caps] { return caps.entryList({QStringLiteral("*.cap")}, QDir::Files, QDir::Name); };
    QByteArray sent;
    const QDeadlineTimer deadline(WaitMs);
    for (int i = 0; (files().size() < 4 || i < 20) && !deadline.hasExpired(); ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + '\r';
        for (const QByteArray& half : {line.left(4), line.mid(4)}) {
            ASSERT_TRUE(dte.Write(half));
            ASSERT_EQ(dce.Read(half.size(), WaitMs), half) << "forwarding goes on";
            sent += half;
        }
    }
    run.Signal(SIGINT);
    ASSERT_EQ(run.Finish(), 0) << run.Collect().Err.toStdString();

    const QStringList names = files();
    ASSERT_GE(names.size(), 4);
    QStringList paths;
    for (int n = 1; n <= names.size(); ++n) {
        const QString name = QStringLiteral("part%1.cap").arg(n, 5, 10, QLatin1Char('0'));
        ASSERT_EQ(names[n - 1], name);
        paths << caps.filePath(name);
        EXPECT_TRUE(ReadBytes(paths.last()).startsWith("\r\n*************************************\r\n* Comms setting : DTE"))
            << name.toStdString() << ": each file starts with the headers of the open ports";
        EXPECT_EQ(ReadBytes(caps.filePath(QStringLiteral("part%1.cfg").arg(n, 5, 10, QLatin1Char('0')))),
                  EmptyCompanion);
    }
    EXPECT_EQ(DteData(paths), sent.replace("\r", "<CR>"));
}

// --- The demo ----------------------------------------------------------------

TEST(HeadlessDemo, PrintsTheTerminalsCommandsAndTheModemsAnswersAndCapturesThem)
{
    HeadlessRun run;
    // A user's own devices and settings, none of which the demo may use or
    // change: port 1 names a device that does not exist, the DCE side only
    // listens, lines end at CR and time stamps are relative.
    const QByteArray config = "[Ports]\r\nCOM1=/nonexistent/ttyQV1\r\n"
                              "[DTE]\r\nPort=1\r\nMode=1\r\n[DCE]\r\nPort=8\r\nMode=2\r\n"
                              "[Capture]\r\nRelativeTimeStamp=1\r\n"
                              "[SourceMonitor]\r\nTerminator=1\r\nStripTerminator=1\r\n";
    WriteBytes(run.Path(QStringLiteral("CONFIG.INI")), config);

    ASSERT_EQ(run.Execute({"--headless", "--demo", "--seconds", "4", "--capture", "demo.cap"}), 0)
        << run.Collect().Err.toStdString();

    // The modem's answer shows that the command was forwarded to it; each
    // is a line of its own, in ASCII with absolute time stamps and the line
    // ends shown.
    const QString out = QString::fromLatin1(run.Collect().Out);
    const QString stamp = QStringLiteral("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    const QRegularExpression exchange(QStringLiteral("^") + stamp + QStringLiteral("DTE: Rx -> ATZ<CR>\n") + stamp
                                          + QStringLiteral("DCE: Rx -> <CR><LF>OK<CR><LF>$"),
                                      QRegularExpression::MultilineOption);
    EXPECT_TRUE(exchange.match(out).hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("DTE: Rx -> ATI<CR>\n"))) << "about a line a second";

    const QByteArray capture = ReadBytes(run.Path(QStringLiteral("demo.cap")));
    EXPECT_TRUE(capture.contains(" DTE: Rx -> ATZ<CR>\r\n")) << capture.toStdString();
    EXPECT_TRUE(capture.contains(" DCE: Rx -> <CR><LF>OK<CR><LF>")) << capture.toStdString();
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("CONFIG.INI"))), config);
    EXPECT_EQ(run.Files(), QStringList({"CONFIG.INI", "demo.cap", "demo.cfg", "quorvane"}));
}

// --- Failures --------------------------------------------------------------

TEST(HeadlessMonitor, APortThatCannotBeOpenedGivesItsMessageAndStatusOne)
{
    PtyCable dte;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    const int status = run.Execute({"--headless", "--project", "exchange.ccf", "--capture", "c.cap", "--port",
                                    "7=" + dte.slavePath, "--port", "8=/nonexistent/ttyQV8"});
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(run.Collect().Err.contains("Can't open specified device COM8 (/nonexistent/ttyQV8)"))
        << run.Collect().Err.toStdString();
    // The start was undone: the capture file is closed with its companion.
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("c.cfg"))), EmptyCompanion);
}

TEST(HeadlessMonitor, ACaptureFileThatCannotBeCreatedStopsBeforeTheStart)
{
    HeadlessRun run;
    EXPECT_EQ(run.Execute({"--headless", "--capture", "no-such-folder/c.cap", "--port", "1=/nonexistent/ttyQV1"}), 1);
    EXPECT_TRUE(run.Collect().Err.contains("Unable to create capture file no-such-folder/c.cap"))
        << run.Collect().Err.toStdString();
    EXPECT_FALSE(run.Collect().Err.contains("Can't open specified device")) << "no port is opened";
}

TEST(HeadlessMonitor, ADeviceThatVanishesEndsTheRunWithEverythingCaptured)
{
    PtyCable dte, dce;
    HeadlessRun run;
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "c.cap", "--port", "7=" + dte.slavePath,
               "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();

    ASSERT_TRUE(dte.Write("abc"));
    EXPECT_EQ(dce.Read(3, WaitMs), QByteArray("abc"));
    dte.CloseMaster();

    EXPECT_EQ(run.Finish(), 1);
    EXPECT_TRUE(run.Collect().Err.contains("Device COM7 (" + dte.slavePath.toLocal8Bit() + ") was disconnected"))
        << run.Collect().Err.toStdString();
    EXPECT_TRUE(run.Collect().Out.endsWith(" DTE: Rx -> abc\n"));
    EXPECT_TRUE(MaskStamps(ReadBytes(run.Path(QStringLiteral("c.cap")))).endsWith("\r\n#.### DTE: Rx -> abc"));
    EXPECT_EQ(ReadBytes(run.Path(QStringLiteral("c.cfg"))), EmptyCompanion);
}

// With --reconnect the run waits for the device, found again under the same
// name (a link that moves, as a /dev/serial/by-id link does), and goes on
// into the same capture file.
TEST(HeadlessMonitor, ReconnectWaitsForAVanishedDeviceAndGoesOn)
{
    PtyCable first, dce;
    HeadlessRun run;
    const QString adapter = run.Path(QStringLiteral("adapter"));
    ASSERT_TRUE(QFile::link(first.slavePath, adapter));
    WriteBytes(run.Path(QStringLiteral("exchange.ccf")), Project());
    run.Start({"--headless", "--project", "exchange.ccf", "--capture", "c.cap", "--reconnect", "--port",
               "7=" + adapter, "--port", "8=" + dce.slavePath});
    ASSERT_TRUE(run.WaitUntilMonitoring()) << run.Collect().Err.toStdString();
    auto errorSays = [&run](const QByteArray& text) {
        return run.WaitForOutput([&](const QByteArray&) { return run.Collect().Err.contains(text); });
    };

    ASSERT_TRUE(first.Write("before\r"));
    EXPECT_EQ(dce.Read(7, WaitMs), QByteArray("before\r"));
    first.CloseMaster();
    const QByteArray name = "COM7 (" + adapter.toLocal8Bit() + ")";
    ASSERT_TRUE(errorSays("Waiting for " + name)) << run.Collect().Err.toStdString();

    PtyCable second;
    const QString moving = adapter + QStringLiteral(".new");
    ASSERT_TRUE(QFile::link(second.slavePath, moving));
    ASSERT_EQ(::rename(QFile::encodeName(moving).constData(), QFile::encodeName(adapter).constData()), 0);
    ASSERT_TRUE(errorSays(name + " reconnected")) << run.Collect().Err.toStdString();
    ASSERT_TRUE(second.Write("after\r"));
    EXPECT_EQ(dce.Read(6, WaitMs), QByteArray("after\r"));
    ASSERT_TRUE(run.WaitForOutput([](const QByteArray& out) { return out.contains("Rx -> after"); }))
        << run.Collect().Out.toStdString() << run.Collect().Err.toStdString();

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Finish(), 0) << run.Collect().Err.toStdString();
    const QByteArray capture = MaskStamps(ReadBytes(run.Path(QStringLiteral("c.cap"))));
    EXPECT_TRUE(capture.contains("\r\n#.### DTE: Rx -> before<CR>")) << capture.toStdString();
    EXPECT_TRUE(capture.contains("\r\n#.### DTE: Rx -> after<CR>")) << capture.toStdString();
}

// --- The command line --------------------------------------------------------

class HeadlessBadArguments : public ::testing::TestWithParam<QStringList> {};

TEST_P(HeadlessBadArguments, GiveUsageOnStandardErrorAndStatusTwo)
{
    HeadlessRun run;
    EXPECT_EQ(run.Execute(GetParam()), 2);
    EXPECT_TRUE(run.Collect().Err.contains("Usage: quorvane --headless")) << run.Collect().Err.toStdString();
    EXPECT_EQ(run.Collect().Out, QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, HeadlessBadArguments,
    ::testing::Values(QStringList{"--headless", "--port", "x=/dev/null"},
                      QStringList{"--headless", "--port", "0=/dev/null"},
                      QStringList{"--headless", "--port", "7"},
                      QStringList{"--headless", "--port", "7="},
                      QStringList{"--headless", "--port", "7=/dev/a", "--port", "7=/dev/b"},
                      QStringList{"--headless", "--seconds", "abc"},
                      QStringList{"--headless", "--seconds", "0"},
                      QStringList{"--headless", "--seconds", "-1"},
                      QStringList{"--headless", "--bogus"},
                      QStringList{"--headless", "stray"},
                      QStringList{"--headless", "--capture"},
                      QStringList{"--headless", "--project", "missing.ccf"},
                      QStringList{"--detect", "0"},
                      QStringList{"--detect", "COM3"},
                      QStringList{"--detect", "3", "--detect", "4"},
                      QStringList{"--detect", "3", "--capture", "c.cap"},
                      QStringList{"--detect", "3", "--headless"},
                      QStringList{"--detect", "3", "--reconnect"},
                      QStringList{"--headless", "--capture", "c.cap", "--monitor-mode", "."},
                      QStringList{"--headless", "--interval", "5"},
                      QStringList{"--headless", "--prefix", "p"},
                      QStringList{"--headless", "--monitor-mode", ".", "--interval", "70000"},
                      QStringList{"--headless", "--monitor-mode", ".", "--interval", "0"},
                      QStringList{"--headless", "--monitor-mode", ".", "--interval", "1,5"},
                      QStringList{"--headless", "--monitor-mode", ".", "--prefix", ""},
                      QStringList{"--headless", "--monitor-mode", ".", "--prefix", "a/b"},
                      QStringList{"--headless", "--monitor-mode", ""},
                      QStringList{"--headless", "--monitor-mode", "no-such-folder"},
                      QStringList{"--list-ports", "--headless"},
                      QStringList{"--list-ports", "--seconds", "1"},
                      QStringList{"--detect", "3", "--demo"},
                      QStringList{"--headless", "--demo", "--port", "1=/dev/null"},
                      QStringList{"--headless", "--demo", "--project", "exchange.ccf"}));

// --- Finding line settings ----------------------------------------------------

TEST(HeadlessDetect, PrintsTheFirstSettingsThatPassAndProgressOnStandardError)
{
    PtyCable device;
    ASSERT_TRUE(device.ok());
    HeadlessRun run;
    run.Start({"--detect", "7", "--port", "7=" + device.slavePath});
    // The device keeps talking while the program runs.
    std::atomic<bool> talking = true;
    std::thread talker([&] {
        const QByteArray sentence = "$GPGGA,123519,4807.038,N,01131.000,E*47\r\n";
        while (talking) {
            if (::write(device.master, sentence.constData(), size_t(sentence.size())) < 0 && errno != EAGAIN)
                break;
            ::poll(nullptr, 0, 20);
        }
    });
    const int status = run.Finish();
    talking = false;
    talker.join();
    EXPECT_EQ(status, 0) << run.Collect().Err.toStdString();
    // A pseudo-terminal takes any setting, so the first candidate passes.
    EXPECT_EQ(run.Collect().Out, QByteArray("256000,8,none,1\n"));
    EXPECT_EQ(run.Collect().Err, QByteArray("Testing 256000 baud\n"));
}

TEST(HeadlessDetect, APortThatCannotBeOpenedSaysWhyWithStatusOne)
{
    HeadlessRun run;
    EXPECT_EQ(run.Execute({"--detect", "9", "--port", "9=/nonexistent/ttyQV9"}), 1);
    EXPECT_EQ(run.Collect().Out, QByteArray());
    EXPECT_TRUE(run.Collect().Err.endsWith("No settings detected: Can't open specified device COM9 "
                                           "(/nonexistent/ttyQV9) (Error 2, No such file or directory)\n"))
        << run.Collect().Err.toStdString();
    EXPECT_TRUE(run.Collect().Err.contains("Testing 110 baud\n")) << "every candidate was tried";
}

TEST(HeadlessMonitor, ListPortsPrintsOneLinePerPortOrSaysThereAreNone)
{
    HeadlessRun run;
    EXPECT_EQ(run.Execute({"--list-ports"}), 0);
    const QByteArray out = run.Collect().Out;
    // The ports of the machine the test runs on: none, or a line for each.
    static const QRegularExpression line(QStringLiteral("^(COM\\d+\t/dev/\\S+\t[^\t\n]*\n)+$"));
    EXPECT_TRUE(out == "No serial ports found\n" || line.match(QString::fromLocal8Bit(out)).hasMatch())
        << out.toStdString();
    EXPECT_EQ(run.Collect().Err, QByteArray());
}

TEST(HeadlessMonitor, HelpAndVersionGoToStandardOutput)
{
    HeadlessRun run;
    EXPECT_EQ(run.Execute({"--help"}), 0);
    EXPECT_TRUE(run.Collect().Out.startsWith("Usage: quorvane --headless")) << run.Collect().Out.toStdString();
    EXPECT_TRUE(run.Collect().Out.contains("--port <N=PATH>"));

    HeadlessRun version;
    EXPECT_EQ(version.Execute({"--version"}), 0);
    EXPECT_TRUE(version.Collect().Out.startsWith("Quorvane ")) << version.Collect().Out.toStdString();
    EXPECT_EQ(version.Collect().Err, QByteArray());
}

} // namespace
