/*
 * Connects two serial ports, DTE and DCE, and records the traffic between them. Both ports'
 * callbacks go to the same handlers, which tell the sides apart by the sender. A reception is read
 * in buffer-sized parts. Each part is forwarded to the other port when its side is Active,
 * appended to the pending buffer in m_state, and cut into lines by AssembleLines. EmitLineParts
 * then sends the lines to the display sink and, through hooks, to the capture text, each behind a
 * cached time-stamp and direction prefix. Per-side line-open flags, the idle timer and a run
 * number close or flush lines on direction changes, time-outs and device losses.
 */
#include "engine/MonitorEngine.h"

#include "engine/TopLevelError.h"

#include <QScopedValueRollback>
#include <QStringBuilder>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

// Brackets the capture text of one reception (EngineHooks::BeginCaptureBatch
// and EndCaptureBatch); the end also runs when the handling fails half-way.
class CaptureBatch {
public:
    explicit CaptureBatch(const EngineHooks& hooks) : m_hooks(hooks)
    {
        CallHook(m_hooks.BeginCaptureBatch);
    }
    ~CaptureBatch()
    {
        CallHook(m_hooks.EndCaptureBatch);
    }
    CaptureBatch(const CaptureBatch&) = delete;
    CaptureBatch& operator=(const CaptureBatch&) = delete;

private:
    const EngineHooks& m_hooks;
};

} // namespace

MonitorEngine::MonitorEngine(std::unique_ptr<SerialPort> dte, std::unique_ptr<SerialPort> dce,
                             QObject* parent)
    : QObject(parent)
    , m_dte(std::move(dte))
    , m_dce(std::move(dce))
    , m_stampStyle(TimeStampStyle::FromSystemLocale())
{
    // Ports not already open get the default numbers 1 (DTE) and 2 (DCE).
    if (!m_dte->Active())
        m_dte->SetPortNum(1);
    if (!m_dce->Active())
        m_dce->SetPortNum(2);
    // The time origin is kept in UTC; StartMonitoring resets it for each run, and relative stamps
    // count from it.
    m_state.FTimeOrigin = Now().toUTC();
    m_state.FLineParts.reserve(TMonitorState::PartsCapacity);
    m_state.FFlushParts.reserve(TMonitorState::PartsCapacity);
    m_display->SetDisplayOnly(m_displayOnly);
    connect(&m_tmrTimeOut, &QTimer::timeout, this, [this] { RunGuarded([this] { tmrTimeOutTimer(); }); });
    BindPortEvents(*m_dte);
    BindPortEvents(*m_dce);
}

MonitorEngine::~MonitorEngine()
{
    m_tmrTimeOut.stop();
    // The ports outlive this object by a moment; nothing they report may
    // reach it any more.
    for (SerialPort* port : {m_dte.get(), m_dce.get()}) {
        port->OnOpen = port->OnClose = nullptr;
        port->OnRxChar = nullptr;
        port->OnCts = port->OnDsr = port->OnRing = port->OnRlsd = port->OnBreak = nullptr;
        port->OnError = nullptr;
        port->TxEmptyWanted = nullptr;
        port->OnRxFlag = port->OnTxEmpty = port->OnPErr = port->OnRx80Full = nullptr;
        port->OnEvent1 = port->OnEvent2 = nullptr;
        port->OnOutputRoom = nullptr;
        port->OnUndelivered = nullptr;
        port->OnFarEndLine = nullptr;
    }
}

// Both ports get the same handlers, whatever their DTE-style names; each handler learns the side
// from its sender argument.
void MonitorEngine::BindPortEvents(SerialPort& port)
{
    port.OnOpen = [this](SerialPort& p) { DTECommsOpen(p); };
    port.OnClose = [this](SerialPort& p) { DTECommsClose(p); };
    port.OnRxChar = [this](SerialPort& p, int count) { DTECommsRxChar(p, count); };
    port.OnCts = [this](SerialPort& p) { Comm1Cts(p); };
    port.OnDsr = [this](SerialPort& p) { Comm1Dsr(p); };
    port.OnRing = [this](SerialPort& p) { Comm1Ring(p); };
    port.OnRlsd = [this](SerialPort& p) { Comm1Rlsd(p); };
    port.OnBreak = [this](SerialPort& p) { Comm1Break(p); };
    port.OnError = [this](SerialPort& p, unsigned errors) { Comm1Error(p, errors); };
    port.OnTxEmpty = [this](SerialPort& p) { Comm1TxEmpty(p); };
    // Only traced actions note it, and captured only with them.
    port.TxEmptyWanted = [this] { return m_state.CaptureSettings.TraceActions; };
    port.OnRx80Full = [this](SerialPort& p) { DTECommsRx80Full(p); };
    port.OnEvent1 = [this](SerialPort& p) { DTECommsEvent1(p); };
    port.OnEvent2 = [this](SerialPort& p) { DTECommsEvent2(p); };
    port.OnRxFlag = [this](SerialPort& p) { DTECommsRxFlag(p); };
    port.OnPErr = [this](SerialPort& p) { DTECommsPErr(p); };
    // The side held back while this port's queue was full reads again.
    port.OnOutputRoom = [this](SerialPort& p) { Other(p).PauseReading(false); };
    port.OnUndelivered = [this](SerialPort& p, qint64 count) { ReportUndelivered(p, count); };
    port.OnFarEndLine = [this](SerialPort& p, const FarEndLine& line) { FollowFarEndLine(p, line); };
}

