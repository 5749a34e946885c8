// A virtual side ("pty:PATH") end to end: the monitor publishes a link, the
// test opens it as another program would and talks through the engine to a
// pty pair standing for the real device on the other side.

#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "tests/engine/PortTestSupport.h"
#include "tests/engine/RecordingEngine.h"
#include "tests/support/PtyCable.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace qv {
namespace {

using test::PtyCable;
using test::WaitFor;
using qv::testing::messageOf;

// The program on the far end of the virtual side.
class Application {
public:
    // Opens the published link as an outside program would: read-write, without making the pty its
    // controlling terminal, and non-blocking so Receive can drain it without stalling; fd stays -1
    // if the open fails, which the tests check with ASSERT_GE before using it.
    explicit Application(const QString& path)
    {
        fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    // Closing in the destructor is how a test makes the program hang up: resetting the unique_ptr
    // closes the descriptor.
    ~Application() { Close(); }
    // Setting fd back to -1 makes Close idempotent, so an explicit Close followed by the
    // destructor never closes a descriptor number twice.
    void Close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    // Succeeds only when the whole buffer goes out in one write call; a short or failed write
    // returns false.
    bool Write(const QByteArray& bytes) { return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size(); }
    // Reads with the event loop running until count bytes came.
    QByteArray Receive(qsizetype count)
    {
        // Bytes gathered over every call of the predicate below, so a reply split across several
        // reads is joined.
        QByteArray data;
        // Each call drains everything available now: on the empty non-blocking pty, read returns
        // -1 and the inner loop stops, so WaitFor can keep the event loop running between calls
        // until count bytes have arrived. WaitFor's result is ignored, so on a timeout the shorter
        // data is returned and the caller's EXPECT_EQ shows what came.
        WaitFor([&] {
            char chunk[4096];
            ssize_t n;
            while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
                data.append(chunk, n);
            return data.size() >= count;
        });
        return data;
    }
    // -1 while closed or when the open failed.
    int fd = -1;
};

// Each test gets a fresh temporary folder and a pty pair standing for the device. PortMap is a
// process-wide singleton, so port 1 is overridden to a virtual side publishing a link inside the
// folder, port 2 to the pair's slave end, and TearDown clears both again.
class VirtualSideTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing later means anything without the folder and the pty pair, so the test stops here
        // if either is missing.
        ASSERT_TRUE(dir.isValid() && dceCable.ok());
        // The link sits in a subfolder that does not exist yet, so the first test also checks that
        // the engine creates the folder.
        link = dir.filePath(QStringLiteral("quorvane/DTE"));
        PortMap::instance().setOverride(1, QStringLiteral("pty:") + link);
        PortMap::instance().setOverride(2, dceCable.slavePath);
        recording = std::make_unique<test::RecordingEngine>();
        engine = recording->engine.get();
    }
    void TearDown() override
    {
        // The engine is destroyed first and the overrides are cleared after, so the next test
        // starts from PortMap's own names.
        recording.reset();
        PortMap::instance().clearOverrides();
    }

    QTemporaryDir dir;
    QString link;
    PtyCable dceCable;
    std::unique_ptr<test::RecordingEngine> recording;
    MonitorEngine* engine = nullptr;
};

// A round trip in both directions, then the program closing and reopening its end while monitoring
// goes on, then the link removed at Stop.
TEST_F(VirtualSideTest, AProgramTalksThroughThePublishedLinkAndMayReopenIt)
{
    engine->StartMonitoring();
    ASSERT_TRUE(engine->DTEComms().Active());
    // The link must be a symlink, and its target a pty slave under /dev/pts.
    const QFileInfo published(link);
    ASSERT_TRUE(published.isSymLink()) << "the folder is made and the link published";
    EXPECT_TRUE(published.symLinkTarget().startsWith(QStringLiteral("/dev/pts/")));

    auto app = std::make_unique<Application>(link);
    ASSERT_GE(app->fd, 0);
    ASSERT_TRUE(app->Write("ATZ\r"));
    EXPECT_EQ(dceCable.Receive(4), "ATZ\r");
    ASSERT_TRUE(dceCable.Write("OK\r"));
    EXPECT_EQ(app->Receive(3), "OK\r") << "nothing echoed, nothing changed";

    // The program closes its port and opens it again: monitoring goes on.
    app.reset();
    // About twenty short event-loop turns let the engine see the hang-up on its side of the pty
    // before the test checks that monitoring survived it.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(engine->Monitoring());
    EXPECT_TRUE(engine->DTEComms().Active());
    app = std::make_unique<Application>(link);
    ASSERT_GE(app->fd, 0);
    ASSERT_TRUE(app->Write("ATI\r"));
    EXPECT_EQ(dceCable.Receive(4), "ATI\r");
    ASSERT_TRUE(dceCable.Write("Q1\r"));
    EXPECT_EQ(app->Receive(3), "Q1\r");

    // Display lines come in asynchronously, so wait for all four; each reception is one line
    // tagged with the side it came from, in arrival order across both sessions.
    ASSERT_TRUE(WaitFor([&] { return recording->display.lines.size() >= 4; }));
    EXPECT_EQ(recording->display.lines, QStringList({"10/12/03 14:05:33.123 DTE: Rx -> ATZ",
                                          "10/12/03 14:05:33.123 DCE: Rx -> OK",
                                          "10/12/03 14:05:33.123 DTE: Rx -> ATI",
                                          "10/12/03 14:05:33.123 DCE: Rx -> Q1"}));
    EXPECT_TRUE(recording->capture.contains(QStringLiteral("DTE: Rx -> ATI"))) << recording->capture.toStdString();

    engine->StopMonitoring();
    // QFileInfo::exists follows links, so isSymLink is checked too: neither the path nor a
    // dangling link may be left behind.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink()) << "the link goes at close";
}

