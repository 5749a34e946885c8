#include "engine/NetworkDriver.h"

#include "engine/DevicePort.h"
#include "engine/TopLevelError.h"

#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <linux/sockios.h>

#include <algorithm>
#include <climits>

namespace qv {
namespace {

quint8 parityCode(TVaParity parity)
{
    switch (parity) {
    case paOdd: return ComPort::ParityOdd;
    case paEven: return ComPort::ParityEven;
    case paMark: return ComPort::ParityMark;
    case paSpace: return ComPort::ParitySpace;
    default: return ComPort::ParityNone;
    }
}

quint8 stopSizeCode(TVaStopbits stopbits)
{
    switch (stopbits) {
    case sb15: return ComPort::StopBitsOneAndHalf;
    case sb2: return ComPort::StopBitsTwo;
    default: return ComPort::StopBitsOne;
    }
}

// The remote port's output flow control and its input flow control.
quint8 outboundFlow(const TVaFlowControl& flow)
{
    if (flow.OutCtsFlow || flow.ControlRts == rtsHandshake)
        return ComPort::FlowHardware;
    return flow.XonXoffOut ? ComPort::FlowXonXoff : ComPort::FlowNone;
}

quint8 inboundFlow(const TVaFlowControl& flow)
{
    if (flow.ControlRts == rtsHandshake)
        return ComPort::InboundFlowHardware;
    return flow.XonXoffIn ? ComPort::InboundFlowXonXoff : ComPort::InboundFlowNone;
}

// A server that vanishes without closing an idle connection (a cable
// pulled, a machine switched off) is noticed within about half a minute, as
// an unplugged device is, instead of after TCP's two hours. (No limit on
// unacknowledged data: a remote device that holds its flow control for long
// is a slow receiver, not a lost one.)
void noticeDeadPeers(int fd)
{
    const int on = 1, idleS = 10, intervalS = 5, probes = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

} // namespace

NetworkDriver::NetworkDriver(DevicePort& port, DeviceAddress address)
    : PortDriver(port), m_address(std::move(address)), m_lineControl(m_address.kind == DeviceKind::Rfc2217)
{
}

NetworkDriver::~NetworkDriver()
{
    if (m_socket)
        close();
}

// --- Connecting and closing.

void NetworkDriver::open()
{
    m_socket = new QTcpSocket;
    // Qt reads no more than this ahead of us, so a paused side holds the
    // sender through TCP's window.
    m_socket->setReadBufferSize(ReceiveWindow);
    QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [this] { RunGuarded([this] { onConnected(); }); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] { onReadable(); });
    QObject::connect(m_socket, &QTcpSocket::bytesWritten, m_socket, [this] { onBytesWritten(); });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket, [this] { onSocketError(); });
    m_connectTimer = new QTimer;
    m_connectTimer->setSingleShot(true);
    QObject::connect(m_connectTimer, &QTimer::timeout, m_connectTimer, [this] {
        refuse(m_stage == Stage::Connecting
                   ? QStringLiteral("Connection timed out")
                   : QStringLiteral("the server did not complete the COM-PORT-OPTION (RFC 2217) set-up"));
    });
    m_stage = Stage::Connecting;
    m_handshake = DtrDsrHandshake(port().FlowControl(), port().Buffers(), hasModemLines());
    m_dtrHigh = m_handshake.dtrAtOpen();
    m_rtsHigh = RtsHighAtOpen(port().FlowControl());
    m_connectTimer->start(ConnectTimeoutMs);
    m_socket->connectToHost(m_address.host, quint16(m_address.port));
}

void NetworkDriver::close()
{
    // Inside one of the socket's own signals: it goes once that is over.
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_connectTimer->deleteLater();
    m_connectTimer = nullptr;
    m_input.clear();
}

void NetworkDriver::onConnected()
{
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    noticeDeadPeers(int(m_socket->socketDescriptor()));
    if (!m_lineControl) {
        answered();
        return;
    }
    m_stage = Stage::Negotiating;
    m_connectTimer->start(NegotiationTimeoutMs);
    send(m_client.start());
    // Held by the client until the server agrees, then sent with the
    // notification masks.
    sendLineSettings();
    m_openBaudRate = baudRate();
    sendControl(m_dtrHigh ? ComPort::DtrOn : ComPort::DtrOff);
    sendControl(m_rtsHigh ? ComPort::RtsOn : ComPort::RtsOff);
    if (m_breakOn)
        sendControl(ComPort::BreakOn);
}