// --- Sinks, clock, queries ----------------------------------------------

void MonitorEngine::SetDisplaySink(DisplaySink* display)
{
    // A null sink falls back to the engine's own, and the display-only state is reapplied so the
    // new sink matches.
    m_display = display ? display : &m_ownDisplay;
    m_display->SetDisplayOnly(m_displayOnly);
}

void MonitorEngine::SetTraceSink(TraceSink* trace)
{
    m_trace = trace ? trace : &m_ownTrace;
}

void MonitorEngine::SetClock(Clock clock)
{
    m_clock = std::move(clock);
    // -1 discards the cached stamp, so the next TimeStamp call formats anew with the new clock.
    m_stampMs = -1;
}

void MonitorEngine::SetTimeStampStyle(const TimeStampStyle& style)
{
    m_stampStyle = style;
    m_stampMs = -1;
}

int MonitorEngine::TimeOutInterval() const
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double ms = std::nearbyint(double(m_state.CaptureSettings.TimeOut) * 1000.0);
    // NaN, zero and negative time-outs give 0, which RestartTimeOut treats as no time-out. 1.5
    // seconds gives 1500, and very large values clamp to INT_MAX.
    if (!(ms > 0))
        return 0;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

bool MonitorEngine::SendStringEnabled() const
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    return s.DTEMode == pmSource || s.DCEMode == pmSource;
}

QStringList MonitorEngine::SendTargets() const
{
    QStringList targets;
    if (m_state.CaptureSettings.DTEMode == pmSource)
        targets << QStringLiteral("DTE");
    if (m_state.CaptureSettings.DCEMode == pmSource)
        targets << QStringLiteral("DCE");
    return targets;
}

QString MonitorEngine::CaptureStateText() const
{
    return m_state.FCaptureOn ? QStringLiteral("Capture on") : QStringLiteral("Capture off");
}

void MonitorEngine::ShowCaptureState()
{
    CallHook(m_hooks.ShowCaptureState, CaptureStateText());
}

void MonitorEngine::SetMonitoring(bool on)
{
    m_monitoring = on;
    emit monitoringChanged(on);
}

// --- Commands -----------------------------------------------------------

void MonitorEngine::ButtonOpenClick()
{
    // AlwaysCapture 2 runs the open-capture-file command on every open, 1 only while capture is
    // off, and any other value never; the command also needs its hook to be set.
    const int automation = m_state.AlwaysCapture;
    if ((automation == 2 || (automation == 1 && !m_state.FCaptureOn)) && m_hooks.OpenCaptureFileCommand)
        m_hooks.OpenCaptureFileCommand();
    StartMonitoring();
}

void MonitorEngine::ButtonCloseClick()
{
    m_displayOnly = false;
    m_display->SetDisplayOnly(false);
    StopMonitoring();
    CallHook(m_hooks.ShowSendPanel, false);
}

void MonitorEngine::btnDeviceParamsClick()
{
    CallHook(m_hooks.ShowSendPanel, false);
    // Monitoring stops before the parameter dialog hook runs, so the ports it receives are closed.
    StopMonitoring();
    CallHook(m_hooks.ShowDeviceParameters, *m_dte, *m_dce, m_state.CaptureSettings);
}

void MonitorEngine::btnClearClick()
{
    m_trace->Clear();
    m_display->Clear();
    // The open line is gone with the text: the next bytes start a new one.
    NonDataLineAdded();
}

void MonitorEngine::mniTraceActionsClick()
{
    m_state.CaptureSettings.TraceActions = !m_state.CaptureSettings.TraceActions;
}

void MonitorEngine::PrepareSendString()
{
    // Opens the ports, with the same capture automation as the Open button, only when neither side
    // is open.
    if (!m_dte->Active() && !m_dce->Active())
        ButtonOpenClick();
}

void MonitorEngine::WindowCreated()
{
    CallHook(m_hooks.LoadMonitorMode);
}

void MonitorEngine::WindowFirstShown()
{
    CallHook(m_hooks.LoadGlobalSettings);
    CallHook(m_hooks.ShowSendPanel, false);
    CallHook(m_hooks.LoadConfiguration);
}

void MonitorEngine::WindowDestroying()
{
    // Stopping shows and captures the bytes still pending before it closes
    // the capture file.
    StopMonitoring();
    CallHook(m_hooks.SaveConfiguration);
    CallHook(m_hooks.ShowSendPanel, false);
}

