#pragma once

// The serial port as the monitor sees it: line parameters, the operations of
// an open port and the events it reports. Backends (DevicePort for every
// real kind of device, FakeSerialPort for tests) supply the device side;
// this class keeps the parameters, the rules shared by every backend, the
// order in which one wake-up's events are reported, and the output queue.
//
// Output never blocks. WriteBuf hands to the driver what it takes at once
// and queues the rest, in order; the rest goes out as the device becomes
// writable (the backend says when). "Written" means handed to the driver;
// OnTxEmpty reports when both this queue and the driver's have emptied.
// Breaks and line changes are queued too, so that each keeps its place
// behind the bytes written before it: it happens once those have left the
// driver. Nothing queued is ever dropped while the port is open; a port
// closed with bytes still queued reports how many (OnUndelivered).

#include "engine/OutputQueue.h"
#include "engine/PortTypes.h"

#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace qv {

// The line settings a program on the far end of a virtual side chose, as
// far as a pseudo-terminal keeps them: Linux forces 8 data bits and no
// parity on it, whatever the program asks for.
struct FarEndLine {
    int baud = 0;
    bool twoStopBits = false;
};

class SerialPort {
public:
    using PortEvent = std::function<void(SerialPort&)>;
    using RxCharEvent = std::function<void(SerialPort&, int count)>;
    using ErrorEvent = std::function<void(SerialPort&, unsigned errors)>;
    using CountEvent = std::function<void(SerialPort&, qint64 count)>;

    // The output queue's bounds: above the high mark whoever feeds this port
    // should stop (OutputFull), and OnOutputRoom says when it has drained
    // below the low mark.
    static constexpr qint64 OutputHighMark = 4 * 1024 * 1024;
    static constexpr qint64 OutputLowMark = 1024 * 1024;
    // How often the driver's output queue is looked at while something waits
    // for it to empty (a queued break, RTS toggle, OnTxEmpty).
    static constexpr int DrainPollMs = 2;

    // What one wake-up of the port found.
    struct PendingEvents {
        int rxCount = 0;
        unsigned errors = 0;
        bool rxFlag = false, cts = false, dsr = false, ring = false, rlsd = false;
        bool txEmpty = false, brk = false, pErr = false, rx80Full = false;
        bool event1 = false, event2 = false;
    };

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
    // Writes never wait: what the driver cannot take at once is queued.
    bool DirectWrite() const { return false; }

    // The bit rate in force: the named rate, or UserBaudrate for brUser.
    int EffectiveBaudrate() const;
    // "COM<n>".
    QString DeviceName() const;
    // "COM<n> (<device path>)", as messages name the port.
    QString DisplayName() const;

