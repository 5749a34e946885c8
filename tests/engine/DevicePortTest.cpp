// The Linux port layer on pseudo-terminal pairs: the port opens the slave by
// its path, the test plays the device on the master.

#include "engine/CaptureSettings.h"
#include "PortTestSupport.h"
#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "engine/Termios2.h"
#include "engine/TopLevelError.h"
#include "tests/support/PtyCable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

// Polls done until it holds, processing Qt events between checks so the port's notifiers and
// callbacks get to run, and sleeping about 1 ms each round; returns false once timeoutMs, 5 s by
// default, has passed.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        ::poll(nullptr, 0, 1);
    }
    return true;
}

// Keeps processing events for a fixed time, used after a wait succeeds so that surplus bytes or
// extra callbacks have a chance to show up before the counts are checked.
void spinEventLoop(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        ::poll(nullptr, 0, 1);
    }
}

using test::PtyCable;

// Each of the 256 byte values exactly once, so a dropped, doubled or altered byte shows up in a
// hex comparison.
QByteArray allByteValues()
{
    QByteArray data;
    for (int value = 0; value < 256; ++value)
        data.append(char(value));
    return data;
}

QByteArray pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // For example, i = 37 gives 259 & 0xFF = 3, and i = 256 gives (1792 + 1) & 0xFF = 1, so each
    // 256-byte block is shifted from the one before.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 256) & 0xFF);
    return data;
}

using qv::testing::messageOf;

// Each test gets a fresh pseudo-terminal pair, with the port reaching its slave through port
// number 41, and records received bytes, receive events and errors reported outside any call.
class TermiosPortTest : public ::testing::Test {
protected:
    static constexpr int PortNum = 41;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        // The override makes the number resolve to the slave path, so Open goes through the same
        // number-to-device lookup a real port would.
        PortMap::instance().setOverride(PortNum, pty.slavePath);
        port.SetPortNum(PortNum);
        // Reads exactly the count the event announces and appends only the n bytes ReadBuf
        // returned, so a short read adds no zero padding.
        port.OnRxChar = [this](SerialPort& p, int count) {
            ++rxEvents;
            QByteArray chunk(count, '\0');
            const int n = p.ReadBuf(chunk.data(), count);
            received += chunk.left(n);
        };
        // Collects the text of errors reported at top level, such as a disconnect noticed in the
        // background, so tests can assert how many arrived and what they said.
        SetTopLevelErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                topLevelErrors.push_back(e.what());
            }
        });
    }
    void TearDown() override
    {
        // Closed before the handler and overrides are removed, so a report made while closing
        // still reaches the fixture and the next test starts with an empty map.
        port.Close();
        SetTopLevelErrorHandler({});
        PortMap::instance().clearOverrides();
    }

    // The "COM41 (<slave path>)" form that the port's error messages use to name the device.
    std::string displayName() const
    {
        return QStringLiteral("COM%1 (%2)").arg(PortNum).arg(pty.slavePath).toStdString();
    }

    PtyCable pty;
    DevicePort port;
    QByteArray received;
    int rxEvents = 0;
    std::vector<std::string> topLevelErrors;
};

TEST_F(TermiosPortTest, OpenAndCloseEventsAndRestoredSettings)
{
    // The slave's settings before opening, to check that Close puts baud and software flow control
    // back as they were.
    TtyLineConfig before;
    ASSERT_EQ(TtyReadConfig(pty.slave, &before), 0);
    int opened = 0, closed = 0;
    port.OnOpen = [&](SerialPort&) { ++opened; };
    port.OnClose = [&](SerialPort&) { ++closed; };
    port.SetBaudrate(br115200);
    port.Open();
    EXPECT_TRUE(port.Active());
    EXPECT_EQ(port.OpenDevicePath(), pty.slavePath);
    EXPECT_FALSE(port.HasModemLines());
    for (ModemLine line : {ModemLine::Cts, ModemLine::Dsr, ModemLine::Ring, ModemLine::Rlsd})
        EXPECT_FALSE(port.LineState(line));
    // Lines and break on a device without modem lines are no error.
    port.SetDTR(true);
    port.SetRTS(true);
    port.SetBreak(true);
    port.SetBreak(false);
    port.Close();
    // A second Close on a closed port must do nothing; the close callback still counts only one.
    port.Close();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(port.Active());

    TtyLineConfig after;
    ASSERT_EQ(TtyReadConfig(pty.slave, &after), 0);
    EXPECT_EQ(after.baud, before.baud);
    EXPECT_EQ(after.xonXoffOut, before.xonXoffOut);
    EXPECT_TRUE(topLevelErrors.empty());
}