// --- Start and stop -----------------------------------------------------

void MonitorEngine::StartMonitoring()
{
    // A new run number makes queued device-loss calls from an earlier run do nothing (see
    // DTECommsClose).
    ++m_runNumber;
    m_displayOnly = true;
    m_display->SetDisplayOnly(true);
    try {
        m_state.FTimeOrigin = Now().toUTC();
        m_state.FLineComplete = false;
        StartSide(*m_dte, Side::DTE);
        StartSide(*m_dce, Side::DCE);
        SetMonitoring(true);
        RestartTimeOut();
    } catch (...) {
        // A failed start closes whatever already opened and leaves display-only off before
        // rethrowing; ShowCaptureState runs only after a full start.
        StopMonitoring();
        CallHook(m_hooks.ShowSendPanel, false);
        m_displayOnly = false;
        m_display->SetDisplayOnly(false);
        throw;
    }
    ShowCaptureState();
}

void MonitorEngine::StartSide(SerialPort& port, Side side)
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    const bool dte = side == Side::DTE;
    const TPortMode mode = dte ? s.DTEMode : s.DCEMode;
    // A port already open keeps its settings and is not reset, and a Disabled side is never
    // opened.
    if (port.Active() || mode == pmDisabled)
        return;

    TVaCommOptions options = port.Options();
    options.set(coNullStrip, dte ? s.DTEStripNulls : s.DCEStripNulls);
    port.SetOptions(options);
    // A Source side does not report CTS and DSR changes; a side started in
    // another mode reports them again.
    TVaCommEvents events = port.MonitorEvents();
    events.set(ceCts, mode != pmSource);
    events.set(ceDsr, mode != pmSource);
    port.SetMonitorEvents(events);

    // Options and monitored events are set before Open; the purges then drop any bytes left from
    // before the open.
    port.Open();
    port.PurgeWrite();
    port.PurgeRead();
    // DTR and RTS are set here only without flow control; with flow control they are left
    // untouched.
    if (GetFlowControlKind(port) == fcNone) {
        port.SetDTR(dte ? s.DTEAssertDTR : s.DCEAssertDTR);
        port.SetRTS(dte ? s.DTEAssertRTS : s.DCEAssertRTS);
    }
    if (m_state.FCaptureOn && m_hooks.WriteCaptureHeader)
        m_hooks.WriteCaptureHeader(port);
    // The side starts with no open line, and the four calls below record the current modem line
    // states when line states are captured.
    LineOpenFlag(side) = false;
    Comm1Cts(port);
    Comm1Dsr(port);
    Comm1Ring(port);
    Comm1Rlsd(port);
}

void MonitorEngine::StopMonitoring()
{
    // m_stopping stays true until return, so DTECommsClose does not take the closes below for lost
    // devices.
    const QScopedValueRollback stopping(m_stopping, true);
    // The order matters: waiting ends first, and pending bytes are flushed while the capture file
    // is still open. The timer is stopped so that no time-out fires after the ports close.
    StopWaiting();
    if (m_state.FRxCount > 0)
        FlushPendingLine();
    m_tmrTimeOut.stop();
    // Output still queued is reported while the capture file is open.
    for (SerialPort* port : {m_dte.get(), m_dce.get()})
        if (const qint64 dropped = port->DiscardOutput(); dropped > 0)
            ReportUndelivered(*port, dropped);
    CallHook(m_hooks.CloseCaptureFile);
    m_dte->Close();
    m_dce->Close();
    // Closing the ports ended any reproduced break.
    m_state.FDTEBreakForwarded = false;
    m_state.FDCEBreakForwarded = false;
    SetMonitoring(false);
}

// --- Receive path -------------------------------------------------------

void MonitorEngine::DTECommsRxChar(SerialPort& sender, int count)
{
    struct Reception {
        MonitorEngine& engine;
        // m_receptionDepth counts nested receptions; receptionHandled is emitted once, when the
        // outermost reception ends, also when it ends by an exception.
        explicit Reception(MonitorEngine& e) : engine(e) { ++engine.m_receptionDepth; }
        ~Reception()
        {
            if (--engine.m_receptionDepth == 0)
                emit engine.receptionHandled();
        }
    } reception(*this);

    // A break reproduced from this side ends when the side sends again.
    bool* forwarded = nullptr;
    SerialPort& other = Other(sender);
    // FDTEBreakForwarded marks a DCE break reproduced on the DTE port. It is therefore checked
    // when the DCE sends again and is ended on the DTE port; the other flag works the other way
    // round.
    if (&sender == m_dce.get() && m_state.FDTEBreakForwarded)
        forwarded = &m_state.FDTEBreakForwarded;
    else if (&sender == m_dte.get() && m_state.FDCEBreakForwarded)
        forwarded = &m_state.FDCEBreakForwarded;
    if (forwarded) {
        other.SetBreak(false);
        if (m_state.CaptureSettings.CaptureLineStates)
            CaptureRecord(BuildPrefix(&other) + QStringLiteral("Stop break state ..."));
        *forwarded = false;
    }

    char buffer[ReadBufferSize];
    {
        CaptureBatch batch(m_hooks);
        DisplayUpdate update(*m_display);
        // A port that reports more than the buffer holds is read in parts,
        // each handled as its own reception.
        int remaining = count;
        for (bool first = true;; first = false) {
            // A negative count is read as 0. The first pass always calls ReadBuf and
            // HandleReceived, even for 0 bytes, and later passes stop on 0. Reading stops when a
            // read returns less than asked or the count is used up: 2.5 buffers' worth is read as
            // full, full, half.
            const int ask = std::min(std::max(remaining, 0), ReadBufferSize);
            const int n = std::max(sender.ReadBuf(buffer, ask), 0);
            if (n == 0 && !first)
                break;
            HandleReceived(sender, buffer, n);
            remaining -= n;
            if (n < ask || remaining <= 0)
                break;
        }
        // Trimming and scrolling happen once for all parts, inside the display update.
        TrimAndFollow();
    }
}