    // --- Operations.
    bool Active() const { return isOpen(); }
    // Some devices answer later (a network port connects in the background):
    // such a port is Active and Opening until its device answers, takes
    // writes (they wait), and reports OnOpen only then. A device that
    // refuses closes the port with the reason through the top-level error
    // path, or, for a quiet open, without a word and without OnClose.
    enum class OpenMode { Normal, Quiet };
    void Open(OpenMode mode = OpenMode::Normal);
    bool Opening() const { return isOpen() && doOpening(); }
    void Close();
    int ReadBuf(char* buffer, int count);
    // Hands the bytes to the driver or queues them; returns count on an open
    // port (0 on a closed one). Never waits. A backend failure on the
    // immediate write throws EVaCommError; a lost device closes the port.
    int WriteBuf(const char* buffer, int count);
    // Bytes waiting in the output queue (not yet handed to the driver).
    qint64 OutQueue() const { return m_output.size(); }
    bool OutputFull() const { return m_output.size() >= OutputHighMark; }
    // Empties the output queue without sending it; returns how many bytes
    // were dropped.
    qint64 DiscardOutput();
    // Queued behind everything written before: the line changes once that
    // has left the driver.
    void SetDTR(bool high);
    void SetRTS(bool high);
    void SetBreak(bool on);
    // Whatever is queued after this waits a further ms milliseconds.
    void HoldOutput(int ms);
    // Runs done once everything queued before it has left the driver (never,
    // when the port closes first).
    void WhenSent(std::function<void()> done);
    // Stops (and resumes) reading the device: received bytes stay with the
    // device and its driver, whose flow control then holds the sender.
    void PauseReading(bool paused);
    bool ReadingPaused() const { return m_readPaused; }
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
    // Asked at each write when set: false means nobody would note an
    // OnTxEmpty, so the write does not start watching the driver drain (a
    // poll of the driver's queue every few milliseconds through a flow).
    std::function<bool()> TxEmptyWanted;
    // The output queue, once above the high mark, fell below the low mark
    // (or the port closed).
    PortEvent OnOutputRoom;
    // The port closed with this many bytes still queued: they never reached
    // the device.
    CountEvent OnUndelivered;
    // A virtual side: the program on its far end changed the line settings.
    std::function<void(SerialPort&, const FarEndLine&)> OnFarEndLine;

protected:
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
    // Hands to the device what it takes now, without waiting; 0 when it
    // takes nothing. A device that went away closes the port.
    virtual int doWrite(const char* buffer, int count) = 0;
    // While on, the backend calls outputReady() whenever the device can take
    // more (it may wait longer, e.g. while DSR holds the output).
    virtual void doWatchWritable(bool on) = 0;
    // Bytes the driver still holds for sending; 0 when it cannot tell.
    virtual qint64 doDriverOutQueue() const { return 0; }
    // Turns reading the device off or on.
    virtual void doPauseReading(bool paused) = 0;
    // Whether the device has modem-status lines (DSR can hold the output).
    virtual bool doHasModemLines() const { return true; }
    virtual void doSetDTR(bool high) = 0;
    virtual void doSetRTS(bool high) = 0;
    virtual void doSetBreak(bool on) = 0;
    virtual bool doLineState(ModemLine line) const = 0;
    virtual void doPurgeRead() = 0;
    virtual void doPurgeWrite() = 0;
    // Line parameters, flow control or options changed on an open port.
    virtual void applySettings() = 0;
    // The device has not answered yet.
    virtual bool doOpening() const { return false; }

    // The device of an Opening port answered.
    void deviceAnswered();
    // The device of an Opening port refused: why, as a message.
    void deviceRefused(const QString& reason);
    // The device of an open port went away: closes the port and reports the
    // message through the top-level error path once the handler that found
    // the loss is over.
    void deviceLost(const QString& message);

    void requireClosed() const;
    // The device can take more output.
    void outputReady();

private:
    void settingsChanged();
    int deviceWrite(const char* buffer, int count);
    void queueAction(OutputQueue::Action action);
    void flushOutput();
    void afterOutput();
    bool driverBusy() const { return doDriverOutQueue() > 0; }
    bool outputHeld() const;
    bool needsDrainWatch() const;
    void startDrainWatch();
    void onDrainTick();
    void resetOutput();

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

    OutputQueue m_output;
    qint64 m_inFlight = 0;          // bytes of a direct write under way
    bool m_flushing = false;
    bool m_holding = false;         // a HoldOutput pause is running
    bool m_aboveHighMark = false;
    bool m_roomPending = false;     // OnOutputRoom to report
    bool m_txPending = false;       // written since the last OnTxEmpty
    bool m_rtsToggledUp = false;
    bool m_readPaused = false;
    bool m_quietOpen = false;
    std::unique_ptr<QTimer> m_drainTimer;
    std::unique_ptr<QTimer> m_holdTimer;
};

// Puts a rate into a port; the user-defined rate goes in before the
// ordinal, so an open port never runs at a stale user-defined rate.
void SetBaudRate(SerialPort& port, const TBaudRateChoice& choice);

} // namespace qv
