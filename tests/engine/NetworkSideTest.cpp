// Network sides against a real ser2net serving a pseudo-terminal (the test is
// the remote device on its master), and against a scripted RFC 2217 server
// for what a pseudo-terminal cannot show (modem lines, breaks, line errors).

#include "engine/DevicePort.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/Rfc2217Client.h"
#include "engine/TopLevelError.h"
#include "tests/engine/RecordingEngine.h"
#include "tests/support/PtyCable.h"
#include "tests/support/Ser2Net.h"
#include "tests/support/WaitFor.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using test::PtyCable;
using test::Ser2Net;
using test::WaitFor;

// Each fixture maps this one port number to the network or pty name under test through PortMap
// overrides, so the port opens whatever the current test chose.
constexpr int PortNum = 41;

// Even rounds count up from 0 to 255 and odd rounds count down, so every byte value appears next
// to varied neighbours; rounds 8 gives 2048 bytes, each value eight times.
QByteArray allByteValues(int rounds)
{
    QByteArray data;
    for (int round = 0; round < rounds; ++round)
        for (int value = 0; value < 256; ++value)
            data.append(char(round % 2 ? 255 - value : value));
    return data;
}

// Both helpers point at the loopback address, where the test's own servers listen.
QString rfc2217Name(quint16 port) { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port); }
QString tcpName(quint16 port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }

// Keeps what reaches the top-level error handler.
class ErrorLog {
public:
    // Only std::exception errors are recorded; anything else rethrown here escapes the handler.
    ErrorLog()
    {
        SetTopLevelErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages << QString::fromStdString(e.what());
            }
        });
    }
    // Removes the handler so later tests do not write into a destroyed log.
    ~ErrorLog() { SetTopLevelErrorHandler({}); }
    // Holds the what() text of each error in arrival order.
    QStringList messages;
};

class NetworkPortTest : public ::testing::Test {
protected:
    // ReadBuf may hand back fewer bytes than count, so only the part it filled is appended to
    // received.
    void SetUp() override
    {
        port.SetPortNum(PortNum);
        port.OnRxChar = [this](SerialPort& p, int count) {
            QByteArray chunk(count, '\0');
            received += chunk.left(p.ReadBuf(chunk.data(), count));
        };
        // The open and close counters let tests check that each event fires exactly once, or not
        // at all.
        port.OnOpen = [this](SerialPort&) { ++opened; };
        port.OnClose = [this](SerialPort&) { ++closed; };
    }
    void TearDown() override
    {
        // The port is closed before the overrides are cleared, while its name still maps to the
        // same target.
        port.Close();
        PortMap::instance().clearOverrides();
    }
    // Only affects the next Open; an already open port keeps its connection.
    void Use(const QString& name) { PortMap::instance().setOverride(PortNum, name); }
    // Opens the port on a raw TCP side whose far end is the test: the peer's
    // socket once the port has answered, else null.
    QTcpSocket* OpenOnRawPeer()
    {
        // Any free loopback port is taken, so parallel runs do not clash.
        if (!listener.listen(QHostAddress::LocalHost))
            return nullptr;
        Use(tcpName(listener.serverPort()));
        port.Open();
        if (!WaitFor([&] { return listener.hasPendingConnections(); }))
            return nullptr;
        QTcpSocket* peer = listener.nextPendingConnection();
        // The peer socket is a child of listener, so it lives as long as the fixture and is never
        // deleted here.
        return WaitFor([&] { return opened == 1; }) ? peer : nullptr;
    }
    std::string DisplayName() const { return port.DisplayName().toStdString(); }

    // Declared first, so it is destroyed last: the handler is still in place while the port and
    // listener shut down.
    ErrorLog errors;
    QTcpServer listener;
    DevicePort port;
    QByteArray received;
    int opened = 0, closed = 0;
};

// The parameter picks the side: true for ser2net's RFC 2217 port, false for its raw TCP port, both
// serving the same pty device.
class Ser2NetSideTest : public NetworkPortTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Stops the test before the base SetUp when ser2net could not start, and shows its reason.
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        NetworkPortTest::SetUp();
        Use(GetParam() ? rfc2217Name(server.rfc2217Port) : tcpName(server.rawPort));
    }
    Ser2Net server;
};

