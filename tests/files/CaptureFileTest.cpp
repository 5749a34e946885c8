// Capture files written through the engine: whole files against fixtures,
// the open/close rules, the recent-files list, capture automation at Start
// and what the user is told when the system refuses the file.

#include "engine/FakeSerialPort.h"
#include "engine/MonitorEngine.h"
#include "files/CaptureController.h"
#include "files/CaptureHeader.h"
#include "files/ProgramFolder.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace qv {
namespace {

using namespace test;

// Expected file content from the files/capture fixture folder.
QByteArray Fixture(const QString& name)
{
    return FixtureBytes(QStringLiteral("files/capture"), name);
}

// The engine on two scripted ports with a settable clock, the capture
// controller on it, and a temporary folder for the files.
class CaptureFileTest : public ::testing::Test {
protected:
    // The raw port pointers are kept before ownership passes to the engine; m_dte and m_dce are
    // declared before engine, so they are set in time for its construction. The clock returns now,
    // which makes every time stamp fixed and lets tests advance time by changing now. Capture
    // state texts and error signals are recorded, and the program folder points into the temporary
    // folder.
    CaptureFileTest()
        : m_dte(new FakeSerialPort), m_dce(new FakeSerialPort),
          engine(std::unique_ptr<SerialPort>(m_dte), std::unique_ptr<SerialPort>(m_dce)),
          capture(engine)
    {
        now = QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 123));
        engine.SetClock([this] { return now; });
        engine.SetTimeStampStyle(TimeStampStyle{});
        engine.Hooks().ShowCaptureState = [this](const QString& text) { captureState = text; };
        QObject::connect(&capture, &CaptureController::captureError,
                         [this](const QString& message) { errors << message; });
        ProgramFolder::SetPath(dir.path());
        dte().SetPortNum(1);
        dce().SetPortNum(2);
    }
    // ProgramFolder's path is process-wide, so it is reset for the next test.
    ~CaptureFileTest() override { ProgramFolder::SetPath(QString()); }

    FakeSerialPort& dte() { return *m_dte; }
    FakeSerialPort& dce() { return *m_dce; }
    TCaptureSettings& settings() { return engine.CaptureSettings(); }
    QString PathOf(const QString& name) const { return dir.filePath(name); }
    // Both casts rely on the engine's display and trace sinks being the memory sinks.
    QStringList& displayLines() { return static_cast<MemoryDisplaySink&>(engine.Display()).lines; }
    QStringList& traceLines() { return static_cast<MemoryTraceSink&>(engine.Trace()).lines; }

    // Lets the queued error signals arrive.
    void DeliverMessages() { QCoreApplication::processEvents(); }

    // Start, some bytes, Stop: the file a simple session leaves.
    void RunDteSession()
    {
        // With DCE disabled, the session involves only the DTE port: its header, one reception,
        // then Stop.
        settings().DCEMode = pmDisabled;
        engine.ButtonOpenClick();
        dte().InjectBytes("hi");
        engine.ButtonCloseClick();
    }

private:
    // Not owned: the engine owns both ports, and these stay valid while the engine lives.
    FakeSerialPort* m_dte;
    FakeSerialPort* m_dce;

protected:
    QTemporaryDir dir;
    QDateTime now;
    // Declared after dir and now and before capture, whose constructor takes the engine; members
    // are built in declaration order.
    MonitorEngine engine;
    CaptureController capture;
    QString captureState;
    QStringList errors;
};