TEST_F(TermiosPortTest, AllByteValuesBothWays)
{
    port.Open();
    const QByteArray values = allByteValues();
    ASSERT_TRUE(pty.Write(values));
    ASSERT_TRUE(waitFor([&] { return received.size() >= values.size(); }));
    // After enough bytes have arrived, a short spin gives any extra bytes time to arrive; the hex
    // comparison would then show them.
    spinEventLoop(50);
    EXPECT_EQ(received.toHex(), values.toHex());

    // The opposite direction: the write must report all 256 bytes taken, and the far end must read
    // them unchanged.
    EXPECT_EQ(port.WriteBuf(values.constData(), int(values.size())), values.size());
    EXPECT_EQ(pty.Read(values.size()).toHex(), values.toHex());
}

// A pseudo-terminal carries no breaks or line errors, so the port reads it
// without in-band marks: bytes that would be marks on a serial line are data.
TEST_F(TermiosPortTest, MarkLikeBytesOnAPseudoTerminalAreData)
{
    int breaks = 0, errors = 0;
    port.OnBreak = [&](SerialPort&) { ++breaks; };
    port.OnError = [&](SerialPort&, unsigned) { ++errors; };
    // Parity checking is the option that would make a serial line's input carry marks; here it
    // must change nothing.
    port.SetOptions({coParityCheck});
    port.Open();
    // The length is given explicitly because the literal holds NUL bytes, and "a", "b" and "c" are
    // separate literals so the hex escapes before them cannot take them in as hex digits.
    const QByteArray markLike("\xFF\x00\x00" "a" "\xFF\x00" "b" "\xFF\xFF" "c" "\xFF", 12);
    ASSERT_TRUE(pty.Write(markLike));
    ASSERT_TRUE(waitFor([&] { return received.size() >= markLike.size(); }));
    spinEventLoop(50);
    EXPECT_EQ(received.toHex(), markLike.toHex());
    EXPECT_EQ(breaks, 0);
    EXPECT_EQ(errors, 0);
}

TEST_F(TermiosPortTest, BurstsOf32KilobytesBothWays)
{
    port.Open();
    const QByteArray burst = pattern(32 * 1024);
    ASSERT_TRUE(pty.Write(burst));
    ASSERT_TRUE(waitFor([&] { return received.size() >= burst.size(); }));
    EXPECT_EQ(received, burst);
    // Any number of receive events is allowed; only the joined bytes must match.
    EXPECT_GE(rxEvents, 1);

    // The pty holds less than a burst: the rest waits in the port's queue
    // while the far end reads.
    EXPECT_EQ(port.WriteBuf(burst.constData(), int(burst.size())), burst.size());
    // Receive collects bytes from the far end while the port keeps draining its queue into the
    // pty.
    EXPECT_EQ(pty.Receive(burst.size()), burst);
}

TEST_F(TermiosPortTest, EveryBaudRateThroughTermios2)
{
    // Walks every named rate from br110 to br256000 as consecutive enum values; after each Open
    // the slave must hold exactly the number BaudrateValue gives for that rate.
    for (int ordinal = br110; ordinal <= br256000; ++ordinal) {
        port.SetBaudrate(TVaBaudrate(ordinal));
        port.Open();
        TtyLineConfig config;
        ASSERT_EQ(TtyReadConfig(pty.slave, &config), 0);
        EXPECT_EQ(config.baud, unsigned(BaudrateValue(TVaBaudrate(ordinal))));
        port.Close();
    }
    // A user rate takes its number from SetUserBaudrate, here 31250, which has no named enum
    // value.
    port.SetBaudrate(brUser);
    port.SetUserBaudrate(31250);
    port.Open();
    TtyLineConfig config;
    ASSERT_EQ(TtyReadConfig(pty.slave, &config), 0);
    EXPECT_EQ(config.baud, 31250u);

    // A change on the open port takes effect at once.
    port.SetBaudrate(br128000);
    ASSERT_EQ(TtyReadConfig(pty.slave, &config), 0);
    EXPECT_EQ(config.baud, 128000u);
}

