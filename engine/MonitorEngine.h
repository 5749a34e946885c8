#pragma once

// The monitor engine: the port pair with its settings, start and stop, the
// receive-and-forward path, line assembly into the data display and the
// capture file, the trace of line states, events and errors, and sending
// strings and breaks. The main window (or the headless front end) owns one,
// supplies the display and trace sinks, fills the hooks and binds its
// commands to the operations below. Everything runs on the main thread.

#include "engine/DeviceReconnector.h"
#include "engine/DisplaySink.h"
#include "engine/EngineHooks.h"
#include "engine/LineAssembly.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorState.h"
#include "engine/SerialPort.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <limits>
#include <memory>

namespace qv {

enum class Side { DTE, DCE };

class MonitorEngine : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Read buffer of one receive event, and the send buffer of one write.
    static constexpr int ReadBufferSize = 32767;
    static constexpr int SendBufferSize = 2048;
    static constexpr int BreakDurationMs = 50;

    // Takes the two ports (FakeSerialPort in tests, DevicePort in the
    // program); DTEComms gets port number 1 and DCEComms 2 until the
    // settings say otherwise. Binds every port event to its handler.
    MonitorEngine(std::unique_ptr<SerialPort> dte, std::unique_ptr<SerialPort> dce,
                  QObject* parent = nullptr);
    ~MonitorEngine() override;

    // --- Ports, settings and state.
    SerialPort& DTEComms() { return *m_dte; }
    SerialPort& DCEComms() { return *m_dce; }
    const SerialPort& DTEComms() const { return *m_dte; }
    const SerialPort& DCEComms() const { return *m_dce; }
    SerialPort& Port(Side side) { return side == Side::DTE ? *m_dte : *m_dce; }
    TMonitorState& State() { return m_state; }
    const TMonitorState& State() const { return m_state; }
    TCaptureSettings& CaptureSettings() { return m_state.CaptureSettings; }
    const TCaptureSettings& CaptureSettings() const { return m_state.CaptureSettings; }

    // FCaptureOn: set and cleared by the capture-file operations.
    bool CaptureOn() const { return m_state.FCaptureOn; }
    void SetCaptureOn(bool on) { m_state.FCaptureOn = on; }
    bool EmbedTrace() const { return m_state.EmbedTrace; }
    void SetEmbedTrace(bool on) { m_state.EmbedTrace = on; }

    EngineHooks& Hooks() { return m_hooks; }

    // The data display and the trace panel. Until a sink is set (or after
    // setting nullptr) the engine writes to in-memory ones of its own. The
    // engine does not own a sink that is set.
    void SetDisplaySink(DisplaySink* display);
    void SetTraceSink(TraceSink* trace);
    DisplaySink& Display() { return *m_display; }
    TraceSink& Trace() { return *m_trace; }