TEST_P(Ser2NetSideTest, EveryByteValuePassesBothWaysUnchanged)
{
    // 2048 bytes, so every value, including 255 (the telnet IAC byte), has to cross the RFC 2217
    // side.
    const QByteArray data = allByteValues(8);
    port.Open();
    // Written while the connection is still being made: it waits for it.
    EXPECT_TRUE(port.Opening());
    // The write below is accepted in full even though nothing has connected yet, so it must be
    // held until the connection is up.
    EXPECT_EQ(opened, 0) << "the port answers once the connection is up";
    EXPECT_EQ(port.WriteBuf(data.constData(), int(data.size())), data.size());
    // Receive only returns once the bytes have reached the pty, which means the connection is up,
    // so opened must now be 1.
    EXPECT_EQ(server.device.Receive(data.size()), data);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(port.Opening());

    ASSERT_TRUE(server.device.Write(data));
    // The longer timeout leaves room for ser2net to forward 2048 bytes through the pty.
    ASSERT_TRUE(WaitFor([&] { return received.size() >= data.size(); }, 10000));
    EXPECT_EQ(received, data);
    EXPECT_EQ(port.HasModemLines(), GetParam()) << "a raw socket has no modem lines, as a pty has none";
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

// Names the two instances after the side kind, instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Kinds, Ser2NetSideTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Rfc2217" : "RawTcp"; });

class Rfc2217SideTest : public NetworkPortTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        NetworkPortTest::SetUp();
        Use(rfc2217Name(server.rfc2217Port));
    }
    Ser2Net server;
};

TEST_F(Rfc2217SideTest, LineSettingsReachTheRemotePortAtOpenAndWhenChanged)
{
    // Set before Open, so the first settings must already reach ser2net while the connection is
    // being made.
    port.SetBaudrate(br57600);
    port.SetStopbits(sb2);
    port.Open();
    // Polls the settings ser2net actually applied to the pty until both the rate and the stop bits
    // match, or ten seconds pass.
    auto runsAt = [&](unsigned baud, bool twoStopBits) {
        return WaitFor([&] {
            const TtyLineConfig device = server.DeviceSettings();
            return device.baud == baud && device.twoStopBits == twoStopBits;
        }, 10000);
    };
    EXPECT_TRUE(runsAt(57600, true)) << "ser2net runs the device at " << server.DeviceSettings().baud;

    // Changed on an open port, so these must go out as new requests on the live connection.
    port.SetBaudrate(br115200);
    port.SetStopbits(sb1);
    EXPECT_TRUE(runsAt(115200, false)) << "ser2net runs the device at " << server.DeviceSettings().baud;
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

TEST_F(NetworkPortTest, AConnectionRefusedClosesThePortWithTheReason)
{
    // A port nobody listens on: bound, then released.
    QTcpServer probe;
    // Binding and then closing leaves a loopback port that is very likely free, so the connect is
    // refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 free = probe.serverPort();
    probe.close();
    Use(tcpName(free));

    port.Open();
    ASSERT_TRUE(WaitFor([&] { return !port.Active(); }));
    ASSERT_TRUE(WaitFor([&] { return !errors.messages.isEmpty(); }));
    EXPECT_EQ(errors.messages.first().toStdString(),
              "Can't open specified device " + DisplayName() + ": Connection refused");
    EXPECT_EQ(opened, 0);
    // Even though OnOpen never fired, OnClose fires once for the failed attempt.
    EXPECT_EQ(closed, 1) << "whoever opened the port hears that it closed";

    // The reconnector's quiet attempt: no message, no close event.
    errors.messages.clear();
    port.Open(SerialPort::OpenMode::Quiet);
    ASSERT_TRUE(WaitFor([&] { return !port.Active(); }));
    // Lets any queued error or close event run, so their absence below is not just a delay.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    EXPECT_EQ(closed, 1);
}

TEST_F(NetworkPortTest, WhatAPeerSentBeforeClosingIsReceivedBeforeTheLoss)
{
    QTcpSocket* peer = OpenOnRawPeer();
    ASSERT_NE(peer, nullptr);

    // Large enough to span several reads, so the data is still arriving when the peer's close is
    // seen.
    const QByteArray last(100000, 'z');
    peer->write(last);
    peer->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return !port.Active(); }));
    // Checked as soon as the port is inactive: the whole 100000 bytes must have been delivered
    // before the close.
    EXPECT_EQ(received.size(), last.size());
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(WaitFor([&] { return !errors.messages.isEmpty(); }));
    EXPECT_EQ(errors.messages.first().toStdString(),
              "Device " + DisplayName() + " was disconnected (The remote host closed the connection)");
}