TEST_F(TermiosPortTest, FramingLinuxLacksIsRefused)
{
    int opened = 0;
    port.OnOpen = [&](SerialPort&) { ++opened; };
    // Four data bits are refused at Open with a message naming the device, and the port stays
    // inactive.
    port.SetDatabits(db4);
    EXPECT_EQ(messageOf([&] { port.Open(); }), "Device " + displayName() + " does not support 4 data bits");
    EXPECT_FALSE(port.Active());

    for (TVaDatabits bits : {db6, db7, db8}) {
        port.SetDatabits(bits);
        // 1.5 stop bits are refused with 6, 7 and 8 data bits; DatabitsCount supplies the number
        // quoted in the message.
        port.SetStopbits(sb15);
        EXPECT_EQ(messageOf([&] { port.Open(); }),
                  "Device " + displayName() + " does not support 1.5 stop bits with "
                      + std::to_string(DatabitsCount(bits)) + " data bits");
        EXPECT_FALSE(port.Active());
    }
    // No refused Open may raise the open callback.
    EXPECT_EQ(opened, 0);

    // 1.5 stop bits with 5 data bits is what a UART does with two.
    port.SetDatabits(db5);
    // The stop bits are still sb15 from the loop above, so this opens with 5 data bits and 1.5
    // stop bits.
    port.Open();
    EXPECT_TRUE(port.Active());
    // Refused on the open port too; the port stays open.
    EXPECT_EQ(messageOf([&] { port.SetDatabits(db8); }),
              "Device " + displayName() + " does not support 1.5 stop bits with 8 data bits");
    EXPECT_TRUE(port.Active());
}

TEST_F(TermiosPortTest, PseudoTerminalAcceptsAnyParityAndDataBits)
{
    for (TVaParity parity : {paNone, paOdd, paEven, paMark, paSpace}) {
        port.SetParity(parity);
        port.SetDatabits(db7);
        port.SetStopbits(sb2);
        // messageOf yields "(no error)" when nothing was thrown, so every parity with 7 data bits
        // and 2 stop bits must open cleanly.
        EXPECT_EQ(messageOf([&] { port.Open(); }), "(no error)") << int(parity);
        port.Close();
    }
}

TEST_F(TermiosPortTest, MissingOrWrongDeviceMessages)
{
    // A path that does not exist fails with errno 2, and the message carries both the number and
    // its system text.
    PortMap::instance().setOverride(PortNum, QStringLiteral("/dev/qv-no-such-device"));
    EXPECT_EQ(messageOf([&] { port.Open(); }),
              "Can't open specified device COM41 (/dev/qv-no-such-device) (Error 2, No such file or directory)");
    EXPECT_FALSE(port.Active());

    // /dev/null opens but is not a terminal, so the terminal setup fails with errno 25.
    PortMap::instance().setOverride(PortNum, QStringLiteral("/dev/null"));
    EXPECT_EQ(messageOf([&] { port.Open(); }),
              "Can't open specified device COM41 (/dev/null) (Error 25, Inappropriate ioctl for device)");
    EXPECT_FALSE(port.Active());
}

TEST_F(TermiosPortTest, DeviceHeldByAnotherPortIsRefused)
{
    port.Open();
    DevicePort second;
    second.SetPortNum(PortNum);
    const std::string message = messageOf([&] { second.Open(); });
    // rfind at position 0 checks that the message starts with this prefix; the exact errno is not
    // pinned, only the in-use text after it.
    EXPECT_EQ(message.rfind("Can't open specified device " + displayName() + " (Error ", 0), 0u) << message;
    EXPECT_NE(message.find("Device is in use by another program"), std::string::npos) << message;
    EXPECT_FALSE(second.Active());

    // Released at close, and by a destroyed port.
    port.Close();
    {
        // Opening a third port shows that Close released the device, and the second Open below
        // shows that destroying an open port releases it as well.
        DevicePort third;
        third.SetPortNum(PortNum);
        third.Open();
    }
    second.Open();
    EXPECT_TRUE(second.Active());
}

TEST_F(TermiosPortTest, ClosedPortReadsAndWritesNothing)
{
    char buffer[8];
    // Before any Open, reads and writes take and give nothing.
    EXPECT_EQ(port.WriteBuf("abc", 3), 0);
    EXPECT_EQ(port.ReadBuf(buffer, 8), 0);
    port.Open();
    port.Close();
    EXPECT_EQ(port.WriteBuf("abc", 3), 0);
    // Nothing written after Close may reach the far end.
    EXPECT_EQ(pty.Read(1, 100), QByteArray());
}

