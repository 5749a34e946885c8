// Monitor mode: file names, the timer period, the stored values, and
// rotations through the engine on scripted ports, checked against the
// capture file that one uninterrupted capture of the same traffic leaves.

#include "engine/FakeSerialPort.h"
#include "engine/MonitorEngine.h"
#include "files/CaptureController.h"
#include "files/MonitorMode.h"
#include "files/ProgramFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using namespace test;

// --- Names, period and stored values ----------------------------------------

TEST(MonitorModeNames, DateAndTime)
{
    // Each case pairs a time with the name it must give. The name is the time's digits down to the
    // second, and the 999 ms case shows that the milliseconds are dropped rather than rounded up.
    const struct {
        QDateTime time;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2004, 3, 15), QTime(14, 30, 5)), "/cap/20040315143005.cap"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "/cap/19991231235959.cap"},
        {QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 999)), "/cap/20260102000000.cap"},
    };
    // Each case runs with and without a trailing slash on the folder, and both must give the same
    // name, so the separator is added only when it is missing.
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeFileName(QStringLiteral("/cap/"), c.time), QLatin1String(c.name));
        EXPECT_EQ(DateTimeFileName(QStringLiteral("/cap"), c.time), QLatin1String(c.name)) << "slash added";
    }
}

// The counter is zero-padded to five digits. A counter with more digits keeps all of them, and an
// empty prefix leaves only the digits.
TEST(MonitorModeNames, PrefixAndCounter)
{
    const struct {
        const char* prefix;
        int counter;
        const char* name;
    } cases[] = {
        {"mm", 1, "/d/mm00001.cap"},    {"log", 3, "/d/log00003.cap"},     {"log", 99999, "/d/log99999.cap"},
        {"log", 100000, "/d/log100000.cap"}, {"log", 123456, "/d/log123456.cap"}, {"", 7, "/d/00007.cap"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefixFileName(QStringLiteral("/d"), QLatin1String(c.prefix), c.counter), QLatin1String(c.name));
}

TEST(MonitorModeNames, ANameIsNeverUsedTwiceInARun)
{
    // UnusedFileName asks the predicate whether a candidate is taken. Each result goes back into
    // used, so every later call sees the names given before it.
    QSet<QString> used;
    const QString name = QStringLiteral("/d/20040315143005.cap");
    QStringList given;
    for (int i = 0; i < 3; ++i) {
        given << UnusedFileName(name, [&used](const QString& candidate) { return used.contains(candidate); });
        used.insert(given.last());
    }
    // The free name comes back unchanged, then the suffixes count from -2, not -1.
    EXPECT_EQ(given, QStringList({"/d/20040315143005.cap", "/d/20040315143005-2.cap", "/d/20040315143005-3.cap"}));
}

// RotationPeriodMs is minutes times 60000, so 0.5 gives 30000. A period is accepted only when the
// minutes are above zero and below 70000. 69999.9 gives 4199994000 ms, past the int range, which
// is why the period is a qint64.
TEST(MonitorModeInterval, PeriodAndAcceptedRange)
{
    const struct {
        double minutes;
        qint64 periodMs;
        bool accepted;
    } cases[] = {
        {0.5, 30000, true},
        {60.0, 3600000, true},
        {69999.9, 4199994000, true},   // beyond one run of a timer
        {70000.0, 4200000000, false},
        {0.0, 0, false},
        {-1.0, 0, false},
        {1e-9, 0, true},               // accepted, but no rotation follows the first
    };
    // The period and the acceptance are checked separately: 1e-9 is accepted even though its
    // period rounds to 0 ms.
    for (const auto& c : cases) {
        EXPECT_EQ(RotationPeriodMs(c.minutes), c.periodMs) << c.minutes;
        EXPECT_EQ(IsMonitorModeInterval(c.minutes), c.accepted) << c.minutes;
    }
}

// With "," as the separator both "7,5" and "7.5" parse, but with "." a comma is rejected.
// Surrounding spaces are trimmed. Text that cannot be parsed, empty text and intervals outside the
// accepted range all fall back to 60.
TEST(MonitorModeSettings, StoredValuesInTheUsersNotation)
{
    const struct {
        const char* text;
        const char* separator;
        double interval;
    } cases[] = {
        {"60", ".", 60.0},   {" 7.5 ", ".", 7.5}, {"7,5", ",", 7.5},  {"7.5", ",", 7.5},
        {"abc", ".", 60.0},  {"", ".", 60.0},     {"0", ".", 60.0},   {"70000", ".", 60.0},
        {"1,5", ".", 60.0},  {"-3", ".", 60.0},
    };
    for (const auto& c : cases) {
        // A fresh config and mode for each case, so only the interval text differs.
        TMonitorModeConfig config;
        config.MonitorModeInterval = QLatin1String(c.text);
        TMonitorMode mode;
        mode.LoadConfig(config, QLatin1String(c.separator));
        EXPECT_EQ(mode.Interval, c.interval) << c.text << " with " << c.separator;
    }

    TMonitorMode mode;
    mode.Path = QStringLiteral("/var/log/q/");
    mode.Prefix = QStringLiteral("night");
    mode.UseTime = false;
    mode.Interval = 0.25;
    // Config writes the interval in the given separator: 0.25 becomes "0,25", and a whole number
    // such as 60 is written with no decimals.
    const TMonitorModeConfig stored = mode.Config(QStringLiteral(","));
    EXPECT_EQ(stored.MonitorModeInterval, QStringLiteral("0,25"));
    mode.Interval = 60.0;
    EXPECT_EQ(mode.Config(QStringLiteral(",")).MonitorModeInterval, QStringLiteral("60"));
    // Loading what Config stored, with the same separator, gives back the folder, prefix, naming
    // choice and interval.
    TMonitorMode loaded;
    loaded.LoadConfig(stored, QStringLiteral(","));
    EXPECT_EQ(loaded.Path, mode.Path);
    EXPECT_EQ(loaded.Prefix, mode.Prefix);
    EXPECT_FALSE(loaded.UseTime);
    EXPECT_EQ(loaded.Interval, 0.25);
}

// --- Rotations ----------------------------------------------------------------

// What a device sends: a chunk from one side.
struct Chunk {
    // Rig::Send uses this flag to pick the port the bytes are injected into.
    bool fromDTE;
    QByteArray bytes;
};

// Lines split and joined at awkward places, with direction changes.
const QList<Chunk> Traffic = {
    {true, "ATZ\r"},  {true, "AT+CG"},   {true, "MI\rAT"},       {false, "OK\r"},
    {false, "\r\nCONNECT 96"}, {false, "00\r"}, {true, "xyz"}, {false, "NO CARRIER\r"},
    {true, "\r"},     {true, "A\rB\rC"}, {false, "tail without end"},
};

// The engine on two scripted ports with a fixed clock and the capture file
// on it: DTE Active, DCE Passive, lines ending in CR.
struct Rig {
    // The raw pointers stay with the rig for scripting the ports, while the unique_ptrs hand
    // ownership to the engine. Members are built in declaration order, so both ports exist before
    // engine is constructed.
    FakeSerialPort* dte = new FakeSerialPort;
    FakeSerialPort* dce = new FakeSerialPort;
    MonitorEngine engine{std::unique_ptr<SerialPort>(dte), std::unique_ptr<SerialPort>(dce)};
    CaptureController capture{engine};
    // Every timestamp written to a capture file comes from this value. Tests move time by
    // assigning to now, because the clock lambda reads it through this.
    QDateTime now{QDate(2003, 12, 10), QTime(14, 5, 33, 123)};

    Rig()
    {
        engine.SetClock([this] { return now; });
        engine.SetTimeStampStyle(TimeStampStyle{});
        dte->SetPortNum(1);
        dce->SetPortNum(2);
        TCaptureSettings& settings = engine.CaptureSettings();
        settings.DTEMode = pmActive;
        settings.DCEMode = pmPassive;
        settings.Terminator = dtCR;
        // Keeping the terminator is what makes lines end in "<CR>" in the files the tests read
        // back.
        settings.StripTerminator = false;
        // Each file a rotation opens starts empty unless a test changes this.
        settings.AppendToFile = false;
    }
    // The bytes arrive as if the device on that side had sent them.
    void Send(const Chunk& chunk) { (chunk.fromDTE ? dte : dce)->InjectBytes(chunk.bytes); }
};

// The received data of capture files in order, as one stream: each data
// line's text after "Rx -> ", with the direction written where it changes.
// A line split by a rotation reads the same as the unsplit line.
QByteArray DataStream(const QStringList& files)
{
    // Group 1 is the direction and group 2 is the text after "Rx -> ". The expression is static so
    // it is compiled once.
    static const QRegularExpression dataLine(QStringLiteral("^.* (DTE|DCE): Rx -> (.*)$"));
    QByteArray stream;
    QString direction;
    for (const QString& file : files) {
        // Files are read as Latin-1 and split on CRLF. Lines that are not data lines, such as
        // headers and traces, are skipped.
        for (const QString& line : QString::fromLatin1(ReadBytes(file)).split(QStringLiteral("\r\n"))) {
            const QRegularExpressionMatch match = dataLine.match(line);
            if (!match.hasMatch())
                continue;
            // A marker is added only when the direction changes, and no line breaks go into the
            // stream. A line continued in the next file after a rotation therefore just appends
            // its text, exactly as the unsplit line would.
            if (match.captured(1) != direction) {
                direction = match.captured(1);
                stream += '|' + direction.toLatin1() + ':';
            }
            stream += match.captured(2).toLatin1();
        }
    }
    return stream;
}

// One uninterrupted capture of the chunks.
QByteArray ReferenceStream(const QList<Chunk>& chunks, const QString& path)
{
    // A fresh rig with the same clock and settings as the fixture's, so its file differs only in
    // having never been rotated.
    Rig rig;
    rig.capture.OpenCaptureFile(path);
    rig.engine.ButtonOpenClick();
    for (const Chunk& chunk : chunks)
        rig.Send(chunk);
    rig.engine.ButtonCloseClick();
    return DataStream({path});
}

// The bytes every capture file with headers begins with.
const QByteArray HeadersStart = "\r\n*************************************\r\n* Comms setting : DTE";

class MonitorModeRotationTest : public ::testing::Test {
protected:
    MonitorModeRotationTest()
    {
        // The program folder points into the temporary directory so no file of the test lands
        // outside it, and the destructor clears it again.
        ProgramFolder::SetPath(dir.path());
        QDir(dir.path()).mkdir(QStringLiteral("mm"));
        rotation.MonitorMode().Path = Folder();
        // Both would be message boxes in the window.
        QObject::connect(&rotation, &MonitorModeRotation::unavailableFolder,
                         [this](const QString& message) { messages << message; });
        QObject::connect(&rig.capture, &CaptureController::captureError,
                         [this](const QString& message) { messages << message; });
    }
    ~MonitorModeRotationTest() override { ProgramFolder::SetPath(QString()); }

    QString Folder() const { return dir.filePath(QStringLiteral("mm")); }
    QString FileIn(const QString& name) const { return Folder() + u'/' + name; }
    QStringList CaptureFiles() const
    {
        return QDir(Folder()).entryList({QStringLiteral("*.cap")}, QDir::Files, QDir::Name);
    }
    // The cast holds only while the engine's trace is a MemoryTraceSink.
    QStringList& TraceLines() { return static_cast<MemoryTraceSink&>(rig.engine.Trace()).lines; }

    // The declaration order matters: rotation is built from rig's engine and capture, so rig must
    // come first, and it is destroyed after rotation.
    QTemporaryDir dir;
    Rig rig;
    MonitorModeRotation rotation{rig.engine, rig.capture};
    QStringList messages;
};

// With the same second on the clock throughout, every rotation renames:
// 20031210140533.cap, then -2, -3 ...
QStringList SameSecondNames(int count)
{
    // For a count of 3 this gives the plain name, then -2 and -3.
    QStringList names{QStringLiteral("20031210140533.cap")};
    for (int n = 2; n <= count; ++n)
        names << QStringLiteral("20031210140533-%1.cap").arg(n);
    return names;
}

TEST_F(MonitorModeRotationTest, RotatingAfterEveryChunkLosesAndRepeatsNothing)
{
    // Start opens the first file, and each timer call then rotates once. Eleven chunks therefore
    // give twelve files.
    rig.engine.ButtonOpenClick();
    rotation.Start();
    for (const Chunk& chunk : Traffic) {
        rig.Send(chunk);
        rotation.tmrMonitorModeTimer();
    }
    rig.engine.ButtonCloseClick();

    const QStringList names = SameSecondNames(int(Traffic.size()) + 1);
    QStringList expected = names;
    // Both lists are sorted so only the set of names is compared, not the order the folder lists
    // them in.
    expected.sort();
    QStringList found = CaptureFiles();
    found.sort();
    ASSERT_EQ(found, expected);
    QStringList paths;
    for (const QString& name : names) {
        paths << FileIn(name);
        // Every file starts with the headers, because the engine is running at each rotation.
        EXPECT_TRUE(ReadBytes(paths.last()).startsWith(HeadersStart)) << name.toStdString() << ": headers first";
    }
    EXPECT_EQ(DataStream(paths), ReferenceStream(Traffic, dir.filePath(QStringLiteral("one.cap"))));
    // The partial line pending at a rotation ends the file that closes.
    EXPECT_TRUE(ReadBytes(paths[1]).endsWith(" DTE: Rx -> AT+CG")) << ReadBytes(paths[1]).right(40).toStdString();
    // The third file finishes the line begun in the second with "MI<CR>", then holds the new
    // partial "AT".
    EXPECT_TRUE(ReadBytes(paths[2]).endsWith(" DTE: Rx -> MI<CR>\r\n10/12/03 14:05:33.123 DTE: Rx -> AT"));
    // A rotation only swaps the file, so the DTE port is opened just once.
    EXPECT_EQ(rig.dte->openCount, 1) << "the ports keep running";
    // The DCE side received exactly the DTE chunks in order, so no byte was lost or repeated
    // across rotations.
    EXPECT_EQ(rig.dce->written, QByteArray("ATZ\rAT+CGMI\rATxyz\rA\rB\rC")) << "forwarding goes on";
}

TEST_F(MonitorModeRotationTest, TrafficAcrossTimedRotationsMatchesOneCapture)
{
    rotation.MonitorMode().UseTime = false;
    rotation.MonitorMode().Prefix = QStringLiteral("part");
    // 0.0005 minutes times 60000 gives the 30 ms the next check expects.
    rotation.MonitorMode().Interval = 0.0005;   // 30 ms
    rig.engine.ButtonOpenClick();
    rotation.Start();
    EXPECT_EQ(rotation.PeriodMs(), 30);

    // Traffic keeps flowing while the timer rotates, until several files
    // have been written.
    QList<Chunk> sent;
    QElapsedTimer elapsed;
    elapsed.start();
    // Sending stops once at least four files exist and the traffic has gone round twice, with 60 s
    // as the limit.
    while ((rotation.MonitorMode().FileCounter < 4 || sent.size() < 2 * Traffic.size())
           && elapsed.elapsed() < 60000) {
        // Chunks cycle through Traffic, and each one sent is recorded for the reference capture.
        const Chunk& chunk = Traffic[sent.size() % Traffic.size()];
        rig.Send(chunk);
        sent << chunk;
        QElapsedTimer pause;
        pause.start();
        // About 4 ms of event processing between chunks lets the 30 ms timer fire between sends.
        while (pause.elapsed() < 4)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 4);
    }
    rig.engine.ButtonCloseClick();
    ASSERT_GE(rotation.MonitorMode().FileCounter, 4);

    // Without the time in the name, files are the prefix plus the counter from 1 to FileCounter.
    QStringList paths;
    for (int n = 1; n <= rotation.MonitorMode().FileCounter; ++n)
        paths << PrefixFileName(Folder(), QStringLiteral("part"), n);
    EXPECT_EQ(CaptureFiles().size(), paths.size());
    EXPECT_EQ(DataStream(paths), ReferenceStream(sent, dir.filePath(QStringLiteral("one.cap"))));
    EXPECT_FALSE(rotation.Running()) << "Stop ends monitor mode";
}