    // Time stamps: the clock (the current local time unless replaced) and
    // the locale's separators.
    void SetClock(Clock clock);
    QDateTime Now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }
    void SetTimeStampStyle(const TimeStampStyle& style);

    // tmrTimeOut, the line time-out.
    QTimer& TimeOutTimer() { return m_tmrTimeOut; }
    // TimeOut x 1000 rounded half to even; 0 or less leaves the timer off.
    int TimeOutInterval() const;

    // --- Command states (menus, tool bar, status bar).
    bool Monitoring() const { return m_monitoring; }
    // A port's received bytes are being handled (receptionHandled follows).
    bool HandlingReception() const { return m_receptionDepth > 0; }
    bool CanStart() const { return !m_monitoring; }
    bool CanStop() const { return m_monitoring; }
    bool DeviceParametersEnabled() const { return !m_dte->Active() && !m_dce->Active(); }
    bool SendStringEnabled() const;
    bool TraceActionsChecked() const { return m_state.CaptureSettings.TraceActions; }
    // The send panel's targets: "DTE" and then "DCE", as their sides are in
    // pmSource.
    QStringList SendTargets() const;
    QString CaptureStateText() const;     // "Capture on" / "Capture off"

    // --- Commands.
    void ButtonOpenClick();         // Start, with the capture automation
    void ButtonCloseClick();        // Stop
    void btnDeviceParamsClick();    // hides the send panel, stops, runs the dialog hook
    void btnClearClick();           // "&Clear": trace panel, then data display
    void mniTraceActionsClick();    // inverts TraceActions
    // "Send a string ..." step 1: starts as Start does when both ports are
    // closed. The window then shows its send panel.
    void PrepareSendString();

    // Throws the first failure after undoing the start.
    void StartMonitoring();
    // Never fails.
    void StopMonitoring();
    // A port closed by itself while monitoring (its device went away): the
    // pair stops as Stop stops it, so nothing runs on half-way; what was
    // received is already shown and captured. The one place that decides
    // what a lost device does. Runs from the event loop after the loss.
    // With ReconnectLostDevices the side waits for its device instead (the
    // capture file stays open, the other side's bytes wait with its driver)
    // and monitoring goes on once it is back.
    void DeviceLost(SerialPort& port);
    // "Reconnect lost devices".
    bool ReconnectLostDevices() const { return m_state.ReconnectLostDevices; }
    void SetReconnectLostDevices(bool on) { m_state.ReconnectLostDevices = on; }
    bool Waiting(Side side) const { return Reconnector(side).Waiting(); }
    // "Waiting for COM3 (/dev/ttyUSB0)" for each side that waits; empty when
    // none does.
    QString WaitingText() const;

    // Window life (the steps that concern the engine).
    void WindowCreated();
    void WindowFirstShown();
    void WindowDestroying();

    // --- Receive path and line assembly.
    // OnRxChar of both ports.
    void DTECommsRxChar(SerialPort& sender, int count);
    // Time stamp, a blank and the direction tag of the port ("Unknown: " for
    // nullptr or a port of neither side).
    QString BuildPrefix(const SerialPort* port) const;
    void StartDataLine(SerialPort& port);
    void EmitLineParts(LineParts& parts, SerialPort& port);
    // Writes to the capture file while FCaptureOn, else nothing.
    void AppendCaptureText(QAnyStringView text);
    void FlushPendingLine();
    void tmrTimeOutTimer();

    // --- Lines added by others. A non-data line (a header block, an
    // annotation, a break report) ends the open data line: the next bytes
    // start a new, freshly stamped line.
    void AddDisplayLine(const QString& text);
    void NonDataLineAdded();
    // A record of the capture file: "\r\n" and the line, while capture is on.
    void CaptureRecord(const QString& line);
    // A non-data line that is also a record of the capture file.
    void AddRecordLine(const QString& line);

    // --- Trace.
    void AddTraceLine(const QString& text);
    // Port events of both ports.
    void DTECommsOpen(SerialPort& sender);
    void DTECommsClose(SerialPort& sender);
    void Comm1Cts(SerialPort& sender);
    void Comm1Dsr(SerialPort& sender);
    void Comm1Ring(SerialPort& sender);
    void Comm1Rlsd(SerialPort& sender);
    void Comm1Break(SerialPort& sender);
    void Comm1Error(SerialPort& sender, unsigned errors);
    void Comm1TxEmpty(SerialPort& sender);
    void DTECommsRx80Full(SerialPort& sender);
    void DTECommsEvent1(SerialPort& sender);
    void DTECommsEvent2(SerialPort& sender);
    void DTECommsRxFlag(SerialPort& sender);
    void DTECommsPErr(SerialPort& sender);
    // A virtual side's program set the line: the device on the other side
    // takes the same speed and stop bits, with a trace line either way.
    void FollowFarEndLine(SerialPort& sender, const FarEndLine& line);

    // --- Sending.
    // Suffix of the send panel's terminator list index: 1 CR, 2 CR LF, 3 LF,
    // 4 ETX, anything else nothing.
    static QByteArray TerminatorSuffix(int index);
    // btnSendClick step 2: text (in the local 8-bit encoding) plus the
    // suffix to the DTE side (toDTE) or the DCE side. An empty text sends
    // nothing, not even the terminator.
    void SendString(bool toDTE, const QString& text, int terminatorIndex);
    // Ends the open data line, then writes the bytes to the port if it is
    // open, in writes of at most SendBufferSize bytes, shows and captures them
    // as a "Tx -> " line, and trims and scrolls the display.
    void SendToPort(bool toDTE, const QByteArray& bytes);
    // mniBreakClick: on an open port, queues break on, 50 ms, break off
    // behind what the port still has to send; each half is reported with its
    // "Tx -> " line when it happens. Returns at once.
    void SendBreak(bool toDTE);
    // The port closed with this many bytes queued for it: reported to the
    // trace panel and the capture file.
    void ReportUndelivered(SerialPort& port, qint64 count);

signals:
    // Start/Stop availability changed: Start is enabled exactly while
    // monitoring is false, Stop while it is true.
    void monitoringChanged(bool monitoring);
    // A side started or stopped waiting for its device (WaitingText).
    void waitingChanged();
    // A port's received bytes have been handled: forwarded, shown, captured
    // and the line state settled (also after a handler that failed).
    void receptionHandled();