TEST_F(VirtualSideTest, TheProgramsLineSettingsAreFollowedOnTheDevice)
{
    engine->StartMonitoring();
    // The program opens the link and changes its line settings the way a terminal program would.
    Application app(link);
    ASSERT_GE(app.fd, 0);
    termios line;
    ASSERT_EQ(::tcgetattr(app.fd, &line), 0);
    ::cfsetspeed(&line, B19200);
    // The program asks for 19200 baud, 7 data bits, parity and 2 stop bits.
    line.c_cflag = (line.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;   // only speed and stop bits stay
    ASSERT_EQ(::tcsetattr(app.fd, TCSANOW, &line), 0);

    SerialPort& device = engine->DCEComms();
    // The engine takes up the change asynchronously, so the device's speed is polled until it
    // follows.
    ASSERT_TRUE(WaitFor([&] { return device.Baudrate() == br19200; }));
    EXPECT_EQ(device.Stopbits(), sb2);
    EXPECT_EQ(device.Databits(), db8) << "a pseudo-terminal does not keep data bits";
    EXPECT_EQ(device.Parity(), paNone) << "nor parity";
    // The last trace line reports the change on the virtual side and names the device port that
    // follows it.
    ASSERT_FALSE(recording->trace.lines.isEmpty());
    EXPECT_EQ(recording->trace.lines.last(),
              QStringLiteral("10/12/03 14:05:33.123 DTE: COM1 (pty:%1) set 19200 baud, 2 stop bits; "
                             "COM2 (%2) follows").arg(link, dceCable.slavePath));
}

// What may already be at the link's path.
TEST_F(VirtualSideTest, OnlyAStaleLinkOfOursIsReplaced)
{
    // The link's folder is made first so each case can put something at the path before Open runs.
    QDir().mkpath(QFileInfo(link).absolutePath());
    const QString other = dir.filePath(QStringLiteral("other"));
    const struct {
        const char* name;
        std::function<void()> make;
        bool replaced;
    } cases[] = {
        {"a regular file", [&] {
             QFile file(link);
             file.open(QIODevice::WriteOnly);
             file.write("keep me");
         }, false},
        {"a link to another file", [&] { QFile::link(other, link); }, false},
        {"a link to a live terminal", [&] { QFile::link(dceCable.slavePath, link); }, false},
        {"a stale link into /dev/pts", [&] { QFile::link(QStringLiteral("/dev/pts/987654"), link); }, true},
    };
    // Each case clears the path, puts its occupant there, remembers the occupant's symlink target
    // (empty for a regular file), and collects the message Open gives through messageOf.
    for (const auto& c : cases) {
        QFile::remove(link);
        c.make();
        const QString targetBefore = QFileInfo(link).symLinkTarget();
        const std::string message = messageOf([&] { engine->DTEComms().Open(); });
        // Only a link into /dev/pts whose terminal is gone is replaced by a freshly published
        // link; the port is closed again so the next case starts with nothing held.
        if (c.replaced) {
            EXPECT_EQ(message, "(no error)") << c.name;
            EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith(QStringLiteral("/dev/pts/"))) << c.name;
            engine->DTEComms().Close();
            continue;
        }
        // Every other occupant is refused with a message naming the path and how to resolve it,
        // the port stays inactive and the occupant is left as it was.
        EXPECT_EQ(message, QStringLiteral("Can't open specified device COM1 (pty:%1): %1 already exists and is not a "
                                          "link this program left behind; remove it or choose another path")
                               .arg(link).toStdString()) << c.name;
        EXPECT_FALSE(engine->DTEComms().Active()) << c.name;
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), targetBefore) << c.name;
    }
    // StartMonitoring meets the same refusal: it throws EVaCommError, and the regular file's
    // content survives.
    QFile::remove(link);
    QFile file(link);
    file.open(QIODevice::WriteOnly);
    file.write("keep me");
    file.close();
    EXPECT_THROW(engine->StartMonitoring(), EVaCommError);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), "keep me") << "the file is left untouched";
}

// Names that cannot be opened give a message naming the port, the name and the reason, and the
// port stays closed.
TEST_F(VirtualSideTest, NamesThatCannotBeOpenedSayWhy)
{
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"pty:relative", "Can't open specified device COM1 (pty:relative): 'pty:relative' needs an absolute path for "
                         "the link, as in pty:/tmp/quorvane/DTE"},
        {"telnet://host:23", "Can't open specified device COM1 (telnet://host:23): 'telnet://host:23': unknown kind "
                             "of device 'telnet://'"},
    };
    for (const auto& c : cases) {
        // The override stays in place until TearDown clears it, so each case simply replaces the
        // previous case's name.
        PortMap::instance().setOverride(1, QString::fromLatin1(c.name));
        EXPECT_EQ(messageOf([&] { engine->DTEComms().Open(); }), c.message) << c.name;
        EXPECT_FALSE(engine->DTEComms().Active()) << c.name;
    }
}

} // namespace
} // namespace qv
