// The RFC 2217 client codec against a real ser2net serving a pty.
//
// What ser2net 4.3 does, as these tests see it:
// - On connect it offers WILL SGA, DO SGA, WILL ECHO, DONT ECHO, DO BINARY,
//   WILL BINARY and DO COM-PORT-OPTION without waiting for the client.
// - It answers SET-LINESTATE-MASK with NOTIFY-LINESTATE 0 and
//   SET-MODEMSTATE-MASK with NOTIFY-MODEMSTATE 0 (a pty has no modem lines),
//   and repeats the modem state soon after.
// - It answers every SET-BAUDRATE, SET-DATASIZE, SET-PARITY and SET-STOPSIZE
//   with the value set; baud rates off the standard list (65280) are set
//   exactly. A pty keeps speed and stop bits but forces 8 data bits and no
//   parity, so those two show only in ser2net's answer.
// - SET-CONTROL DTR/RTS on and off get no answer at all on a pty (the modem
//   line calls fail there).

#include "engine/Rfc2217Client.h"
#include "tests/support/Ser2Net.h"
#include "tests/support/WaitFor.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace qv {
namespace {

using test::Ser2Net;
using test::WaitFor;

constexpr int WaitMs = 20000;

// 16 KiB holding every byte value, 255 and CR NUL included, many times.
QByteArray allByteValues()
{
    QByteArray data;
    for (int round = 0; round < 64; ++round)
        for (int value = 0; value < 256; ++value)
            data.append(char((value + round) & 0xFF));
    return data;
}

// A connection to one of ser2net's accepters, with or without Telnet.
class Link {
public:
    Link(quint16 port, bool telnet) : m_telnet(telnet)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { onReadyRead(); });
        QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] {
            if (m_telnet)
                socket.write(client.start());
        });
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    bool waitConnected() { return WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, WaitMs); }

    void sendData(const QByteArray& data)
    {
        if (!m_telnet) {
            socket.write(data);
            return;
        }
        QByteArray wire;
        Rfc2217Client::appendData(wire, data.constData(), data.size());
        socket.write(wire);
    }
    void sendCommand(const QByteArray& wire) { socket.write(wire); }

    QTcpSocket socket;
    Rfc2217Client client;
    QByteArray data;
    int modemNotifications = 0;
    quint8 modemState = 0;
    int lineNotifications = 0;

private:
    void onReadyRead()
    {
        const QByteArray wire = socket.readAll();
        if (!m_telnet) {
            data += wire;
            return;
        }
        Rfc2217Client::Incoming in;
        client.receive(wire.constData(), wire.size(), in);
        data += in.data;
        if (!in.reply.isEmpty())
            socket.write(in.reply);
        if (in.modemStateSeen) {
            ++modemNotifications;
            modemState = in.modemState;
        }
        lineNotifications += in.lineStateSeen;
    }

    bool m_telnet;
};

class Ser2NetClient : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error().toStdString(); }

    // A Telnet link whose COM-PORT-OPTION the server has agreed to.
    std::unique_ptr<Link> agreedLink()
    {
        auto link = std::make_unique<Link>(server.rfc2217Port, true);
        EXPECT_TRUE(link->waitConnected()) << link->socket.errorString().toStdString();
        EXPECT_TRUE(WaitFor([&] { return link->client.comPortAgreed(); }, WaitMs));
        return link;
    }

    void expectBothWays(Link& link)
    {
        const QByteArray data = allByteValues();
        link.sendData(data);
        const QByteArray atDevice = server.device.Receive(data.size(), WaitMs);
        EXPECT_EQ(atDevice.size(), data.size());
        EXPECT_TRUE(atDevice == data) << "the device got the client's bytes changed";

        ASSERT_TRUE(server.device.Write(data, WaitMs));
        EXPECT_TRUE(WaitFor([&] { return link.data.size() >= data.size(); }, WaitMs));
        EXPECT_EQ(link.data.size(), data.size());
        EXPECT_TRUE(link.data == data) << "the client got the device's bytes changed";
    }

    Ser2Net server;
};

TEST_F(Ser2NetClient, NegotiationAgreesAndModemStateArrives)
{
    auto link = agreedLink();
    EXPECT_FALSE(link->client.comPortRefused());
    // Asked for by the masks that follow the agreement.
    EXPECT_TRUE(WaitFor([&] { return link->modemNotifications > 0 && link->lineNotifications > 0; }, WaitMs));
    EXPECT_EQ(link->modemState, 0) << "a pty has no modem lines";
}

