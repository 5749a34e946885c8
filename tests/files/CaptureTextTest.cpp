// Capture files and the text they hold: characters beyond ASCII in the
// locale's encoding, files written elsewhere in an 8-bit code page, lines
// with a lone CR or LF, a file that stops being readable while it loads,
// and a file opened while the ports run.

#include "engine/FakeSerialPort.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "files/CaptureController.h"
#include "files/ProgramFolder.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace qv {
namespace {

using namespace test;

// A display that runs a step when the first line arrives, and gives up on
// a load that never ends.
class WatchedDisplay : public MemoryDisplaySink {
public:
    void AddLine(const QString& text) override
    {
        MemoryDisplaySink::AddLine(text);
        if (auto step = std::exchange(onFirstLine, nullptr))
            step();
        if (lines.size() > 10000)
            throw std::runtime_error("the display keeps getting lines");
    }
    std::function<void()> onFirstLine;
};

// Makes every descriptor this process holds on path unreadable, as a USB
// stick pulled out makes them: each becomes a write-only descriptor of the
// same file, so reads fail while the file is still there to close.
void MakeUnreadable(const QString& path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const int writeOnly = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& entry : fds.entryList(QDir::Files | QDir::System)) {
        const int fd = entry.toInt();
        if (fd != writeOnly && QFileInfo(fds.filePath(entry)).symLinkTarget() == target) {
            ASSERT_GE(::dup2(writeOnly, fd), 0);
        }
    }
    ::close(writeOnly);
}

class CaptureTextTest : public ::testing::Test {
protected:
    CaptureTextTest()
        : m_dte(new FakeSerialPort), m_dce(new FakeSerialPort),
          engine(std::unique_ptr<SerialPort>(m_dte), std::unique_ptr<SerialPort>(m_dce)), capture(engine)
    {
        engine.SetDisplaySink(&display);
        engine.SetClock([] { return QDateTime(QDate(2003, 12, 10), QTime(14, 5, 33, 123)); });
        engine.SetTimeStampStyle(TimeStampStyle{});
        engine.Hooks().ShowCaptureState = [this](const QString& text) { captureState = text; };
        QObject::connect(&capture, &CaptureController::captureError,
                         [this](const QString& message) { errors << message; });
        ProgramFolder::SetPath(dir.path());
    }
    ~CaptureTextTest() override
    {
        capture.CloseCaptureFile();
        ProgramFolder::SetPath(QString());
    }