void MonitorEngine::HandleReceived(SerialPort& sender, const char* data, int n)
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    const Side side = SideOf(sender);

    // Forward before anything else, unchanged and in one write.
    if (n > 0) {
        // While FForwarding is set, SendToPort leaves out its Tx trace; the rollback restores the
        // flag after the write.
        const QScopedValueRollback forwarding(m_state.FForwarding, true);
        const TPortMode mode = side == Side::DTE ? s.DTEMode : s.DCEMode;
        if (mode == pmActive) {
            SerialPort& other = Other(sender);
            other.WriteBuf(data, n);
            // Hold the sender back, as a wire would, until the other side
            // has taken most of what waits for it.
            if (other.OutputFull())
                sender.PauseReading(true);
        }
    }
    // Forced false for the rest of the handling, whatever it held on entry.
    m_state.FForwarding = false;

    // Every reception restarts the idle timer. With time-outs off or a zero interval the timer is
    // stopped instead, so no earlier time-out fires.
    if (!RestartTimeOut())
        m_tmrTimeOut.stop();

    if (s.TraceActions)
        AddTraceLine(BuildPrefix(&sender) + QStringLiteral("Reading %1 bytes").arg(n));

    // There are three cases. When LineOpen() is false, this side starts a line. When the other
    // side's line is open, its pending bytes finish it and this side starts a new line. When this
    // side's line is open, the bytes simply continue it.
    if (!LineOpen()) {
        // Bytes left over from the other side's completed line go on a line
        // of their own side first.
        if (m_state.FRxCount > 0 && m_pendingSide != side)
            FlushPendingOntoOwnLine();
        LineOpenFlag(side) = true;
        StartDataLine(sender);
    } else if (!LineOpenFlag(side)) {
        // Direction change: the other side's pending bytes finish its line.
        SerialPort& previous = Other(sender);
        EmitAllPending(m_state.FLineParts, previous);
        LineOpenFlag(side) = true;
        LineOpenFlag(SideOf(previous)) = false;
        StartDataLine(sender);
    }
    // Complete lines are emitted now; bytes after the last terminator stay pending until the next
    // reception, a direction change or the time-out.
    AppendPending(sender, data, n);
    AssembleLines(m_state, false, m_state.FLineParts);
    EmitLineParts(m_state.FLineParts, sender);

    // The last piece ended at a terminator, so the line is closed and the next bytes, from either
    // side, start a fresh prefixed line.
    if (m_state.FLineComplete) {
        CloseOpenLine();
        m_state.FLineComplete = false;
    }
}

bool MonitorEngine::RestartTimeOut()
{
    const int interval = TimeOutInterval();
    if (!m_state.CaptureSettings.UseTimeOut || interval <= 0)
        return false;
    m_tmrTimeOut.start(interval);
    return true;
}

void MonitorEngine::AppendPending(SerialPort& sender, const char* data, int n)
{
    if (n <= 0)
        return;
    // Pending bytes that would overflow the buffer are shown as a flush shows
    // them, onto the open line, so that none is lost.
    if (m_state.FRxCount + n > TMonitorState::RxBufferSize)
        EmitAllPending(m_state.FLineParts, sender);
    std::memcpy(m_state.FRxBuffer.data() + m_state.FRxCount, data, size_t(n));
    m_state.FRxCount += n;
    // Remembers whose bytes are pending, for FlushPendingOntoOwnLine.
    m_pendingSide = SideOf(sender);
}

void MonitorEngine::TrimAndFollow()
{
    DeleteLinesAbove(*m_display, m_state.DisplayLines);
    // Scrolls only when the display holds a line.
    if (m_display->Count() > 0)
        m_display->ScrollToEnd();
}

// --- Line assembly ------------------------------------------------------

Direction MonitorEngine::DirectionOf(const SerialPort* port) const
{
    // Any other pointer, null included, gives Unknown.
    return port == m_dte.get() ? Direction::DTE : port == m_dce.get() ? Direction::DCE : Direction::Unknown;
}