// The monitor between a network side and a local cable.
class NetworkMonitorTest : public ::testing::Test {
protected:
    // Port 1 is the network side and port 2 the slave end of a local pty pair, whose master the
    // test drives as the DCE device.
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        ASSERT_TRUE(dceCable.ok());
        name = rfc2217Name(server.rfc2217Port);
        PortMap::instance().setOverride(1, name);
        PortMap::instance().setOverride(2, dceCable.slavePath);
        recording = std::make_unique<test::RecordingEngine>();
        // Non-owning; it points into recording and is valid only until TearDown resets it.
        engine = recording->engine.get();
    }
    void TearDown() override
    {
        // The engine goes first, closing both ports while their overrides still hold.
        recording.reset();
        PortMap::instance().clearOverrides();
    }
    // Data crosses the pair both ways.
    void Exchange(const QByteArray& out, const QByteArray& back)
    {
        // Bytes from ser2net's device must come out of the pty pair, and the answer must go back
        // the other way, before the call returns.
        ASSERT_TRUE(server.device.Write(out));
        EXPECT_EQ(dceCable.Receive(out.size()), out);
        ASSERT_TRUE(dceCable.Write(back));
        EXPECT_EQ(server.device.Receive(back.size()), back);
    }

    ErrorLog errors;
    Ser2Net server;
    PtyCable dceCable;
    QString name;
    std::unique_ptr<test::RecordingEngine> recording;
    MonitorEngine* engine = nullptr;
};

TEST_F(NetworkMonitorTest, AServerThatStopsIsALostDeviceAndWhatCameIsKept)
{
    engine->StartMonitoring();
    // Exchange needs the network side connected, or its first bytes would only be queued.
    ASSERT_TRUE(WaitFor([&] { return !engine->DTEComms().Opening(); }, 10000));
    Exchange("ATZ\r", "OK\r");

    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return !engine->Monitoring(); }, 10000));
    EXPECT_FALSE(engine->DCEComms().Active()) << "the other side does not go on alone";
    ASSERT_TRUE(WaitFor([&] { return !errors.messages.isEmpty(); }));
    // Only the prefix is fixed: the reason in brackets comes from the socket and is not checked.
    EXPECT_TRUE(errors.messages.first().startsWith(QStringLiteral("Device COM1 (%1) was disconnected (").arg(name)))
        << errors.messages.first().toStdString();
    // What crossed before the loss is still in the capture after monitoring stops.
    EXPECT_TRUE(recording->capture.contains(QLatin1String("DTE: Rx -> ATZ"))) << recording->capture.toStdString();
    EXPECT_TRUE(recording->capture.contains(QLatin1String("DCE: Rx -> OK")));
}

TEST_F(NetworkMonitorTest, WithReconnectingOnTheSideWaitsQuietlyAndGoesOnWhenTheServerIsBack)
{
    // With reconnecting on, the loss leaves the engine waiting on the DTE side instead of
    // stopping.
    engine->SetReconnectLostDevices(true);
    engine->StartMonitoring();
    ASSERT_TRUE(WaitFor([&] { return !engine->DTEComms().Opening(); }, 10000));
    Exchange("before\r", "ok\r");

    server.Stop();
    ASSERT_TRUE(WaitFor([&] { return engine->Waiting(Side::DTE); }, 10000));
    // Several refused attempts pass without a message or a trace line each.
    const QStringList traceBefore = recording->trace.lines;
    // Four poll periods allow several refused attempts, and waiting must hold through all of them.
    EXPECT_FALSE(WaitFor([&] { return !engine->Waiting(Side::DTE); }, 4 * DeviceReconnector::PollMs));
    EXPECT_EQ(recording->trace.lines, traceBefore);
    // The single message is the original loss; the retries add none.
    EXPECT_EQ(errors.messages.size(), 1) << errors.messages.join('\n').toStdString();

    // Start restarts ser2net on the same RFC 2217 port, so the reconnector's next attempt can
    // succeed.
    server.Start();
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !engine->Waiting(Side::DTE); }, 10000));
    EXPECT_TRUE(recording->trace.lines.contains(QStringLiteral("10/12/03 14:05:33.123 DTE: COM1 (%1) reconnected").arg(name)))
        << recording->trace.lines.join('\n').toStdString();
    // Data flows again through the same monitor, with no restart.
    Exchange("after\r", "again\r");
    EXPECT_TRUE(engine->Monitoring());
}