TEST_F(Ser2NetClient, AllByteValuesPassBothWaysThroughTelnet)
{
    auto link = agreedLink();
    expectBothWays(*link);
}

TEST_F(Ser2NetClient, AllByteValuesPassBothWaysRaw)
{
    Link link(server.rawPort, false);
    ASSERT_TRUE(link.waitConnected()) << link.socket.errorString().toStdString();
    expectBothWays(link);
}

struct SettingCase {
    const char* name;
    std::function<QByteArray(Rfc2217Client&)> command;
    // Whether the server's answer and the device show the setting (none
    // where the device cannot show it).
    std::function<bool(const Rfc2217Client::ServerSettings&)> answered;
    std::function<bool(const TtyLineConfig&)> atDevice;
};

class Ser2NetSetting : public Ser2NetClient, public testing::WithParamInterface<SettingCase> {};

TEST_P(Ser2NetSetting, ReachesTheDeviceAndIsAnswered)
{
    const auto& atDevice = GetParam().atDevice;
    auto link = agreedLink();
    if (atDevice) {
        ASSERT_FALSE(atDevice(server.DeviceSettings())) << "already so before the command";
    }
    link->sendCommand(GetParam().command(link->client));
    EXPECT_TRUE(WaitFor([&] { return GetParam().answered(link->client.serverSettings()); }, WaitMs));
    if (atDevice) {
        EXPECT_TRUE(WaitFor([&] { return atDevice(server.DeviceSettings()); }, WaitMs));
    }
    // The data still flows after the change.
    link->sendData("after");
    EXPECT_EQ(server.device.Receive(5, WaitMs), "after");
}

INSTANTIATE_TEST_SUITE_P(Ser2NetClient, Ser2NetSetting, testing::Values(
    SettingCase{"Baud57600", [](Rfc2217Client& c) { return c.setBaudRate(57600); },
                [](const auto& s) { return s.baudRate == 57600u; },
                [](const TtyLineConfig& t) { return t.baud == 57600; }},
    // 0xFF00: a 255 inside the value, doubled on the wire both ways.
    SettingCase{"Baud65280", [](Rfc2217Client& c) { return c.setBaudRate(0xFF00); },
                [](const auto& s) { return s.baudRate == 0xFF00u; },
                [](const TtyLineConfig& t) { return t.baud == 0xFF00; }},
    SettingCase{"TwoStopBits", [](Rfc2217Client& c) { return c.setStopSize(ComPort::StopBitsTwo); },
                [](const auto& s) { return s.stopSize == ComPort::StopBitsTwo; },
                [](const TtyLineConfig& t) { return t.twoStopBits; }},
    SettingCase{"HardwareFlow", [](Rfc2217Client& c) { return c.setControl(ComPort::FlowHardware); },
                [](const auto& s) { return s.control == ComPort::FlowHardware; },
                [](const TtyLineConfig& t) { return t.hardwareFlow; }},
    // A pty forces 8 data bits and no parity: only the answer shows these.
    SettingCase{"DataSize7", [](Rfc2217Client& c) { return c.setDataSize(7); },
                [](const auto& s) { return s.dataSize == 7; },
                nullptr},
    SettingCase{"EvenParity", [](Rfc2217Client& c) { return c.setParity(ComPort::ParityEven); },
                [](const auto& s) { return s.parity == ComPort::ParityEven; },
                nullptr}),
    [](const testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST_F(Ser2NetClient, CommandsGivenBeforeTheAgreementGoOutWithIt)
{
    Link link(server.rfc2217Port, true);
    EXPECT_TRUE(link.client.setBaudRate(19200).isEmpty());
    EXPECT_TRUE(link.client.setStopSize(ComPort::StopBitsTwo).isEmpty());
    EXPECT_TRUE(WaitFor([&] { return server.DeviceSettings().baud == 19200 && server.DeviceSettings().twoStopBits; },
                        WaitMs));
    EXPECT_TRUE(WaitFor([&] { return link.client.serverSettings().baudRate == 19200u; }, WaitMs));
}

TEST_F(Ser2NetClient, StoppedServerDropsTheConnection)
{
    auto link = agreedLink();
    server.Stop();
    EXPECT_TRUE(WaitFor([&] { return link->socket.state() == QAbstractSocket::UnconnectedState; }, WaitMs));
}

} // namespace
} // namespace qv