// With every option on, the whole file must equal the fixture byte for byte; capture stays off
// until a port opens.
TEST_F(CaptureFileTest, BothPortsActiveWithTerminator)
{
    settings().Terminator = dtCR;
    settings().StripTerminator = false;
    settings().CaptureLineStates = true;
    settings().TraceActions = true;
    settings().DCEStripNulls = true;
    engine.SetEmbedTrace(true);
    dce().SetPortNum(2);
    dce().SetBaudrate(br115200);
    dce().SetDatabits(db7);
    dce().SetStopbits(sb2);
    dce().SetParity(paEven);
    SetFlowControlKind(dce(), fcRtsCts);

    const QString path = PathOf(QStringLiteral("both.cap"));
    capture.OpenCaptureFile(path);
    EXPECT_EQ(captureState, QStringLiteral("Capture off")) << "no port open yet";
    engine.ButtonOpenClick();
    EXPECT_EQ(captureState, QStringLiteral("Capture on"));
    dte().InjectBytes("ATZ\r");
    dce().InjectBytes("OK\r");
    engine.ButtonCloseClick();

    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("both_active_cr.cap")));
    // DCE received the DTE's bytes unchanged, so writing the capture file does not delay
    // forwarding.
    EXPECT_EQ(dce().written, QByteArray("ATZ\r")) << "capture does not hold up forwarding";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Advancing now by 1500 and then 2000 milliseconds from the start gives the relative time stamps
// the fixture expects.
TEST_F(CaptureFileTest, SourceSideGivesTwentyTwoLineHeaders)
{
    settings().DTEMode = pmSource;
    settings().DCEMode = pmActive;
    settings().UseTimeOut = true;
    settings().TimeOut = 0.5f;
    settings().Terminator = dtCRLF;
    settings().StripTerminator = true;
    settings().RelativeTimeStamp = true;
    dte().SetPortNum(3);
    dte().SetBaudrate(brUser);
    dte().SetUserBaudrate(31250);
    dte().SetDatabits(db5);
    dte().SetStopbits(sb15);
    dte().SetParity(paMark);
    SetFlowControlKind(dte(), fcXonXoff);
    dce().SetPortNum(4);
    dce().SetBaudrate(br256000);
    dce().SetDatabits(db6);
    dce().SetParity(paSpace);
    SetFlowControlKind(dce(), fcDtrDsr);

    const QString path = PathOf(QStringLiteral("source.cap"));
    capture.OpenCaptureFile(path);
    const QDateTime origin = now;
    engine.ButtonOpenClick();
    now = origin.addMSecs(1500);
    dce().InjectBytes("OK\r\n");
    now = origin.addMSecs(2000);
    dte().InjectBytes("AT");    // no terminator yet: Stop flushes it first
    engine.ButtonCloseClick();

    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("dte_source_timeout.cap")));
}

// Hex format, CTS-only flow control on DTE and DCE as the source side without a timeout, checked
// against its own fixture.
TEST_F(CaptureFileTest, SourceWithoutTimeOutGivesTwentyOneLines)
{
    settings().DTEMode = pmPassive;
    settings().DCEMode = pmSource;
    settings().UseTimeOut = false;
    settings().StripTerminator = false;
    settings().Format = cfHex;
    TVaFlowControl ctsOnly;
    ctsOnly.OutCtsFlow = true;
    dte().SetFlowControl(ctsOnly);
    dce().SetBaudrate(br110);
    dce().SetDatabits(db4);
    dce().SetStopbits(sb2);
    dce().SetParity(paOdd);

    const QString path = PathOf(QStringLiteral("nosource.cap"));
    capture.OpenCaptureFile(path);
    engine.ButtonOpenClick();
    dte().InjectBytes("A\r");
    engine.ButtonCloseClick();

    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("dce_source_no_timeout.cap")));
}

// Each header line is 37 characters, written as a 39-byte record with CR LF. With line states
// captured, a DTE header has 15 lines and the baud rate is on the seventh; a user-defined rate
// shows its digits.
TEST_F(CaptureFileTest, HeaderValueLines)
{
    settings().CaptureLineStates = true;
    struct Case {
        const char* name;
        TVaBaudrate rate;
        int line;   // 0-based
        const char* text;
    } const cases[] = {
        {"115200", br115200, 6, "* Baud rate:    115200              *"},
        {"user-defined rate shows its digits", brUser, 6, "* Baud rate:    921600              *"},
        {"110", br110, 6, "* Baud rate:    110                 *"},
    };
    dte().SetUserBaudrate(921600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dte().SetBaudrate(c.rate);
        const QStringList lines = CaptureHeaderLines(dte(), CaptureSide::DTE, settings());
        ASSERT_EQ(lines.size(), 15);
        EXPECT_EQ(lines.at(c.line), QLatin1String(c.text));
        for (const QString& line : lines)
            EXPECT_EQ(line.size(), 37) << line.toStdString();
    }
    // A value longer than 20 characters is cut.
    settings().DTEMode = pmSource;
    settings().UseTimeOut = true;
    settings().TimeOut = 123456789012345.0f;
    const QStringList lines = CaptureHeaderLines(dte(), CaptureSide::DTE, settings());
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.at(17).size(), 37);
    EXPECT_TRUE(lines.at(17).endsWith(QLatin1Char('*')));
}