TEST_F(MonitorModeRotationTest, WhileStoppedARotationOnlyRenewsTheFile)
{
    // The engine is never started here, so each rotation only opens a new empty file.
    rotation.MonitorMode().UseTime = false;
    rotation.MonitorMode().Prefix = QStringLiteral("log");
    rotation.Start();
    rotation.tmrMonitorModeTimer();
    rotation.tmrMonitorModeTimer();

    EXPECT_EQ(CaptureFiles(), QStringList({"log00001.cap", "log00002.cap", "log00003.cap"}));
    EXPECT_EQ(ReadBytes(FileIn(QStringLiteral("log00001.cap"))), QByteArray()) << "no header while stopped";
    // No rotation opened the ports.
    EXPECT_EQ(rig.dte->openCount, 0);
    EXPECT_TRUE(rotation.Running());
    EXPECT_TRUE(rotation.tmrMonitorMode().isActive());
    // After two rotations the capture file is the third one.
    EXPECT_EQ(rig.capture.CaptureFile().FileName(), FileIn(QStringLiteral("log00003.cap")));

    // The file opened last gets the headers and data at the next Start.
    rig.engine.ButtonOpenClick();
    rig.Send({true, "hi\r"});
    rig.engine.ButtonCloseClick();
    const QByteArray last = ReadBytes(FileIn(QStringLiteral("log00003.cap")));
    EXPECT_TRUE(last.startsWith(HeadersStart));
    EXPECT_TRUE(last.endsWith(" DTE: Rx -> hi<CR>"));
}