private:
    Side SideOf(const SerialPort& port) const { return &port == m_dte.get() ? Side::DTE : Side::DCE; }
    SerialPort& Other(const SerialPort& port) { return &port == m_dte.get() ? *m_dce : *m_dte; }
    bool& LineOpenFlag(Side side) { return side == Side::DTE ? m_state.FDTELineOpen : m_state.FDCELineOpen; }
    bool LineOpen() const { return m_state.FDTELineOpen || m_state.FDCELineOpen; }
    void CloseOpenLine();

    void BindPortEvents(SerialPort& port);
    DeviceReconnector& Reconnector(Side side) { return side == Side::DTE ? m_dteReconnector : m_dceReconnector; }
    const DeviceReconnector& Reconnector(Side side) const
    {
        return side == Side::DTE ? m_dteReconnector : m_dceReconnector;
    }
    void DeviceBack(SerialPort& port);
    void StopWaiting();
    void StartSide(SerialPort& port, Side side);
    void SetMonitoring(bool on);
    void ShowCaptureState();
    void HandleReceived(SerialPort& sender, const char* data, int count);
    void AppendPending(SerialPort& sender, const char* data, int count);
    // Renders every pending byte into parts and emits them onto port's line.
    void EmitAllPending(LineParts& parts, SerialPort& port);
    // Starts tmrTimeOut when the line time-out is in use; false when it is
    // not.
    bool RestartTimeOut();
    void FlushPendingOntoOwnLine();
    void TrimAndFollow();
    void Report(SerialPort& port, const QString& message, bool toTrace, bool toCapture);
    void ReportPortEvent(SerialPort& port, const QString& message);
    void ReportLineState(SerialPort& port, ModemLine line, const char* name);
    void WriteTrace(SerialPort& port, const QByteArray& bytes);
    // A "Tx -> " line of what was sent: display, capture and, when actions
    // are traced, the trace.
    void ReportSent(SerialPort& port, const QString& text);
    Direction DirectionOf(const SerialPort* port) const;
    const QString& TimeStamp() const;
    QDateTime LocalTimeOf(qint64 ms) const;

    // The start of a received data line, "<prefix>Rx -> ", as the display
    // shows it and as its capture record with "\r\n" in front. Busy links
    // start many lines within one time stamp, so it is made again only when
    // the stamp changes.
    struct DataLineStart {
        quint64 stampNumber = 0;    // m_stampNumber it was made with
        QString text;
        QString record;
        // The record in Latin-1, which the capture file takes as it is; null
        // when the stamp has a character outside Latin-1 (a locale's
        // separator may).
        QByteArray latin1Record;
        QAnyStringView Record() const;
    };
    const DataLineStart& DataLineStartOf(const SerialPort& port);

    std::unique_ptr<SerialPort> m_dte;
    std::unique_ptr<SerialPort> m_dce;
    TMonitorState m_state;
    EngineHooks m_hooks;
    MemoryDisplaySink m_ownDisplay;
    MemoryTraceSink m_ownTrace;
    DisplaySink* m_display = &m_ownDisplay;
    TraceSink* m_trace = &m_ownTrace;
    Clock m_clock;              // empty: the system clock
    TimeStampStyle m_stampStyle;
    // The last time stamp made, for lines started within the same
    // millisecond.
    mutable qint64 m_stampMs = -1;
    mutable qint64 m_stampOriginMs = -1;
    // The local time's offset from UTC, looked up once a minute: the lookup
    // reads the time zone file, and offsets only change on a minute.
    mutable qint64 m_offsetMinute = std::numeric_limits<qint64>::min();
    mutable int m_offsetSeconds = 0;
    mutable bool m_stampRelative = false;
    mutable QString m_stamp;
    mutable quint64 m_stampNumber = 0;     // counts the stamps made
    DataLineStart m_lineStarts[3];          // by Direction
    QTimer m_tmrTimeOut;
    bool m_monitoring = false;
    int m_receptionDepth = 0;
    bool m_stopping = false;    // inside StopMonitoring: its closes are no loss
    quint64 m_runNumber = 0;    // counts starts, so a late loss report of an
                                // earlier run is ignored
    bool m_displayOnly = true;  // from program start until the first Stop
    DeviceReconnector m_dteReconnector{*m_dte, [this] { DeviceBack(*m_dte); }};
    DeviceReconnector m_dceReconnector{*m_dce, [this] { DeviceBack(*m_dce); }};
    // The side whose bytes are pending in FRxBuffer.
    Side m_pendingSide = Side::DTE;
};

} // namespace qv