// Append mode shows the file's existing lines below what the display already held, leaves the
// trace alone, and adds the new session after the old content.
TEST_F(CaptureFileTest, AppendModeShowsOldLinesAndAddsAfterThem)
{
    const QString path = PathOf(QStringLiteral("append.cap"));
    WriteBytes(path, Fixture(QStringLiteral("append_existing.cap")));
    settings().AppendToFile = true;
    displayLines() << QStringLiteral("shown before");
    traceLines() << QStringLiteral("traced before");

    capture.OpenCaptureFile(path);
    EXPECT_EQ(displayLines(), (QStringList{"shown before", "", "old line one", "//* old note"}));
    EXPECT_EQ(traceLines(), QStringList{"traced before"});
    RunDteSession();

    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("append_expected.cap")));
}

// Overwrite mode empties the file at open, before any port runs, and clears both display and
// trace.
TEST_F(CaptureFileTest, OverwriteModeEmptiesTheFileAtOpen)
{
    const QString path = PathOf(QStringLiteral("overwrite.cap"));
    WriteBytes(path, Fixture(QStringLiteral("append_existing.cap")));
    settings().AppendToFile = false;
    displayLines() << QStringLiteral("shown before");
    traceLines() << QStringLiteral("traced before");

    capture.OpenCaptureFile(path);
    EXPECT_EQ(ReadBytes(path), QByteArray()) << "emptied before any port runs";
    EXPECT_TRUE(displayLines().isEmpty());
    EXPECT_TRUE(traceLines().isEmpty());
    RunDteSession();

    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("overwrite_expected.cap")));
}

// Open and close without Start leaves the capture file empty, but the companion .cfg is still
// written with the state (the theme here).
TEST_F(CaptureFileTest, OpenedAndClosedWithoutStartIsEmptyWithItsCompanion)
{
    engine.State().CurrentTheme = QStringLiteral("Ocean");
    const QString path = PathOf(QStringLiteral("quiet.cap"));
    capture.OpenCaptureFile(path);
    EXPECT_TRUE(capture.CaptureOn());
    capture.CloseCaptureFile();

    EXPECT_EQ(ReadBytes(path), QByteArray());
    EXPECT_EQ(ReadBytes(PathOf(QStringLiteral("quiet.cfg"))), Fixture(QStringLiteral("companion_new.cfg")));
}

// An existing companion is updated, not replaced; the fixture pair shows what is kept.
TEST_F(CaptureFileTest, CompanionKeepsItsOtherContent)
{
    engine.State().CurrentTheme = QStringLiteral("Ocean");
    const QString companion = PathOf(QStringLiteral("kept.cfg"));
    WriteBytes(companion, Fixture(QStringLiteral("companion_existing.cfg")));
    capture.OpenCaptureFile(PathOf(QStringLiteral("kept.cap")));
    capture.CloseCaptureFile();
    EXPECT_EQ(ReadBytes(companion), Fixture(QStringLiteral("companion_updated.cfg")));
}

// The last suffix of the file name becomes .cfg, or .cfg is appended when the name has none; a dot
// in a folder name does not count.
TEST_F(CaptureFileTest, CompanionFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.cap", "/a/b.cfg"},
        {"/a/b", "/a/b.cfg"},
        {"/a.d/b", "/a.d/b.cfg"},
        {"/a/b.tar.cap", "/a/b.tar.cfg"},
    };
    for (const auto& [capturePath, companion] : cases)
        EXPECT_EQ(CaptureController::CompanionFileName(QLatin1String(capturePath)), QLatin1String(companion));
}