void NetworkDriver::answered()
{
    m_connectTimer->stop();
    m_stage = Stage::Up;
    port().DeviceAnswered();
    if (connected() && m_wantWritable)
        port().DeviceWritable();
}

// The server answers the line settings with what its port runs: a remote
// UART that cannot do the rate asked for runs another one, and running at
// another speed than asked is worse than not running.
void NetworkDriver::checkServerBaudRate()
{
    // The first answer is to the rate sent at connecting, whatever was
    // asked for since.
    const quint32 actual = *m_client.serverSettings().baudRate;
    if (SameBaudRate(m_openBaudRate, actual)) {
        answered();
        return;
    }
    port().DeviceRefused(QStringLiteral("Device %1 does not support %2 baud (it set %3 baud)")
                             .arg(port().DisplayName()).arg(m_openBaudRate).arg(actual));
}

void NetworkDriver::refuse(const QString& reason)
{
    port().DeviceRefused(QStringLiteral("Can't open specified device %1: %2").arg(port().DisplayName(), reason));
}

void NetworkDriver::onSocketError()
{
    const QString reason = m_socket->errorString();
    if (m_stage != Stage::Up) {
        refuse(reason);
        return;
    }
    // What came before the connection ended is still shown and forwarded.
    QTcpSocket* socket = m_socket;
    if (socket->bytesAvailable() > 0)
        onReadable();
    if (m_socket == socket)
        port().DeviceLost(QStringLiteral("Device %1 was disconnected (%2)").arg(port().DisplayName(), reason));
}

// --- Receiving.

void NetworkDriver::onReadable()
{
    if (m_paused || !m_socket || m_stage == Stage::Connecting)
        return;
    const QByteArray wire = m_socket->readAll();
    PendingEvents events;
    if (!m_lineControl) {
        acceptReceived(wire, events);
        port().ReportEvents(events);
        return;
    }
    const bool wasSuspended = m_client.outputSuspended();
    Rfc2217Client::Incoming incoming;
    m_client.receive(wire.constData(), wire.size(), incoming);
    if (!incoming.reply.isEmpty())
        send(incoming.reply);
    if (incoming.modemStateSeen)
        noteModemState(incoming.modemState, incoming.modemDeltas, events);
    if (incoming.lineStateSeen) {
        const quint8 line = incoming.lineState;
        events.brk = line & ComPort::LineBreak;
        if (line & ComPort::LineFramingError)
            events.errors |= CommError::Frame;
        if (line & ComPort::LineParityError)
            events.errors |= CommError::RxParity;
        if (line & ComPort::LineOverrunError)
            events.errors |= CommError::Overrun;
    }
    acceptReceived(std::move(incoming.data), events);
    port().ReportEvents(events);
    if (m_stage == Stage::Negotiating && m_socket) {
        if (m_client.comPortRefused())
            refuse(QStringLiteral("the server refused the COM-PORT-OPTION (RFC 2217)"));
        else if (m_client.comPortAgreed() && m_client.serverSettings().baudRate)
            checkServerBaudRate();
        return;
    }
    if (wasSuspended && !m_client.outputSuspended() && m_wantWritable && connected())
        port().DeviceWritable();
}

// The lines that changed since the last notification, by their levels or by
// the server's delta bits (a pulse shorter than one notification).
void NetworkDriver::noteModemState(quint8 state, quint8 deltas, PendingEvents& events)
{
    const quint8 changed = quint8(state ^ m_modemState);
    m_modemState = state;
    events.cts = (changed & ComPort::ModemCts) || (deltas & ComPort::ModemDeltaCts);
    events.dsr = (changed & ComPort::ModemDsr) || (deltas & ComPort::ModemDeltaDsr);
    events.ring = (changed & ComPort::ModemRing) || (deltas & ComPort::ModemRingTrailingEdge);
    events.rlsd = (changed & ComPort::ModemRlsd) || (deltas & ComPort::ModemDeltaRlsd);
}

void NetworkDriver::acceptReceived(QByteArray data, PendingEvents& events)
{
    if (!m_handshake.dropReceived(m_modemState & ComPort::ModemDsr)
        && m_input.accept(std::move(data), port().Options().contains(coNullStrip), events))
        updateInputHandshake();
}

