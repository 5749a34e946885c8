#include "engine/SerialPort.h"

#include "engine/PortMap.h"
#include "engine/TopLevelError.h"

namespace qv {

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() = default;

void SerialPort::requireClosed() const
{
    if (isOpen())
        throw EVaCommError("Can't perform this operation while port is open");
}

void SerialPort::settingsChanged()
{
    if (isOpen())
        applySettings();
}

void SerialPort::SetPortNum(int portNum)
{
    requireClosed();
    m_portNum = portNum;
}

void SerialPort::SetBaudrate(TVaBaudrate baudrate)
{
    m_baudrate = baudrate;
    settingsChanged();
}

void SerialPort::SetUserBaudrate(int rate)
{
    m_userBaudrate = rate;
    if (m_baudrate == brUser)
        settingsChanged();
}

void SerialPort::SetDatabits(TVaDatabits databits)
{
    m_databits = databits;
    settingsChanged();
}

void SerialPort::SetStopbits(TVaStopbits stopbits)
{
    m_stopbits = stopbits;
    settingsChanged();
}

void SerialPort::SetParity(TVaParity parity)
{
    m_parity = parity;
    settingsChanged();
}

void SerialPort::SetFlowControl(const TVaFlowControl& flowControl)
{
    m_flowControl = flowControl;
    settingsChanged();
}

void SerialPort::SetOptions(TVaCommOptions options)
{
    m_options = options;
    settingsChanged();
}

void SerialPort::SetMonitorEvents(TVaCommEvents events)
{
    requireClosed();
    m_monitorEvents = events;
}

void SerialPort::SetBuffers(const TVaBuffers& buffers)
{
    requireClosed();
    m_buffers = buffers;
}

int SerialPort::EffectiveBaudrate() const
{
    return m_baudrate == brUser ? m_userBaudrate : BaudrateValue(m_baudrate);
}

QString SerialPort::DeviceName() const
{
    return PortMap::portName(m_portNum);
}

QString SerialPort::DisplayName() const
{
    return PortMap::instance().displayName(m_portNum);
}

void SerialPort::Open()
{
    requireClosed();
    doOpen();
    m_dtrOut = DtrHighAtOpen(m_flowControl);
    m_rtsOut = RtsHighAtOpen(m_flowControl);
    if (OnOpen)
        RunGuarded([this] { OnOpen(*this); });
}

void SerialPort::Close()
{
    if (!isOpen())
        return;
    doClose();
    if (OnClose)
        RunGuarded([this] { OnClose(*this); });
}

int SerialPort::ReadBuf(char* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    return doRead(buffer, count);
}

int SerialPort::WriteBuf(const char* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    return doWrite(buffer, count);
}

void SerialPort::SetDTR(bool high)
{
    if (m_flowControl.ControlDtr == dtrHandshake)
        throw EVaCommError("DTR line updates not allowed when flowcontrol is set to Handshake.");
    if (isOpen()) {
        doSetDTR(high);
        m_dtrOut = high;
    }
}

void SerialPort::SetRTS(bool high)
{
    if (m_flowControl.ControlRts == rtsHandshake || m_flowControl.ControlRts == rtsToggle)
        throw EVaCommError("RTS line updates not allowed when flowcontrol is set to Handshake or Toggle.");
    if (isOpen()) {
        doSetRTS(high);
        m_rtsOut = high;
    }
}

void SerialPort::SetBreak(bool on)
{
    if (isOpen())
        doSetBreak(on);
}

bool SerialPort::LineState(ModemLine line) const
{
    return isOpen() && doLineState(line);
}

void SerialPort::PurgeRead()
{
    if (isOpen())
        doPurgeRead();
}

void SerialPort::PurgeWrite()
{
    if (isOpen())
        doPurgeWrite();
}

void SerialPort::dispatchEvents(const PendingEvents& events)
{
    const TVaCommEvents monitored = m_monitorEvents;
    auto fire = [this](const PortEvent& handler) {
        if (handler && isOpen())
            RunGuarded([&] { handler(*this); });
    };
    if (events.rxCount > 0 && monitored.contains(ceRxChar) && OnRxChar && isOpen())
        RunGuarded([&] { OnRxChar(*this, events.rxCount); });
    if (events.errors != 0 && monitored.contains(ceError) && OnError && isOpen())
        RunGuarded([&] { OnError(*this, events.errors); });
    if (events.rxFlag && monitored.contains(ceRxFlag)) fire(OnRxFlag);
    if (events.cts && monitored.contains(ceCts)) fire(OnCts);
    if (events.dsr && monitored.contains(ceDsr)) fire(OnDsr);
    if (events.ring && monitored.contains(ceRing)) fire(OnRing);
    if (events.rlsd && monitored.contains(ceRlsd)) fire(OnRlsd);
    if (events.txEmpty && monitored.contains(ceTxEmpty)) fire(OnTxEmpty);
    if (events.brk && monitored.contains(ceBreak)) fire(OnBreak);
    if (events.pErr && monitored.contains(cePErr)) fire(OnPErr);
    if (events.rx80Full && monitored.contains(ceRx80Full)) fire(OnRx80Full);
    if (events.event1 && monitored.contains(ceEvent1)) fire(OnEvent1);
    if (events.event2 && monitored.contains(ceEvent2)) fire(OnEvent2);
}

} // namespace qv
