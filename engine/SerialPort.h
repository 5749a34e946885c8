#pragma once

// The serial port as the monitor sees it: line parameters, the operations of
// an open port and the events it reports. Backends (TermiosSerialPort for
// real devices and pseudo-terminals, FakeSerialPort for tests) supply the
// device side; this class keeps the parameters, the rules shared by every
// backend and the order in which one wake-up's events are reported.

#include "engine/PortTypes.h"

#include <QString>

#include <functional>

namespace qv {

class SerialPort {
public:
    using PortEvent = std::function<void(SerialPort&)>;
    using RxCharEvent = std::function<void(SerialPort&, int count)>;
    using ErrorEvent = std::function<void(SerialPort&, unsigned errors)>;

    SerialPort();
    virtual ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // --- Parameters. PortNum, MonitorEvents and Buffers only change on a
    // closed port; the line parameters take effect at once on an open one.
    int PortNum() const { return m_portNum; }
    void SetPortNum(int portNum);
    TVaBaudrate Baudrate() const { return m_baudrate; }
    void SetBaudrate(TVaBaudrate baudrate);
    int UserBaudrate() const { return m_userBaudrate; }
    void SetUserBaudrate(int rate);
    TVaDatabits Databits() const { return m_databits; }
    void SetDatabits(TVaDatabits databits);
    TVaStopbits Stopbits() const { return m_stopbits; }
    void SetStopbits(TVaStopbits stopbits);
    TVaParity Parity() const { return m_parity; }
    void SetParity(TVaParity parity);
    const TVaFlowControl& FlowControl() const { return m_flowControl; }
    void SetFlowControl(const TVaFlowControl& flowControl);
    TVaCommOptions Options() const { return m_options; }
    void SetOptions(TVaCommOptions options);
    TVaCommEvents MonitorEvents() const { return m_monitorEvents; }
    void SetMonitorEvents(TVaCommEvents events);
    const TVaBuffers& Buffers() const { return m_buffers; }
    void SetBuffers(const TVaBuffers& buffers);
    // Writes always finish (or time out) before WriteBuf returns.
    bool DirectWrite() const { return true; }

    // The bit rate in force: the named rate, or UserBaudrate for brUser.
    int EffectiveBaudrate() const;
    // "COM<n>".
    QString DeviceName() const;
    // "COM<n> (<device path>)", as messages name the port.
    QString DisplayName() const;

    // --- Operations.
    bool Active() const { return isOpen(); }
    void Open();
    void Close();
    int ReadBuf(char* buffer, int count);
    int WriteBuf(const char* buffer, int count);
    void SetDTR(bool high);
    void SetRTS(bool high);
    void SetBreak(bool on);
    bool LineState(ModemLine line) const;
    // The output lines as the program last set them (at open from the flow
    // control, then by SetDTR/SetRTS); low on a closed port. A handshake run
    // by the driver may move them without this knowing.
    bool DTRState() const { return isOpen() && m_dtrOut; }
    bool RTSState() const { return isOpen() && m_rtsOut; }
    void PurgeRead();
    void PurgeWrite();

    // --- Events. Each is handled on the main thread; an unset one is ignored.
    PortEvent OnOpen, OnClose;
    RxCharEvent OnRxChar;
    PortEvent OnCts, OnDsr, OnRing, OnRlsd, OnBreak;
    ErrorEvent OnError;
    PortEvent OnRxFlag, OnTxEmpty, OnPErr, OnRx80Full, OnEvent1, OnEvent2;

protected:
    // What one wake-up of the port found.
    struct PendingEvents {
        int rxCount = 0;
        unsigned errors = 0;
        bool rxFlag = false, cts = false, dsr = false, ring = false, rlsd = false;
        bool txEmpty = false, brk = false, pErr = false, rx80Full = false;
        bool event1 = false, event2 = false;
    };
    // Reports the events the port monitors, in the fixed order: received
    // characters first, then errors, event character, CTS, DSR, RING, RLSD,
    // output empty, break, printer error, 80 % full, the two provider events.
    // A handler that throws ends at the top-level error handler and the
    // remaining events are still reported.
    void dispatchEvents(const PendingEvents& events);

    // Backend side. doOpen() throws EVaCommError on failure and leaves the
    // device closed; the others run only on an open port.
    virtual bool isOpen() const = 0;
    virtual void doOpen() = 0;
    virtual void doClose() = 0;
    virtual int doRead(char* buffer, int count) = 0;
    virtual int doWrite(const char* buffer, int count) = 0;
    virtual void doSetDTR(bool high) = 0;
    virtual void doSetRTS(bool high) = 0;
    virtual void doSetBreak(bool on) = 0;
    virtual bool doLineState(ModemLine line) const = 0;
    virtual void doPurgeRead() = 0;
    virtual void doPurgeWrite() = 0;
    // Line parameters, flow control or options changed on an open port.
    virtual void applySettings() = 0;

    void requireClosed() const;

private:
    void settingsChanged();

    int m_portNum = 1;
    TVaBaudrate m_baudrate = br9600;
    int m_userBaudrate = 9600;
    TVaDatabits m_databits = db8;
    TVaStopbits m_stopbits = sb1;
    TVaParity m_parity = paNone;
    TVaFlowControl m_flowControl;
    TVaCommOptions m_options{coParityCheck};
    TVaCommEvents m_monitorEvents = AllCommEvents();
    TVaBuffers m_buffers;
    bool m_dtrOut = false;
    bool m_rtsOut = false;
};

} // namespace qv