TEST_F(TermiosPortTest, NullsStrippedAndEventCharacterReported)
{
    int rxFlags = 0;
    port.OnRxFlag = [&](SerialPort&) { ++rxFlags; };
    port.Open();
    ASSERT_TRUE(pty.Write(QByteArray("a\0b", 3)));
    ASSERT_TRUE(waitFor([&] { return received.size() >= 3; }));
    EXPECT_EQ(received, QByteArray("a\0b", 3));
    // The first write, with one NUL passed through as data, raises the flag callback once.
    EXPECT_EQ(rxFlags, 1);

    received.clear();
    // With NUL stripping on, the three NULs are dropped and the flag count stays at 1, so stripped
    // bytes raise no flag event while 0xFF stays data.
    port.SetOptions({coParityCheck, coNullStrip});
    ASSERT_TRUE(pty.Write(QByteArray("\0c\0\xFF\0d", 6)));
    ASSERT_TRUE(waitFor([&] { return received.size() >= 3; }));
    spinEventLoop(50);
    // The "d" is a separate literal because "\xFFd" would read d as another hex digit.
    EXPECT_EQ(received, QByteArray("c\xFF" "d"));
    EXPECT_EQ(rxFlags, 1);
}

TEST_F(TermiosPortTest, PurgeReadEmptiesTheQueue)
{
    // With no receive handler, nothing drains the input, so the bytes stay in the port's queue
    // until the purge.
    port.OnRxChar = nullptr;
    port.Open();
    ASSERT_TRUE(pty.Write("abc"));
    // Waits until all three bytes are queued before purging, so that no byte can arrive after the
    // purge.
    ASSERT_TRUE(waitFor([&] { return port.InQueue() == 3; }));
    port.PurgeRead();
    char buffer[8];
    EXPECT_EQ(port.ReadBuf(buffer, 8), 0);
}

TEST_F(TermiosPortTest, AFarEndThatStopsReadingGetsEveryByteLater)
{
    TVaBuffers buffers;
    // A 200 ms write timeout, which the half-second spin below outlasts.
    buffers.WriteTimeout = 200;
    port.SetBuffers(buffers);
    port.Open();
    // Nobody reads the far end, so the pty fills up and the rest queues;
    // the write returns at once all the same.
    const QByteArray big = pattern(1 << 20);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(port.WriteBuf(big.constData(), int(big.size())), big.size());
    // A write that took longer would mean it blocked on the full pty instead of queueing the rest.
    EXPECT_LT(took.elapsed(), 150);
    EXPECT_GT(port.OutQueue(), 0);
    spinEventLoop(500);     // longer than the write timeout: nothing is given up
    EXPECT_EQ(pty.Receive(big.size()), big);
    EXPECT_EQ(port.OutQueue(), 0);
}

TEST_F(TermiosPortTest, TxEmptyOnceTheOutputHasDrained)
{
    int txEmpty = 0;
    port.OnTxEmpty = [&](SerialPort&) { ++txEmpty; };
    port.Open();
    const QByteArray data = pattern(64 * 1024);
    port.WriteBuf(data.constData(), int(data.size()));
    spinEventLoop(100);
    // 64 KiB is more than the pty holds, so after 100 ms output is still waiting and no TxEmpty
    // may have come.
    EXPECT_EQ(txEmpty, 0) << "raised while output still waits";
    EXPECT_EQ(pty.Receive(data.size()), data);
    ASSERT_TRUE(waitFor([&] { return txEmpty == 1; }));
    spinEventLoop(100);
    // The extra spin after the first TxEmpty checks that one drain raises it only once.
    EXPECT_EQ(txEmpty, 1) << "once per drain";

    // A later write and drain raise it again, for a total of two.
    port.WriteBuf("more", 4);
    EXPECT_EQ(pty.Receive(4), "more");
    ASSERT_TRUE(waitFor([&] { return txEmpty == 2; }));
}