void NetworkDriver::updateInputHandshake()
{
    if (const auto level = m_handshake.dtrForQueue(m_input.size(), m_dtrHigh)) {
        m_dtrHigh = *level;
        if (controlsLine())
            sendControl(m_dtrHigh ? ComPort::DtrOn : ComPort::DtrOff);
    }
}

int NetworkDriver::read(char* buffer, int count)
{
    const int n = m_input.read(buffer, count);
    updateInputHandshake();
    return n;
}

void NetworkDriver::pauseReading(bool paused)
{
    m_paused = paused;
    // What the socket already holds is not announced again.
    if (!paused && m_socket && m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(m_socket, [this] { onReadable(); }, Qt::QueuedConnection);
}

void NetworkDriver::purgeRead()
{
    m_input.clear();
    updateInputHandshake();
    if (controlsLine())
        send(m_client.purgeData(ComPort::PurgeReceive));
}

void NetworkDriver::purgeWrite()
{
    if (controlsLine())
        send(m_client.purgeData(ComPort::PurgeTransmit));
}

// --- Sending.

bool NetworkDriver::hasRoom() const
{
    return connected() && !m_client.outputSuspended() && m_socket->bytesToWrite() < SendWindow;
}

int NetworkDriver::write(const char* buffer, int count)
{
    if (!hasRoom())
        return 0;
    const int n = int(std::min<qint64>(count, SendWindow - m_socket->bytesToWrite()));
    if (!m_lineControl) {
        m_socket->write(buffer, n);
        return n;
    }
    m_wire.clear();
    Rfc2217Client::appendData(m_wire, buffer, n);
    m_socket->write(m_wire);
    return n;
}

void NetworkDriver::send(const QByteArray& wire)
{
    m_socket->write(wire);
}

void NetworkDriver::watchWritable(bool on)
{
    m_wantWritable = on;
}

void NetworkDriver::onBytesWritten()
{
    if (m_wantWritable && hasRoom())
        port().DeviceWritable();
}

// What the socket and the kernel below it have yet to send.
qint64 NetworkDriver::driverOutQueue() const
{
    if (!connected())
        return 0;
    int kernel = 0;
    if (::ioctl(int(m_socket->socketDescriptor()), SIOCOUTQ, &kernel) != 0)
        kernel = 0;
    return m_socket->bytesToWrite() + kernel;
}

// --- Line control (RFC 2217 only; a raw port has none, like a pseudo-terminal).

void NetworkDriver::sendControl(quint8 control)
{
    send(m_client.setControl(control));
}

void NetworkDriver::applySettings()
{
    m_handshake = DtrDsrHandshake(port().FlowControl(), port().Buffers(), hasModemLines());
    if (controlsLine())
        sendLineSettings();
}

quint32 NetworkDriver::baudRate() const
{
    return quint32(std::max(port().EffectiveBaudrate(), 1));
}

void NetworkDriver::sendLineSettings()
{
    const TVaFlowControl& flow = port().FlowControl();
    send(m_client.setBaudRate(baudRate()));
    send(m_client.setDataSize(quint8(DatabitsCount(port().Databits()))));
    send(m_client.setParity(parityCode(port().Parity())));
    send(m_client.setStopSize(stopSizeCode(port().Stopbits())));
    sendControl(outboundFlow(flow));
    sendControl(inboundFlow(flow));
}

void NetworkDriver::setDTR(bool high)
{
    m_dtrHigh = high;
    if (controlsLine())
        sendControl(high ? ComPort::DtrOn : ComPort::DtrOff);
}

void NetworkDriver::setRTS(bool high)
{
    m_rtsHigh = high;
    if (controlsLine())
        sendControl(high ? ComPort::RtsOn : ComPort::RtsOff);
}

void NetworkDriver::setBreak(bool on)
{
    m_breakOn = on;
    if (controlsLine())
        sendControl(on ? ComPort::BreakOn : ComPort::BreakOff);
}

bool NetworkDriver::lineState(ModemLine line) const
{
    if (!hasModemLines())
        return false;
    switch (line) {
    case ModemLine::Cts: return m_modemState & ComPort::ModemCts;
    case ModemLine::Dsr: return m_modemState & ComPort::ModemDsr;
    case ModemLine::Ring: return m_modemState & ComPort::ModemRing;
    case ModemLine::Rlsd: return m_modemState & ComPort::ModemRlsd;
    }
    return false;
}

} // namespace qv