QString MonitorEngine::BuildPrefix(const SerialPort* port) const
{
    return TimeStamp() % QLatin1Char(' ') % DirectionTag(DirectionOf(port));
}

QDateTime MonitorEngine::LocalTimeOf(qint64 ms) const
{
    // Floor division, so that negative times group into whole minutes: ms -1 gives minute -1
    // (-60000..-1), where plain division would give 0. The UTC offset is looked up once per
    // minute, so an offset change inside a minute shows from the next one.
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    if (minute != m_offsetMinute) {
        m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(minute * 60000).offsetFromUtc();
        m_offsetMinute = minute;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, m_offsetSeconds);
}

const QString& MonitorEngine::TimeStamp() const
{
    // Reading the clock as a count is cheap; converting it to local time is
    // not, and busy links start many lines within one millisecond.
    const qint64 ms = m_clock ? m_clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    const bool relative = m_state.CaptureSettings.RelativeTimeStamp;
    const qint64 originMs = relative ? m_state.FTimeOrigin.toMSecsSinceEpoch() : -1;
    // The stamp is rebuilt only when the millisecond, the relative setting or, for relative
    // stamps, the origin changed; lines started in the same millisecond share one string.
    if (ms != m_stampMs || relative != m_stampRelative || (relative && originMs != m_stampOriginMs)) {
        // An injected clock supplies its own QDateTime; otherwise the count is converted with the
        // cached offset.
        const QDateTime now = m_clock ? m_clock() : LocalTimeOf(ms);
        m_stamp = FormatTimeStamp(now, m_state.FTimeOrigin, relative, m_stampStyle);
        // m_stampNumber tells DataLineStartOf that its cached prefixes are stale.
        ++m_stampNumber;
        m_stampMs = ms;
        m_stampOriginMs = originMs;
        m_stampRelative = relative;
    }
    return m_stamp;
}

const MonitorEngine::DataLineStart& MonitorEngine::DataLineStartOf(const SerialPort& port)
{
    const Direction direction = DirectionOf(&port);
    const QString& stamp = TimeStamp();
    // One cache entry per direction, refreshed only when the stamp changed.
    DataLineStart& start = m_lineStarts[int(direction)];
    if (start.stampNumber != m_stampNumber) {
        start.text = stamp % QLatin1Char(' ') % DirectionTag(direction) % QLatin1String("Rx -> ");
        // The capture form starts with CRLF because the capture is one running text, while the
        // display gets a separate line.
        start.record = QLatin1String("\r\n") % start.text;
        // Locale separators may lie outside Latin-1; in that case latin1Record stays null and
        // Record() hands out the QString form.
        const bool latin1 = std::all_of(start.record.cbegin(), start.record.cend(),
                                        [](QChar c) { return c.unicode() <= 0xFF; });
        start.latin1Record = latin1 ? start.record.toLatin1() : QByteArray();
        start.stampNumber = m_stampNumber;
    }
    return start;
}

QAnyStringView MonitorEngine::DataLineStart::Record() const
{
    if (latin1Record.isNull())
        return record;
    return QLatin1StringView(latin1Record);
}

void MonitorEngine::StartDataLine(SerialPort& port)
{
    const DataLineStart& start = DataLineStartOf(port);
    // The display gets the prefix as a new line, and the pieces are then appended to it.
    m_display->AddLine(start.text);
    AppendCaptureText(start.Record());
}

void MonitorEngine::EmitLineParts(LineParts& parts, SerialPort& port)
{
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QLatin1StringView piece = parts[i];
        // The first piece continues the line already open or just started; each further piece is a
        // complete new line.
        if (i == 0) {
            m_display->AppendToLastLine(QString(piece));
        } else {
            // A further piece starts a new line of the same side. The display
            // gets the whole line at once: the same text as the line's start
            // followed by the piece, in one string instead of two.
            const DataLineStart& start = DataLineStartOf(port);
            m_display->AddLine(start.text % piece);
            AppendCaptureText(start.Record());
        }
        AppendCaptureText(piece);
    }
    // Clearing keeps the buffer's room for the next assembly.
    parts.clear();
}

void MonitorEngine::EmitAllPending(LineParts& parts, SerialPort& port)
{
    // With flush set, every pending byte is rendered, the unfinished line included, and removed
    // from FRxBuffer.
    AssembleLines(m_state, true, parts);
    EmitLineParts(parts, port);
}

void MonitorEngine::AppendCaptureText(QAnyStringView text)
{
    // Nothing is captured while capture is off or the hook is unset.
    if (m_state.FCaptureOn && m_hooks.AppendCaptureText)
        m_hooks.AppendCaptureText(text);
}

void MonitorEngine::CaptureRecord(const QString& line)
{
    AppendCaptureText(QStringLiteral("\r\n") + line);
}