    FakeSerialPort& dte() { return *m_dte; }
    FakeSerialPort& dce() { return *m_dce; }
    TCaptureSettings& settings() { return engine.CaptureSettings(); }
    QString PathOf(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QString Rx(const char* tag) const { return QStringLiteral("10/12/03 14:05:33.123 ") + tag + "Rx -> "; }

private:
    FakeSerialPort* m_dte;
    FakeSerialPort* m_dce;

protected:
    QTemporaryDir dir;
    WatchedDisplay display;
    MonitorEngine engine;
    CaptureController capture;
    QString captureState;
    QStringList errors;
};

TEST_F(CaptureTextTest, AnnotationAndThemeNameKeepEveryCharacter)
{
    const QString path = PathOf("notes.cap");
    engine.State().CurrentTheme = QStringLiteral("Тёмная");
    capture.OpenCaptureFile(path);
    capture.btnAddAnnotationClick(QStringLiteral("Привет\nnaïve 25°C"));
    capture.CloseCaptureFile();

    EXPECT_EQ(ReadBytes(path), QByteArray("\r\n//* \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"
                                          "\r\n//* na\xc3\xafve 25\xc2\xb0" "C"));
    EXPECT_EQ(ReadBytes(PathOf("notes.cfg")),
              QByteArray("[Config]\r\nHighlight=\xd0\xa2\xd1\x91\xd0\xbc\xd0\xbd\xd0\xb0\xd1\x8f\r\n"));

    // Loaded again in append mode, the lines read back as they were shown.
    settings().AppendToFile = true;
    display.lines.clear();
    capture.OpenCaptureFile(path);
    EXPECT_EQ(display.lines, (QStringList{QString(), QStringLiteral("//* Привет"), QStringLiteral("//* naïve 25°C")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CaptureTextTest, AFileFromAnEightBitCodePageLoadsWithEveryByteAndStaysAsItWas)
{
    const QString path = PathOf("latin1.cap");
    const QByteArray old("\r\nCaf\xe9 \xb0" "C\r\n\xff\x80\x01 end\r\n\xc3\xa9t\xc3\xa9");
    WriteBytes(path, old);
    settings().AppendToFile = true;
    capture.OpenCaptureFile(path);
    EXPECT_EQ(display.lines, (QStringList{QString(), QStringLiteral("Caf\u00e9 \u00b0C"),
                                          QStringLiteral("\u00ff\u0080\u0001 end"), QStringLiteral("été")}))
        << "each line read in the locale's encoding when it is valid in it, else as Latin-1";

    capture.btnAddAnnotationClick(QStringLiteral("ok"));
    capture.CloseCaptureFile();
    EXPECT_EQ(ReadBytes(path), old + "\r\n//* ok");
}

TEST_F(CaptureTextTest, ALoneCrOrLfStaysInItsLineWhenAFileIsLoaded)
{
    const QString path = PathOf("lone.cap");
    WriteBytes(path, "\r\nA\rB\r\nC\nD\r\n\n\r\n\r");
    settings().AppendToFile = true;
    capture.OpenCaptureFile(path);
    EXPECT_EQ(display.lines, (QStringList{QString(), QStringLiteral("A\rB"), QStringLiteral("C\nD"),
                                          QStringLiteral("\n"), QStringLiteral("\r")}));
    EXPECT_TRUE(capture.CaptureOn());
}

TEST_F(CaptureTextTest, AFileThatCannotBeReadWhileLoadingEndsTheOpenWithAMessage)
{
    const QString path = PathOf("pulled.cap");
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "\r\nline " + QByteArray::number(i);
    WriteBytes(path, lines);
    settings().AppendToFile = true;
    display.onFirstLine = [path] { MakeUnreadable(path); };

    capture.OpenCaptureFile(path);
    EXPECT_FALSE(capture.CaptureOn());
    EXPECT_FALSE(capture.CaptureFile().Active());
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Unable to read file ") + path)) << errors[0].toStdString();
    // What was read before the failure stays shown, whole lines only.
    const QList<QByteArray> fileLines = lines.split('\n');
    ASSERT_GT(display.lines.size(), 1);
    ASSERT_LT(display.lines.size(), fileLines.size());
    EXPECT_EQ(display.lines.last().toLatin1() + '\r', fileLines[display.lines.size() - 1]);
    EXPECT_EQ(ReadBytes(path), lines) << "the file is left as it was";
}

TEST_F(CaptureTextTest, AFileOpenedWhileMonitoringGetsHeadersBetweenDataLines)
{
    settings().DCEMode = pmPassive;
    settings().Terminator = dtCR;
    settings().StripTerminator = false;
    engine.ButtonOpenClick();
    dte().InjectBytes("AT");
    EXPECT_EQ(captureState, QStringLiteral("Capture off"));

    const QString path = PathOf("running.cap");
    capture.OpenCaptureFile(path);
    EXPECT_EQ(captureState, QStringLiteral("Capture on")) << "the ports are open";
    dte().InjectBytes("Z\r");
    dce().InjectBytes("OK\r");
    engine.ButtonCloseClick();

    // The open line ended where the headers came: its bytes and the next
    // ones start a line of their own, the file's first data line.
    const QStringList fileLines = QString::fromLatin1(ReadBytes(path)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(fileLines.size(), 1 + 15 + 15 + 2);
    EXPECT_EQ(fileLines[0], QString());
    EXPECT_EQ(fileLines[2], QStringLiteral("* Comms setting : DTE               *"));
    EXPECT_EQ(fileLines[17], QStringLiteral("* Comms setting : DCE               *"));
    EXPECT_EQ(fileLines[31], Rx("DTE: ") + "ATZ<CR>");
    EXPECT_EQ(fileLines[32], Rx("DCE: ") + "OK<CR>");

    // Overwrite mode cleared the display at the open; from then on it shows
    // what the file holds.
    EXPECT_EQ(display.lines, fileLines.mid(1));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace qv