// Numbering starts again at 1 in the next run; the file that exists then is
// appended to or emptied as the capture settings say.
TEST_F(MonitorModeRotationTest, TheNextRunReusesTheFirstNameByAppendToFile)
{
    // Each pass writes old content into the first name again and starts a new run with a new
    // rotation object, whose counter starts at 1.
    for (const bool append : {true, false}) {
        const QString first = FileIn(QStringLiteral("log00001.cap"));
        WriteBytes(first, "\r\nold");
        rig.engine.CaptureSettings().AppendToFile = append;
        MonitorModeRotation nextRun(rig.engine, rig.capture);
        nextRun.MonitorMode().Path = Folder();
        nextRun.MonitorMode().UseTime = false;
        nextRun.MonitorMode().Prefix = QStringLiteral("log");
        nextRun.Start();
        // The file is closed before it is read back.
        rig.capture.CloseCaptureFile();
        // When appending, the old content stays; otherwise opening the file empties it.
        EXPECT_EQ(ReadBytes(first), append ? QByteArray("\r\nold") : QByteArray()) << "append " << append;
    }
}

// The names come from the fixed clock: Start uses 14:05:33. At 15:00:00 the earlier run's file is
// reused. Setting the clock back to 14:05:33.500 would repeat the run's first name, so it gets -2.
// Then 14:05:34 gives a new name.
TEST_F(MonitorModeRotationTest, TheClockSetBackNeverReopensAFileOfTheRunButAnOlderFileIsReused)
{
    WriteBytes(FileIn(QStringLiteral("20031210150000.cap")), "\r\nold");   // left by an earlier run
    rig.engine.CaptureSettings().AppendToFile = true;
    rotation.Start();                                               // 14:05:33
    rig.now = QDateTime(QDate(2003, 12, 10), QTime(15, 0, 0));
    rotation.tmrMonitorModeTimer();
    rig.now = QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 500));  // set back an hour
    rotation.tmrMonitorModeTimer();
    rig.now = QDateTime(QDate(2003, 12, 10), QTime(14, 5, 34));
    rotation.tmrMonitorModeTimer();
    rig.capture.CloseCaptureFile();

    EXPECT_EQ(CaptureFiles(), QStringList({"20031210140533-2.cap", "20031210140533.cap", "20031210140534.cap",
                                           "20031210150000.cap"}));
    // The earlier run's file keeps its content: AppendToFile is on and the stopped engine wrote
    // nothing.
    EXPECT_EQ(ReadBytes(FileIn(QStringLiteral("20031210150000.cap"))), QByteArray("\r\nold"))
        << "a file of an earlier run is appended to as the settings say";
}