void MonitorEngine::FlushPendingLine()
{
    {
        DisplayUpdate update(*m_display);
        // Pending bytes go onto the open line, the DTE's when its flag is set. With no line open,
        // they start a line of the side that received them.
        if (LineOpen())
            EmitAllPending(m_state.FFlushParts, m_state.FDTELineOpen ? *m_dte : *m_dce);
        else
            FlushPendingOntoOwnLine();
        m_state.FRxCount = 0;
        TrimAndFollow();
    }
}

void MonitorEngine::FlushPendingOntoOwnLine()
{
    if (m_state.FRxCount <= 0)
        return;
    SerialPort& port = Port(m_pendingSide);
    StartDataLine(port);
    EmitAllPending(m_state.FFlushParts, port);
}

void MonitorEngine::tmrTimeOutTimer()
{
    // After a quiet interval the unfinished line is shown, and the line is closed so that the next
    // bytes get a new prefix.
    if (m_state.FRxCount > 0)
        FlushPendingLine();
    CloseOpenLine();
}

void MonitorEngine::CloseOpenLine()
{
    m_state.FDTELineOpen = false;
    m_state.FDCELineOpen = false;
}

void MonitorEngine::AddDisplayLine(const QString& text)
{
    m_display->AddLine(text);
    NonDataLineAdded();
}

void MonitorEngine::NonDataLineAdded()
{
    // Any line that is not data closes the open data line, so later bytes start a new prefixed
    // line below it.
    CloseOpenLine();
}

void MonitorEngine::AddRecordLine(const QString& line)
{
    AddDisplayLine(line);
    CaptureRecord(line);
}

// --- Trace --------------------------------------------------------------

void MonitorEngine::AddTraceLine(const QString& text)
{
    m_trace->AddLine(text);
    // Each trace line is followed by trimming the trace against ActionLines.
    DeleteLinesAbove(*m_trace, m_state.ActionLines);
}

void MonitorEngine::Report(SerialPort& port, const QString& message, bool toTrace, bool toCapture)
{
    // The prefix is built only when the message goes somewhere.
    if (!toTrace && !toCapture)
        return;
    const QString line = BuildPrefix(&port) + message;
    if (toTrace)
        AddTraceLine(line);
    if (toCapture)
        CaptureRecord(line);
}

void MonitorEngine::DTECommsOpen(SerialPort& sender)
{
    const bool trace = m_state.CaptureSettings.TraceActions;
    // Captured only when traced and EmbedTrace is set.
    Report(sender, QStringLiteral("Port open"), trace, trace && m_state.EmbedTrace);
}

void MonitorEngine::DTECommsClose(SerialPort& sender)
{
    const bool trace = m_state.CaptureSettings.TraceActions;
    Report(sender, QStringLiteral("Port closed"), trace, trace && m_state.EmbedTrace);
    // Only Stop closes ports while monitoring; any other close is a device
    // that went away. It is dealt with once the handler that found the loss
    // has finished, so the bytes of that reception are still shown and
    // captured.
    if (m_monitoring && !m_stopping) {
        // The queued call carries the run number; after a Stop or a new Start the numbers differ
        // and the call does nothing. With this as context object, Qt drops the call if the engine
        // is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, port = &sender, run = m_runNumber] {
                if (run == m_runNumber)
                    RunGuarded([this, port] { DeviceLost(*port); });
            },
            Qt::QueuedConnection);
    }
}

void MonitorEngine::DeviceLost(SerialPort& port)
{
    // Ignored after a stop, or when the port is open again by the time the queued call runs.
    if (!m_monitoring || port.Active())
        return;
    // Without reconnection, a lost device ends monitoring as the Close button does.
    if (!m_state.ReconnectLostDevices) {
        ButtonCloseClick();
        return;
    }
    Report(port, QStringLiteral("Waiting for %1").arg(port.DisplayName()), true, m_state.EmbedTrace);
    // Nothing can be forwarded to the lost side: the other side's bytes stay
    // with its driver (and its flow control) until the device is back.
    Other(port).PauseReading(true);
    Reconnector(SideOf(port)).Start();
    emit waitingChanged();
}

void MonitorEngine::DeviceBack(SerialPort& port)
{
    Report(port, QStringLiteral("%1 reconnected").arg(port.DisplayName()), true, m_state.EmbedTrace);
    SerialPort& other = Other(port);
    // If the other device is still missing, the returned port is held back, having nowhere to
    // forward to. Otherwise the other side, paused at the loss, reads again.
    if (Reconnector(SideOf(other)).Waiting())
        port.PauseReading(true);
    else
        other.PauseReading(false);
    emit waitingChanged();
}

void MonitorEngine::StopWaiting()
{
    // Whether anything was waiting is taken before the reconnectors stop, so waitingChanged is
    // emitted only for a real change.
    const bool waiting = Waiting(Side::DTE) || Waiting(Side::DCE);
    m_dteReconnector.Stop();
    m_dceReconnector.Stop();
    if (waiting)
        emit waitingChanged();
}