// A scripted RFC 2217 server: agrees to the COM-PORT-OPTION, answers
// SET-BAUDRATE with the rate asked for (or with runsAt when set), then sends
// what the test tells it and keeps what the client sent.
class ScriptedServer {
public:
    // The server listens on any free loopback port; tests read it back from server.serverPort().
    ScriptedServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Each new connection replaces client, so only the most recent one is served and
            // scripted.
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] {
                fromClient += client->readAll();
                answerBaudRate();
            });
            // IAC DO COM-PORT-OPTION, IAC WILL BINARY, IAC DO BINARY
            client->write(QByteArray::fromHex("fffd2cfffb00fffd00"));
        });
    }
    // Sends one COM-PORT-OPTION subnegotiation with a single value byte; a client must already be
    // connected, as client is used directly.
    void Notify(quint8 code, quint8 value)
    {
        client->write(QByteArray::fromHex("fffa2c") + char(code) + char(value) + QByteArray::fromHex("fff0"));
    }
    QTcpServer server;
    QTcpSocket* client = nullptr;
    QByteArray fromClient;
    // When set, every baud request is answered with this rate instead of the one asked for.
    QByteArray runsAt;          // four bytes, network order; empty: as asked

private:
    // The rates used here hold no 255 byte, so no escape to undo.
    void answerBaudRate()
    {
        // A request is 8 bytes: IAC SB COM-PORT-OPTION SET-BAUDRATE, then a 4-byte rate.
        const QByteArray setBaudRate = QByteArray::fromHex("fffa2c01");
        const qsizetype at = fromClient.indexOf(setBaudRate, m_answeredUpTo);
        // An incomplete request is left in fromClient and found again on the next readyRead, since
        // m_answeredUpTo has not moved.
        if (at < 0 || fromClient.size() < at + 8)
            return;
        // For example, a request found at 10 has its rate at 14 to 17, and the next search starts
        // at 18, so no request is answered twice.
        m_answeredUpTo = at + 8;
        const QByteArray rate = runsAt.isEmpty() ? fromClient.mid(at + 4, 4) : runsAt;
        // RFC 2217 numbers the server's replies 100 above the client's codes, so this header
        // answers SET-BAUDRATE.
        client->write(QByteArray::fromHex("fffa2c65") + rate + QByteArray::fromHex("fff0"));
    }
    // Offset in fromClient up to which baud requests have been answered.
    qsizetype m_answeredUpTo = 0;
};

TEST_F(NetworkPortTest, ARemotePortThatRunsAnotherRateFailsTheOpen)
{
    ScriptedServer remote;
    remote.runsAt = QByteArray::fromHex("00002580");     // 9600
    Use(rfc2217Name(remote.server.serverPort()));
    // 250000 is not a standard rate, so the user rate is used, and the server's 9600 answer
    // contradicts it.
    port.SetBaudrate(brUser);
    port.SetUserBaudrate(250000);
    port.Open();
    ASSERT_TRUE(WaitFor([&] { return !port.Active(); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !errors.messages.isEmpty(); }));
    EXPECT_EQ(errors.messages.first().toStdString(),
              "Device " + DisplayName() + " does not support 250000 baud (it set 9600 baud)");
    // The open fails before the port ever reports itself open.
    EXPECT_EQ(opened, 0);
}