// Each memo line becomes its own display line and file record, the blank middle line included; an
// empty memo adds nothing.
TEST_F(CaptureFileTest, AnnotationOfThreeLinesWithABlankMiddle)
{
    const QString path = PathOf(QStringLiteral("note.cap"));
    capture.OpenCaptureFile(path);
    capture.btnAddAnnotationClick(QStringLiteral("first\n\nthird"));
    capture.btnAddAnnotationClick(QString());   // an empty memo adds nothing
    EXPECT_EQ(displayLines(), (QStringList{"first", "", "third"}));
    capture.CloseCaptureFile();
    EXPECT_EQ(ReadBytes(path), Fixture(QStringLiteral("annotation.cap")));
}

TEST_F(CaptureFileTest, ClosingGivesTheTitleBackToTheCurrentProject)
{
    engine.State().ProjectName = PathOf(QStringLiteral("modem.ccf"));
    capture.OpenCaptureFile(PathOf(QStringLiteral("t.cap")));
    capture.CloseCaptureFile();
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Quorvane [") + PathOf(QStringLiteral("modem.ccf")) + u']');
}

// Only an overwrite of an existing non-empty file asks; answering No leaves the file and keeps
// capture off, so capture is on exactly when nothing was asked or the answer was Yes.
TEST_F(CaptureFileTest, EmptyingAnExistingFileIsAskedFirst)
{
    struct Case {
        const char* name;
        bool append;
        const char* content;    // nullptr: no such file
        bool yes;               // the answer
        bool asked;
        const char* contentAfter;
    };
    const Case cases[] = {
        {"overwrite, answered No", false, "old", false, true, "old"},
        {"overwrite, answered Yes", false, "old", true, true, ""},
        {"overwrite, an empty file", false, "", false, false, ""},
        {"overwrite, a new file", false, nullptr, false, false, ""},
        {"append", true, "old", false, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QStringLiteral("asked.cap"));
        QFile::remove(path);
        if (c.content)
            WriteBytes(path, c.content);
        settings().AppendToFile = c.append;
        QStringList questions;
        capture.SetFileChooser([&](const QString&, const QString&) { return path; });
        capture.SetConfirmation([&](const QString& question) {
            questions << question;
            return c.yes;
        });

        capture.btnOpenCaptureFileClick();
        EXPECT_EQ(questions, c.asked ? QStringList{QStringLiteral("File exists. Overwrite?")} : QStringList());
        const bool opened = !c.asked || c.yes;
        EXPECT_EQ(engine.CaptureOn(), opened);
        capture.CloseCaptureFile();
        EXPECT_EQ(ReadBytes(path), QByteArray(c.contentAfter));
    }
}

// Opening disables Open and enables Close. Closing restores the untitled title, clears the panel,
// reports capture off, calls DisarmMonitorTimer once, and keeps the file name to propose in the
// next dialog.
TEST_F(CaptureFileTest, WindowTextsAndFileMenu)
{
    const QString path = PathOf(QStringLiteral("t.cap"));
    EXPECT_TRUE(capture.OpenCaptureFileEnabled());
    EXPECT_FALSE(capture.CloseCaptureFileEnabled());
    capture.OpenCaptureFile(path);
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Kestrava [") + path + QLatin1Char(']'));
    EXPECT_EQ(capture.FileNamePanelText(), path);
    EXPECT_FALSE(capture.OpenCaptureFileEnabled());
    EXPECT_TRUE(capture.CloseCaptureFileEnabled());

    int disarmed = 0;
    capture.DisarmMonitorTimer = [&] { ++disarmed; };
    capture.CloseCaptureFile();
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Quorvane [untitled]"));
    EXPECT_EQ(capture.FileNamePanelText(), QString());
    EXPECT_EQ(captureState, QStringLiteral("Capture off"));
    EXPECT_EQ(disarmed, 1);
    EXPECT_EQ(capture.CaptureFile().FileName(), path) << "proposed by the next dialog";
}

// Six files open and close in turn: the list holds the newest five, newest first, and the oldest
// drops out.
TEST_F(CaptureFileTest, RecentFilesNewestFirstFiveAtMostIgnoringCase)
{
    for (const char* name : {"one.cap", "two.cap", "three.cap", "four.cap", "five.cap", "six.cap"}) {
        capture.OpenCaptureFile(PathOf(QLatin1String(name)));
        capture.CloseCaptureFile();
    }
    EXPECT_EQ(capture.RecentFiles(),
              (QStringList{PathOf("six.cap"), PathOf("five.cap"), PathOf("four.cap"), PathOf("three.cap"),
                           PathOf("two.cap")}));

    // The same file in other letters moves its entry to the top.
    capture.OpenCaptureFile(PathOf(QStringLiteral("FOUR.CAP")));
    // The list changes only when a file closes, so the open file is not at the top yet.
    EXPECT_EQ(capture.RecentFiles().first(), PathOf("six.cap")) << "listed when it closes";
    capture.CloseCaptureFile();
    // A match ignoring case moves the existing entry to the top, and the entry keeps its original
    // spelling.
    EXPECT_EQ(capture.RecentFiles(),
              (QStringList{PathOf("four.cap"), PathOf("six.cap"), PathOf("five.cap"), PathOf("three.cap"),
                           PathOf("two.cap")}));

    // Reopening the open file closes it, lists it, and opens it again.
    settings().AppendToFile = true;
    const QString path = PathOf(QStringLiteral("again.cap"));
    capture.OpenCaptureFile(path);
    capture.btnAddAnnotationClick(QStringLiteral("kept"));
    capture.OpenCaptureFile(path);
    EXPECT_EQ(capture.RecentFiles().first(), path);
    EXPECT_TRUE(capture.CaptureOn());
    capture.CloseCaptureFile();
    EXPECT_EQ(ReadBytes(path), QByteArray("\r\n//* kept"));
}

// AlwaysCapture 0 never asks; 1 asks only when no file is open; 2 asks even with a file open. The
// trace tag is alwaysCapture*10 + fileOpen, so 21 is mode 2 with a file open. A cancelled choice
// never stops Start and leaves capture as it was, and the dialog starts in the program folder.
TEST_F(CaptureFileTest, CaptureAutomationAtStart)
{
    struct Case {
        int alwaysCapture;
        bool fileOpen;
        bool asks;
    } const cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, true, true}, {2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alwaysCapture * 10 + c.fileOpen);
        int asked = 0;
        QString proposed;
        capture.SetFileChooser([&](const QString& file, const QString& folder) {
            ++asked;
            proposed = file;
            EXPECT_EQ(folder, ProgramFolder::Path());
            return QString(); // the user cancels
        });
        engine.State().AlwaysCapture = c.alwaysCapture;
        if (c.fileOpen)
            capture.OpenCaptureFile(PathOf(QStringLiteral("auto.cap")));
        engine.ButtonOpenClick();
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        EXPECT_TRUE(engine.Monitoring()) << "Start goes on after a cancel";
        EXPECT_EQ(capture.CaptureOn(), c.fileOpen);
        engine.ButtonCloseClick();
    }

    // A chosen file is opened before the ports, so it gets both headers.
    engine.State().AlwaysCapture = 2;
    const QString chosen = PathOf(QStringLiteral("chosen.cap"));
    capture.SetFileChooser([&](const QString&, const QString&) { return chosen; });
    engine.ButtonOpenClick();
    EXPECT_TRUE(capture.CaptureOn());
    engine.ButtonCloseClick();
    EXPECT_EQ(ReadBytes(chosen).count("* Comms setting : "), 2);
}