QString MonitorEngine::WaitingText() const
{
    QStringList waiting;
    for (Side side : {Side::DTE, Side::DCE})
        if (Waiting(side))
            waiting << QStringLiteral("Waiting for %1").arg((side == Side::DTE ? m_dte : m_dce)->DisplayName());
    // With both missing, this gives "Waiting for A, Waiting for B" with the ports' display names.
    return waiting.join(QStringLiteral(", "));
}

void MonitorEngine::FollowFarEndLine(SerialPort& sender, const FarEndLine& line)
{
    // The sender reports a baud rate and stop bits in line; the port on the other side follows
    // them when it is open.
    SerialPort& device = Other(sender);
    QString message = QStringLiteral("%1 set %2 baud, %3").arg(sender.DisplayName()).arg(line.baud)
                          .arg(line.twoStopBits ? QStringLiteral("2 stop bits") : QStringLiteral("1 stop bit"));
    if (device.Active()) {
        try {
            // The baud rate changes only when it differs, and the stop bits are always set. A port
            // error is written into the message instead of propagating, and the trace line is
            // added whatever TraceActions holds.
            if (line.baud != device.EffectiveBaudrate())
                SetBaudRate(device, BaudRateChoiceFor(line.baud));
            device.SetStopbits(line.twoStopBits ? sb2 : sb1);
            message += QStringLiteral("; %1 follows").arg(device.DisplayName());
        } catch (const EVaCommError& error) {
            message += QStringLiteral("; %1 does not follow: %2").arg(device.DisplayName(), QString::fromStdString(error.what()));
        }
    }
    AddTraceLine(BuildPrefix(&sender) + message);
}

void MonitorEngine::ReportLineState(SerialPort& port, ModemLine line, const char* name)
{
    // Line states go to the capture only, never to the trace.
    if (!m_state.CaptureSettings.CaptureLineStates)
        return;
    const bool high = port.LineState(line);
    CaptureRecord(BuildPrefix(&port) + QLatin1String(name)
                  + (high ? QStringLiteral(" high ...") : QStringLiteral(" low ...")));
}

void MonitorEngine::Comm1Cts(SerialPort& sender) { ReportLineState(sender, ModemLine::Cts, "CTS"); }
void MonitorEngine::Comm1Dsr(SerialPort& sender) { ReportLineState(sender, ModemLine::Dsr, "DSR"); }
void MonitorEngine::Comm1Ring(SerialPort& sender) { ReportLineState(sender, ModemLine::Ring, "RING"); }
void MonitorEngine::Comm1Rlsd(SerialPort& sender) { ReportLineState(sender, ModemLine::Rlsd, "RLSD"); }

void MonitorEngine::Comm1Break(SerialPort& sender)
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    const QString prefix = BuildPrefix(&sender);
    if (s.TraceActions)
        AddTraceLine(prefix + QStringLiteral("Break signal detected..."));
    if (s.CaptureLineStates)
        CaptureRecord(prefix + QStringLiteral("Break signal detected..."));
    // The break is always shown. It is reproduced on the other port only when the sender's side is
    // Active, and the flag lets DTECommsRxChar end it when the sender sends data again.
    m_display->AddLine(prefix + QStringLiteral("<Break>"));
    if (&sender == m_dce.get() && s.DCEMode == pmActive) {
        m_dte->SetBreak(true);
        m_state.FDTEBreakForwarded = true;
    } else if (&sender == m_dte.get() && s.DTEMode == pmActive) {
        m_dce->SetBreak(true);
        m_state.FDCEBreakForwarded = true;
    }
    // Following bytes start a new line under the <Break> line.
    CloseOpenLine();
}

void MonitorEngine::Comm1Error(SerialPort& sender, unsigned errors)
{
    static const struct {
        unsigned flag;
        const char* message;
    } table[] = {
        {CommError::Break, "The hardware detected a break condition."},
        {CommError::DNS, "Windows 95 only: A parallel device is not selected."},
        {CommError::Frame, "The hardware detected a framing error."},
        {CommError::IOE, "An I/O error occurred during communications with the device."},
        {CommError::Mode, "The requested mode is not supported."},
        {CommError::OOP, "Windows 95 only: A parallel device signaled that it is out of paper."},
        {CommError::Overrun, "A character-buffer overrun has occurred. The next character is lost."},
        {CommError::PTO, "Windows 95 only: A time-out occurred on a parallel device."},
        {CommError::RxOver, "An input buffer overflow has occurred."},
        {CommError::RxParity, "The hardware detected a parity error."},
        {CommError::TxFull, "Transmit buffer overflow."},
    };
    // Each set flag bit gives its own report, in table order.
    for (const auto& entry : table)
        if (errors & entry.flag)
            Report(sender, QLatin1String(entry.message), true, m_state.EmbedTrace);
}