TEST_F(NetworkPortTest, NotificationsBecomeModemLineBreakAndErrorEvents)
{
    ScriptedServer remote;
    Use(rfc2217Name(remote.server.serverPort()));
    QStringList events;
    // Each entry points at one handler member; the handler appends its own name, so the order of
    // events shows the order the port fired them.
    for (auto [handler, name] : {std::pair{&port.OnCts, "CTS"}, {&port.OnDsr, "DSR"}, {&port.OnRing, "RING"},
                                 {&port.OnRlsd, "RLSD"}, {&port.OnBreak, "break"}})
        *handler = [&events, name = QString::fromLatin1(name)](SerialPort&) { events << name; };
    unsigned errorFlags = 0;
    // Flags are ORed together, so each check sees every error reported so far.
    port.OnError = [&](SerialPort&, unsigned flags) { errorFlags |= flags; };
    port.Open();
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));

    // CTS and DSR rise.
    remote.Notify(107, ComPort::ModemCts | ComPort::ModemDsr | ComPort::ModemDeltaCts | ComPort::ModemDeltaDsr);
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, QStringList({"CTS", "DSR"}));
    EXPECT_TRUE(port.LineState(ModemLine::Cts));
    EXPECT_TRUE(port.LineState(ModemLine::Dsr));
    EXPECT_FALSE(port.LineState(ModemLine::Rlsd));

    // Carrier rises; a ring came and went between notifications.
    events.clear();
    // CTS and DSR are still high but carry no delta this time, so they raise no event; RING comes
    // from the trailing-edge bit alone.
    remote.Notify(107, ComPort::ModemCts | ComPort::ModemDsr | ComPort::ModemRlsd | ComPort::ModemDeltaRlsd
                           | ComPort::ModemRingTrailingEdge);
    ASSERT_TRUE(WaitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events, QStringList({"RING", "RLSD"}));
    EXPECT_TRUE(port.LineState(ModemLine::Rlsd));

    events.clear();
    // Code 106 carries the line state: the break bit becomes a break event and the framing bit
    // becomes the Frame error flag.
    remote.Notify(106, ComPort::LineBreak | ComPort::LineFramingError);
    ASSERT_TRUE(WaitFor([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({"break"}));
    EXPECT_EQ(errorFlags, CommError::Frame);
    remote.Notify(106, ComPort::LineParityError | ComPort::LineOverrunError);
    // Waits until the second notification's flags arrive; both join Frame rather than replacing
    // it.
    ASSERT_TRUE(WaitFor([&] { return errorFlags != CommError::Frame; }));
    EXPECT_EQ(errorFlags, CommError::Frame | CommError::RxParity | CommError::Overrun);
}

TEST_F(NetworkPortTest, LineControlGoesToTheServerBehindTheBytesBeforeIt)
{
    ScriptedServer remote;
    Use(rfc2217Name(remote.server.serverPort()));
    port.Open();
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));
    // Drops the negotiation bytes of the open, so only what follows is compared.
    remote.fromClient.clear();
    // The data holds an IAC, which must go doubled.
    port.WriteBuf("a\xff", 2);
    port.SetBreak(true);
    port.SetBreak(false);
    port.SetDTR(false);
    port.SetRTS(true);
    // The data comes first with its 0xFF doubled, then one SET-CONTROL subnegotiation per call, in
    // the order of the calls.
    const QByteArray expected = QByteArray("a\xff\xff", 3)
        + QByteArray::fromHex("fffa2c0505fff0" "fffa2c0506fff0" "fffa2c0509fff0" "fffa2c050bfff0");
    ASSERT_TRUE(WaitFor([&] { return remote.fromClient.size() >= expected.size(); }));
    // Hex strings make a mismatch readable byte by byte.
    EXPECT_EQ(remote.fromClient.toHex().toStdString(), expected.toHex().toStdString());
}

TEST_F(NetworkPortTest, APeerThatStopsReadingGetsEveryByteLaterAndInOrder)
{
    QTcpSocket* peer = OpenOnRawPeer();
    ASSERT_NE(peer, nullptr);

    // Far more than the socket and the kernel hold: the rest waits in the
    // port's queue while the peer reads nothing.
    QByteArray data;
    // Each record is ten zero-padded digits and a carriage return, 11 bytes, until 8 MiB is
    // passed; a lost or reordered chunk breaks the count sequence.
    for (int i = 0; data.size() < 8 * 1024 * 1024; ++i)
        data += QByteArray::number(i).rightJustified(10, '0') + '\r';
    // Written in 64 KiB pieces, the last one shorter, as a caller would write them.
    for (qsizetype at = 0; at < data.size(); at += 65536)
        port.WriteBuf(data.constData() + at, int(std::min<qsizetype>(65536, data.size() - at)));
    peer->setReadBufferSize(1);     // Qt reads (almost) nothing for the peer
    // For half a second the queue must not drain, showing the port keeps the unsent bytes instead
    // of dropping them.
    ASSERT_FALSE(WaitFor([&] { return port.OutQueue() == 0; }, 500)) << "the peer holds it up";
    EXPECT_GT(port.OutQueue(), 0);

    // Zero removes the limit, so the peer can read again and the queue drains.
    peer->setReadBufferSize(0);
    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        got += peer->readAll();
        return got.size() >= data.size();
    }, 30000)) << got.size() << " of " << data.size();
    // Compared with == so a failure does not print megabytes of both buffers.
    EXPECT_TRUE(got == data) << "every byte, in order";
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
}

} // namespace
} // namespace qv