TEST_F(MonitorModeRotationTest, EveryCloseOutsideARotationEndsMonitorMode)
{
    // Each case ends monitor mode in one way. The lambda gets the rig and a path for another
    // capture file.
    const struct {
        const char* how;
        std::function<void(Rig&, const QString& other)> end;
    } cases[] = {
        {"Close capture file", [](Rig& rig, const QString&) { rig.capture.CloseCaptureFile(); }},
        {"Stop", [](Rig& rig, const QString&) { rig.engine.ButtonCloseClick(); }},
        {"another capture file", [](Rig& rig, const QString& other) { rig.capture.OpenCaptureFile(other); }},
        {"program exit", [](Rig& rig, const QString&) { rig.engine.WindowDestroying(); }},
    };
    // Each case starts from a running engine and rotates once first, to show that a rotation alone
    // does not end monitor mode.
    for (const auto& c : cases) {
        rig.engine.ButtonOpenClick();
        rotation.Start();
        rotation.tmrMonitorModeTimer();
        ASSERT_TRUE(rotation.Running()) << "a rotation keeps it running";
        c.end(rig, dir.filePath(QStringLiteral("other.cap")));
        EXPECT_FALSE(rotation.Running()) << c.how;
        EXPECT_FALSE(rotation.tmrMonitorMode().isActive()) << c.how;
        // The file is closed and the engine stopped so the next case starts from the same state.
        rig.capture.CloseCaptureFile();
        rig.engine.ButtonCloseClick();
    }
}