// --- What the user is told when the system refuses the file.

TEST_F(CaptureFileTest, FileThatCannotBeCreatedIsReportedAndCaptureStaysOff)
{
    displayLines() << QStringLiteral("kept");
    traceLines() << QStringLiteral("kept");
    const QString path = PathOf(QStringLiteral("no/such/folder/x.cap"));
    capture.OpenCaptureFile(path);

    EXPECT_FALSE(capture.CaptureOn());
    EXPECT_EQ(captureState, QStringLiteral("Capture off"));
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Quorvane [untitled]"));
    EXPECT_EQ(displayLines(), QStringList{"kept"}) << "nothing cleared for a file that failed";
    // captureError arrives queued, so events are processed before the errors are checked; the same
    // text is also added to the trace.
    DeliverMessages();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("Unable to create capture file ") + path
                                  + QStringLiteral(": No such file or directory"));
    EXPECT_EQ(traceLines(), (QStringList{"kept", errors.first()}));
    EXPECT_TRUE(capture.OpenCaptureFileEnabled());
}

// A component holding the file exclusively stands in for another instance: both append and
// overwrite are refused with the lock reason, a folder is refused as a directory, and the locked
// file's content is unchanged.
TEST_F(CaptureFileTest, ExistingFileThatCannotBeOpenedIsReported)
{
    const QString locked = PathOf(QStringLiteral("locked.cap"));
    WriteBytes(locked, "\r\nmine");
    TASCIIFileReader otherInstance;
    otherInstance.SetFileName(locked);
    otherInstance.SetShareMode(smExclusive);
    otherInstance.SetActive(true);
    ASSERT_TRUE(otherInstance.Active());
    const QString folder = PathOf(QStringLiteral("folder.cap"));
    QDir().mkpath(folder);

    struct Case {
        QString path;
        bool append;
        QString reason;
    } const cases[] = {
        {locked, false, QStringLiteral("Locked by another program")},
        {locked, true, QStringLiteral("Locked by another program")},
        {folder, false, QStringLiteral("Is a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.append ? " append" : " overwrite"));
        errors.clear();
        displayLines() = QStringList{"kept"};
        traceLines().clear();
        settings().AppendToFile = c.append;
        capture.OpenCaptureFile(c.path);
        EXPECT_FALSE(capture.CaptureOn());
        EXPECT_EQ(displayLines(), QStringList{"kept"});
        DeliverMessages();
        EXPECT_EQ(errors, QStringList{"Unable to open capture file " + c.path + ": " + c.reason});
    }
    EXPECT_EQ(ReadBytes(locked), QByteArray("\r\nmine"));
}

TEST_F(CaptureFileTest, CaptureFileIsHeldExclusivelyWhileOn)
{
    const QString path = PathOf(QStringLiteral("held.cap"));
    capture.OpenCaptureFile(path);
    TASCIIFileReader reader;
    reader.SetFileName(path);
    reader.SetOpenMode(omRead);
    reader.SetActive(true);
    EXPECT_FALSE(reader.Active());
    capture.CloseCaptureFile();
    reader.SetActive(true);
    EXPECT_TRUE(reader.Active());
}

// Stands in for a full disk: the process may not grow files beyond a limit.
class FileSizeLimit {
public:
    // RLIMIT_FSIZE caps how large the process may grow a file; SIGXFSZ, whose default action ends
    // the process when a write goes past the cap, is ignored so the write fails with an error
    // instead. The old limit and handler are restored at destruction.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

// The limit is 700 bytes. The DTE header takes 15 × 39 = 585 bytes and fits; the DCE header would
// reach 1170, so its write fails part way and the file holds exactly 700 bytes. Capture closes,
// monitoring and forwarding go on, and the error is reported once.
TEST_F(CaptureFileTest, RefusedWriteIsReportedOnceAndCaptureClosesCleanly)
{
    const QString path = PathOf(QStringLiteral("full.cap"));
    capture.OpenCaptureFile(path);
    {
        // Room for the DTE header (15 records of 39 bytes) but not the DCE's.
        FileSizeLimit limit(700);
        // Start and the reception happen inside the scope, so the limit is lifted before the
        // checks read any file.
        engine.ButtonOpenClick();
        dte().InjectBytes("still forwarded");
    }
    EXPECT_FALSE(capture.CaptureOn());
    EXPECT_EQ(captureState, QStringLiteral("Capture off"));
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Quorvane [untitled]"));
    EXPECT_TRUE(engine.Monitoring());
    EXPECT_EQ(dce().written, QByteArray("still forwarded"));
    EXPECT_EQ(displayLines().last(), QStringLiteral("10/12/03 14:05:33.123 DTE: Rx -> still forwarded"));

    const QByteArray written = ReadBytes(path);
    EXPECT_EQ(written.size(), 700);
    EXPECT_TRUE(written.startsWith(QByteArray("\r\n*************************************\r\n* Comms setting : DTE")));
    // The companion is still written when capture closes after the failure.
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("full.cfg"))));

    DeliverMessages();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Unable to write to file ") + path + QStringLiteral(": ")))
        << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Capture has been closed")));
    EXPECT_EQ(traceLines().count(errors.first()), 1);
    // Stop after the failure adds no second report.
    engine.ButtonCloseClick();
    DeliverMessages();
    EXPECT_EQ(errors.size(), 1);
}