// Writes made while nobody wants TxEmpty do not raise it later; once it is
// wanted again, the next drain raises it once.
TEST_F(TermiosPortTest, TxEmptyOnlyForWritesMadeWhileItIsWanted)
{
    int txEmpty = 0;
    bool wanted = false;
    port.OnTxEmpty = [&](SerialPort&) { ++txEmpty; };
    // The predicate is set before Open and is asked at write time, while the callback itself stays
    // set.
    port.TxEmptyWanted = [&] { return wanted; };
    port.Open();
    port.WriteBuf("quiet", 5);
    EXPECT_EQ(pty.Receive(5), "quiet");
    spinEventLoop(100);
    EXPECT_EQ(txEmpty, 0);

    wanted = true;
    port.WriteBuf("loud", 4);
    EXPECT_EQ(pty.Receive(4), "loud");
    ASSERT_TRUE(waitFor([&] { return txEmpty == 1; }));
    spinEventLoop(100);
    EXPECT_EQ(txEmpty, 1);
}

TEST_F(TermiosPortTest, DsrHandshakeDoesNotStopADeviceWithoutModemLines)
{
    // DTR/DSR handshaking on a pty, which has no DSR line, must not hold back writes or reads.
    SetFlowControlKind(port, fcDtrDsr);
    port.Open();
    EXPECT_EQ(port.WriteBuf("xyz", 3), 3);
    EXPECT_EQ(pty.Read(3), QByteArray("xyz"));
    ASSERT_TRUE(pty.Write("uvw"));
    ASSERT_TRUE(waitFor([&] { return received.size() >= 3; }));
    EXPECT_EQ(received, QByteArray("uvw"));
}

// CPU time used by the whole process, in seconds, used to detect busy looping.
double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST_F(TermiosPortTest, FarEndClosingIsReportedOnceAndClosesThePort)
{
    int closed = 0;
    port.OnClose = [&](SerialPort&) { ++closed; };
    port.Open();
    ASSERT_TRUE(pty.Write("last words"));
    ASSERT_TRUE(waitFor([&] { return received.size() >= 10; }));
    // The far end closes only after the data is delivered, so the bytes must survive the
    // disconnect.
    pty.CloseMaster();
    // The port must close by itself once the far end is gone.
    ASSERT_TRUE(waitFor([&] { return !port.Active(); }));

    const double cpuBefore = processCpuSeconds();
    spinEventLoop(500);
    const double cpuUsed = processCpuSeconds() - cpuBefore;

    EXPECT_EQ(received, QByteArray("last words"));
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(topLevelErrors.size(), 1u);
    // Exactly one top-level error, beginning with the device name and "was disconnected (".
    EXPECT_EQ(topLevelErrors[0].rfind("Device " + displayName() + " was disconnected (", 0), 0u)
        << topLevelErrors[0];
    // A notifier left spinning on the dead descriptor would use the whole
    // half second.
    EXPECT_LT(cpuUsed, 0.3);
}

// Two pty pairs on numbers 51 and 52, outside the fixture. Each port forwards whatever it reads to
// the other, so the two far ends talk through the ports as through a monitor.
TEST(TermiosPortPair, MonitorOnTwoPseudoTerminals)
{
    PtyCable dte, dce;
    PortMap::instance().setOverride(51, dte.slavePath);
    PortMap::instance().setOverride(52, dce.slavePath);
    DevicePort dtePort, dcePort;
    dtePort.SetPortNum(51);
    dcePort.SetPortNum(52);
    // Captures the target by reference; both ports live in this scope for longer than any use of
    // the handlers.
    auto forwardTo = [](DevicePort& target) {
        return [&target](SerialPort& source, int count) {
            QByteArray chunk(count, '\0');
            const int n = source.ReadBuf(chunk.data(), count);
            target.WriteBuf(chunk.constData(), n);
        };
    };
    dtePort.OnRxChar = forwardTo(dcePort);
    dcePort.OnRxChar = forwardTo(dtePort);
    dtePort.Open();
    dcePort.Open();

    ASSERT_TRUE(dte.Write("AT\r"));
    EXPECT_EQ(dce.Read(3), QByteArray("AT\r"));
    ASSERT_TRUE(dce.Write("OK\r\n"));
    QByteArray reply;
    // Reads in short tries and adds to the reply, since the four bytes may arrive in pieces.
    ASSERT_TRUE(waitFor([&] {
        reply += dte.Read(4 - reply.size(), 10);
        return reply.size() >= 4;
    }));
    EXPECT_EQ(reply, QByteArray("OK\r\n"));
    // Without the fixture's TearDown, the overrides for 51 and 52 are removed here by hand.
    PortMap::instance().clearOverrides();
}

} // namespace
} // namespace qv
