#pragma once

// A port reached over the network: "tcp://host:port" carries the bytes and
// nothing else (no line settings, no modem lines, as on a pseudo-terminal);
// "rfc2217://host:port" is Telnet with the COM-PORT-OPTION, which sets the
// line, flow control, DTR/RTS and break on the remote port and reports its
// modem lines, breaks and line errors.
//
// The connection is made in the background: the port is open at once and
// answers when the connection is up and, for RFC 2217, the server has agreed
// to the COM-PORT-OPTION (bytes written meanwhile wait in the port's queue);
// a refused or timed-out connection or negotiation closes it. Everything
// runs on the main thread's event loop. The socket holds at most SendWindow
// bytes unsent, so the port's own queue (and its backpressure) does the
// waiting; while reading is paused the socket stops reading, and TCP's
// window holds the sender.

#include "engine/DtrDsrHandshake.h"
#include "engine/InputQueue.h"
#include "engine/PortDriver.h"
#include "engine/Rfc2217Client.h"
#include "engine/SerialPort.h"

#include <QByteArray>
#include <QString>

class QTcpSocket;
class QTimer;

namespace qv {

class NetworkDriver : public PortDriver {
public:
    static constexpr qint64 SendWindow = 256 * 1024;
    static constexpr qint64 ReceiveWindow = 256 * 1024;
    // Connecting, and then agreeing on the COM-PORT-OPTION.
    static constexpr int ConnectTimeoutMs = 10000;
    static constexpr int NegotiationTimeoutMs = 5000;

    NetworkDriver(DevicePort& port, DeviceAddress address);
    ~NetworkDriver() override;

    void open() override;
    void close() override;
    bool opening() const override { return m_socket && m_stage != Stage::Up; }
    int read(char* buffer, int count) override;
    int write(const char* buffer, int count) override;
    void watchWritable(bool on) override;
    qint64 driverOutQueue() const override;
    void pauseReading(bool paused) override;
    bool hasModemLines() const override { return m_lineControl && !m_client.comPortRefused(); }
    void setDTR(bool high) override;
    void setRTS(bool high) override;
    void setBreak(bool on) override;
    bool lineState(ModemLine line) const override;
    void purgeRead() override;
    void purgeWrite() override;
    void applySettings() override;
    qsizetype inQueue() const override { return m_input.size(); }

private:
    using PendingEvents = SerialPort::PendingEvents;

    // Connecting: TCP is not up yet. Negotiating: an RFC 2217 server has yet
    // to agree to the COM-PORT-OPTION and to answer the baud rate; the line
    // settings, sent meanwhile, go out with its agreement and so reach the
    // device before any data.
    enum class Stage { Connecting, Negotiating, Up };

    bool connected() const { return m_socket && m_stage == Stage::Up; }
    // Line control goes out once TCP is up (held by the client until the
    // server agrees to the option).
    bool controlsLine() const { return m_lineControl && m_socket && m_stage != Stage::Connecting; }
    quint32 baudRate() const;
    void onConnected();
    void answered();
    void checkServerBaudRate();
    void refuse(const QString& reason);
    void onReadable();
    void onBytesWritten();
    void onSocketError();
    void send(const QByteArray& wire);
    void sendControl(quint8 control);
    void sendLineSettings();
    void noteModemState(quint8 state, quint8 deltas, PendingEvents& events);
    void acceptReceived(QByteArray data, PendingEvents& events);
    void updateInputHandshake();
    bool hasRoom() const;

    DeviceAddress m_address;
    bool m_lineControl;             // RFC 2217 rather than raw bytes
    QTcpSocket* m_socket = nullptr;
    QTimer* m_connectTimer = nullptr;
    Stage m_stage = Stage::Connecting;
    bool m_wantWritable = false;
    bool m_paused = false;
    bool m_dtrHigh = false;
    bool m_rtsHigh = false;
    bool m_breakOn = false;
    quint8 m_modemState = 0;
    quint32 m_openBaudRate = 0;     // sent at connecting
    Rfc2217Client m_client;
    DtrDsrHandshake m_handshake;
    InputQueue m_input;
    QByteArray m_wire;              // outgoing data with its escapes
};

} // namespace qv