void MonitorEngine::Comm1TxEmpty(SerialPort& sender)
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    // The capture gets it only when both trace actions and line states are on.
    Report(sender, QStringLiteral("TxEmpty signal detected..."), s.TraceActions,
           s.TraceActions && s.CaptureLineStates);
}

// The port events that go to the trace panel with trace actions on, and to
// the capture file with line states captured.
void MonitorEngine::ReportPortEvent(SerialPort& sender, const QString& message)
{
    const TCaptureSettings& s = m_state.CaptureSettings;
    Report(sender, message, s.TraceActions, s.CaptureLineStates);
}

void MonitorEngine::DTECommsRx80Full(SerialPort& sender)
{
    ReportPortEvent(sender, QStringLiteral("Receiver buffer is 80% full."));
}

void MonitorEngine::DTECommsEvent1(SerialPort& sender)
{
    ReportPortEvent(sender, QStringLiteral("Provider specific event 1."));
}

void MonitorEngine::DTECommsEvent2(SerialPort& sender)
{
    ReportPortEvent(sender, QStringLiteral("Provider specific event 2."));
}

void MonitorEngine::DTECommsRxFlag(SerialPort& sender)
{
    ReportPortEvent(sender, QStringLiteral("RxFlag character received."));
}

void MonitorEngine::DTECommsPErr(SerialPort& sender)
{
    ReportPortEvent(sender, QStringLiteral("Printer error detected."));
}

// --- Sending ------------------------------------------------------------

QByteArray MonitorEngine::TerminatorSuffix(int index)
{
    // The list holds the data terminators in their order.
    if (index < dtNone || index > dtETX)
        return QByteArray();
    return TerminatorSequence(TDataTerminator(index));
}

void MonitorEngine::SendString(bool toDTE, const QString& text, int terminatorIndex)
{
    if (text.isEmpty())
        return;
    // Cleared for this send, so its Tx line is traced even when called during a forward, then
    // restored.
    const QScopedValueRollback forwarding(m_state.FForwarding, false);
    // The text is encoded in the local 8-bit encoding, then the chosen terminator is appended.
    SendToPort(toDTE, text.toLocal8Bit() + TerminatorSuffix(terminatorIndex));
}

void MonitorEngine::SendToPort(bool toDTE, const QByteArray& bytes)
{
    // The Tx line and any bytes received afterwards start lines of their own.
    CloseOpenLine();
    SerialPort& port = toDTE ? *m_dte : *m_dce;
    if (!bytes.isEmpty() && port.Active()) {
        // Longer strings go out in several writes of the send buffer's size.
        qsizetype sent = 0;
        // What reached the device is shown and captured even when a later
        // write fails.
        auto traceSent = [&] {
            // Shows only the bytes written: if the first write takes 100 bytes and the next
            // returns 0, only those 100 appear. The same holds when a write throws.
            if (sent > 0 && !m_state.FForwarding)
                WriteTrace(port, bytes.left(sent));
        };
        try {
            while (sent < bytes.size()) {
                const int chunk = int(std::min<qsizetype>(SendBufferSize, bytes.size() - sent));
                const int written = port.WriteBuf(bytes.constData() + sent, chunk);
                if (written <= 0)
                    break;  // timed out: the rest is not sent
                sent += written;
            }
        } catch (...) {
            traceSent();
            throw;
        }
        traceSent();
    }
    // Trimming and scrolling run even when nothing was sent.
    TrimAndFollow();
}

void MonitorEngine::WriteTrace(SerialPort& port, const QByteArray& bytes)
{
    // Sent bytes are rendered in the format and control-code style used for received bytes.
    const ByteRenderer& renderer = ByteRenderer::For(m_state.CaptureSettings.Format, m_state.UseASCIICtrlCodes);
    ReportSent(port, renderer.Render(bytes.constData(), bytes.size()));
}

void MonitorEngine::ReportSent(SerialPort& port, const QString& text)
{
    const QString line = BuildPrefix(&port) + QStringLiteral("Tx -> ") + text;
    AddRecordLine(line);
    if (m_state.CaptureSettings.TraceActions)
        AddTraceLine(line);
}

void MonitorEngine::SendBreak(bool toDTE)
{
    SerialPort& port = Port(toDTE ? Side::DTE : Side::DCE);
    // Does nothing when the chosen port is closed.
    if (!port.Active())
        return;
    port.SetBreak(true);
    port.WhenSent([this, &port] { ReportSent(port, QStringLiteral("Break state on")); });
    port.HoldOutput(BreakDurationMs);
    port.SetBreak(false);
    port.WhenSent([this, &port] { ReportSent(port, QStringLiteral("Break state off")); });
}

void MonitorEngine::ReportUndelivered(SerialPort& port, qint64 count)
{
    // Undelivered bytes are always both traced and captured.
    Report(port, QStringLiteral("Tx -> %1 bytes not delivered").arg(count), true, true);
    // A report may come in the middle of a reception (a write found the
    // device gone): the data goes on on a line of its own.
    NonDataLineAdded();
}

} // namespace qv