// --- The capture text of a reception reaches the file in one write when the
// reception has been handled.

// Every display line is a record of the file: at any moment between
// receptions the file holds exactly what the display shows.
TEST_F(CaptureFileTest, FileHoldsWhatIsShownAfterEachReception)
{
    // After each reception, the file equals CR LF followed by the display lines joined by CR LF:
    // one record per display line. A line split over two receptions appears once, complete, and a
    // pending DTE line is ended when the DCE side sends data.
    settings().Terminator = dtCR;
    settings().DCEMode = pmActive;
    const QString path = PathOf(QStringLiteral("shown.cap"));
    capture.OpenCaptureFile(path);
    engine.ButtonOpenClick();

    struct Reception {
        bool fromDte;
        QByteArray bytes;
    };
    const Reception receptions[] = {
        {true, "first\rsecond\rthird\r"},      // several lines in one reception
        {true, "split ac"},                       // a line over two receptions
        {true, "ross two\r"},
        {false, "answer\r"},                     // the other side
        {true, "pending, then"},                  // ended by the other side's data
        {false, "interrupting\r"},
    };
    for (const Reception& reception : receptions) {
        (reception.fromDte ? dte() : dce()).InjectBytes(reception.bytes);
        const QByteArray shown = ("\r\n" + displayLines().join(QStringLiteral("\r\n"))).toLatin1();
        EXPECT_EQ(ReadBytes(path), shown) << "after " << reception.bytes.toStdString();
    }
    EXPECT_TRUE(displayLines().contains(QStringLiteral("10/12/03 14:05:33.123 DTE: Rx -> split across two")));
    engine.ButtonCloseClick();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Text appended inside a batch is held back; closing inside the batch writes it first, the Latin-1
// é going out as two UTF-8 bytes. Ending the batch afterwards writes nothing more.
TEST_F(CaptureFileTest, ClosingInsideABatchWritesWhatWasGatheredFirst)
{
    const QString path = PathOf(QStringLiteral("batch.cap"));
    capture.OpenCaptureFile(path);
    engine.ButtonOpenClick();
    const QByteArray headers = ReadBytes(path);

    capture.BeginCaptureBatch();
    capture.AppendCaptureText(QStringLiteral("\r\ngathered"));
    capture.AppendCaptureText(QLatin1StringView(" text \xE9"));
    EXPECT_EQ(ReadBytes(path), headers) << "held until the batch ends";
    capture.CloseCaptureFile();
    EXPECT_EQ(ReadBytes(path), headers + "\r\ngathered text \xC3\xA9");
    capture.EndCaptureBatch();
    EXPECT_EQ(ReadBytes(path), headers + "\r\ngathered text \xC3\xA9");
    EXPECT_FALSE(capture.CaptureOn());
    DeliverMessages();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The limit is 2 × 15 × 39 + 20 = 1190 bytes: both headers take 1170, and the remaining 20 hold
// the first record's CR LF and the first 18 characters of its time stamp. That part stays in the
// file, forwarding covers all three lines, and the error is reported once.
TEST_F(CaptureFileTest, RefusedWriteOfAReceptionKeepsWhatFitAndIsReportedOnce)
{
    settings().Terminator = dtCR;
    const QString path = PathOf(QStringLiteral("fullbatch.cap"));
    capture.OpenCaptureFile(path);
    {
        // The two headers (15 records of 39 bytes each) and 20 bytes more.
        FileSizeLimit limit(2 * 15 * 39 + 20);
        engine.ButtonOpenClick();
        dte().InjectBytes("one line\rand another\r");
        dte().InjectBytes("still forwarded\r");
    }
    EXPECT_FALSE(capture.CaptureOn());
    EXPECT_TRUE(engine.Monitoring());
    EXPECT_EQ(dce().written, QByteArray("one line\rand another\rstill forwarded\r"));
    const QByteArray written = ReadBytes(path);
    EXPECT_EQ(written.size(), 2 * 15 * 39 + 20);
    EXPECT_TRUE(written.endsWith("*\r\n10/12/03 14:05:33.")) << written.right(20).toStdString();

    DeliverMessages();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Unable to write to file ") + path));
    engine.ButtonCloseClick();
}

// The companion path is a folder, so writing it fails; the close still finishes every step: state,
// title, panel, timer, both ports closed, both headers in the file. The failure is reported as one
// error naming the companion.
TEST_F(CaptureFileTest, UnwritableCompanionStillFinishesTheClose)
{
    const QString path = PathOf(QStringLiteral("c.cap"));
    const QString companion = PathOf(QStringLiteral("c.cfg"));
    QDir().mkpath(companion);   // a folder where the companion file should go
    capture.OpenCaptureFile(path);
    engine.ButtonOpenClick();
    int disarmed = 0;
    capture.DisarmMonitorTimer = [&] { ++disarmed; };
    engine.ButtonCloseClick();

    EXPECT_FALSE(capture.CaptureOn());
    EXPECT_EQ(captureState, QStringLiteral("Capture off"));
    EXPECT_EQ(capture.WindowTitle(), QStringLiteral("Quorvane [untitled]"));
    EXPECT_EQ(capture.FileNamePanelText(), QString());
    EXPECT_EQ(disarmed, 1);
    EXPECT_FALSE(dte().Active()) << "Stop goes on to close the ports";
    EXPECT_FALSE(dce().Active());
    EXPECT_EQ(ReadBytes(path).count("* Comms setting : "), 2);
    DeliverMessages();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Unable to write to ") + companion});
}

// The open command hides the send panel and proposes the last closed file's name; the chosen file
// is opened and capture turns on.
TEST_F(CaptureFileTest, OpenCommandHidesTheSendPanelAndProposesTheLastFile)
{
    bool sendPanelShown = true;
    engine.Hooks().ShowSendPanel = [&](bool show) { sendPanelShown = show; };
    const QString first = PathOf(QStringLiteral("first.cap"));
    capture.OpenCaptureFile(first);
    capture.CloseCaptureFile();
    QString proposed;
    capture.SetFileChooser([&](const QString& file, const QString&) {
        proposed = file;
        return PathOf(QStringLiteral("second.cap"));
    });
    capture.btnOpenCaptureFileClick();
    EXPECT_FALSE(sendPanelShown);
    EXPECT_EQ(proposed, first);
    EXPECT_EQ(capture.CaptureFile().FileName(), PathOf(QStringLiteral("second.cap")));
    EXPECT_TRUE(capture.CaptureOn());
}

// The dialog starts in the program folder when it is writable, otherwise in the user folder with a
// trailing slash; both overrides are reset afterwards because they are process-wide.
TEST_F(CaptureFileTest, OpenDialogStartsWhereFilesCanBeCreated)
{
    const QString userFolder = PathOf(QStringLiteral("user"));
    ProgramFolder::SetUserPath(userFolder);
    QStringList folders;
    capture.SetFileChooser([&](const QString&, const QString& folder) {
        folders << folder;
        return QString();
    });
    for (const bool writable : {true, false}) {
        ProgramFolder::SetWritableOverride(writable);
        capture.btnOpenCaptureFileClick();
    }
    ProgramFolder::SetWritableOverride(std::nullopt);
    ProgramFolder::SetUserPath(QString());
    EXPECT_EQ(folders, (QStringList{ProgramFolder::Path(), userFolder + QLatin1Char('/')}));
}

} // namespace
} // namespace qv