TEST_F(MonitorModeRotationTest, LongIntervalsArmTheTimerInSeveralRuns)
{
    // 69999.9 minutes is 4199994000 ms. A remaining time above 2000000000 ms shows the first run
    // is armed near the largest int interval.
    rotation.MonitorMode().Interval = 69999.9;
    rotation.Start();
    EXPECT_EQ(rotation.PeriodMs(), 4199994000);
    EXPECT_TRUE(rotation.tmrMonitorMode().isActive());
    EXPECT_GT(rotation.tmrMonitorMode().remainingTime(), 2000000000);

    // Too short for a period: the first file, and no rotation after it.
    rotation.MonitorMode().Interval = 1e-9;
    rotation.Start();
    EXPECT_TRUE(rotation.Running());
    EXPECT_FALSE(rotation.tmrMonitorMode().isActive());
}

TEST_F(MonitorModeRotationTest, AFolderThatGoesIsReportedOnceAndTheNextFileStartsWhenItIsBack)
{
    rotation.MonitorMode().UseTime = false;
    // The engine runs and the default prefix is used, so the first file is mm00001.cap. It is
    // deleted with the folder.
    rig.engine.ButtonOpenClick();
    rotation.Start();
    rig.Send({true, "before\r"});
    ASSERT_TRUE(QDir(Folder()).removeRecursively());

    // Rotations go on; nothing is captured and nothing looks as if it were.
    rotation.tmrMonitorModeTimer();
    rig.Send({true, "lost\r"});
    rotation.tmrMonitorModeTimer();
    EXPECT_TRUE(rotation.Running());
    EXPECT_TRUE(rotation.WaitingForFolder());
    EXPECT_FALSE(rig.engine.CaptureOn());
    // Lets any queued signal reach the message list before it is counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(Folder())) << messages[0].toStdString();
    EXPECT_EQ(TraceLines().filter(QStringLiteral("Monitor mode cannot write")).size(), 1);

    // The default interval is an hour, so capture resuming within 10 s shows the rotation watches
    // for the folder rather than waiting for the timer.
    ASSERT_TRUE(QDir().mkpath(Folder()));
    ASSERT_TRUE(WaitFor([this] { return rig.engine.CaptureOn(); }, 10000));
    EXPECT_FALSE(rotation.WaitingForFolder());
    EXPECT_EQ(TraceLines().filter(QStringLiteral("Monitor mode writes to the folder")).size(), 1);
    rig.Send({true, "after\r"});
    rig.engine.ButtonCloseClick();

    // The failed rotations used no numbers: the file after mm00001 is mm00002.
    EXPECT_EQ(CaptureFiles(), QStringList({"mm00002.cap"})) << "numbering goes on without a gap";
    const QByteArray next = ReadBytes(FileIn(QStringLiteral("mm00002.cap")));
    EXPECT_TRUE(next.startsWith(HeadersStart));
    EXPECT_TRUE(next.endsWith(" DTE: Rx -> after<CR>"));
    // Coming back produces no second message.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MonitorModeRotationTest, AFolderRemovedUnderTheOpenFileIsNoticedWithoutWaitingForTheInterval)
{
    rig.engine.ButtonOpenClick();
    rotation.Start();
    ASSERT_TRUE(rig.engine.CaptureOn());
    ASSERT_TRUE(QDir(Folder()).removeRecursively());
    // The folder is noticed gone while the interval is still an hour away: capture ends and
    // monitor mode keeps running.
    ASSERT_TRUE(WaitFor([this] { return !rig.engine.CaptureOn(); }, 10000));
    EXPECT_TRUE(rotation.Running());
    ASSERT_TRUE(WaitFor([this] { return !messages.isEmpty(); }, 10000));
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
} // namespace qv
