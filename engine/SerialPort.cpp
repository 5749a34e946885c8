/*
 * Implements the serial port on top of backend do* hooks: settings, open and close, reads, line
 * control and a queued write path. Writes go straight to the driver when nothing waits; the rest
 * goes into m_output, which also holds actions (line changes, holds, callbacks) that run only
 * after the bytes before them have left the driver. flushOutput() works through the queue,
 * afterOutput() tracks the high and low marks, and a drain timer polls for room reports, waiting
 * actions, TX-empty and the RTS toggle drop. Callbacks run through RunGuarded and are checked
 * against isOpen() because a handler may close the port.
 */
#include "engine/SerialPort.h"

#include "engine/DtrDsrHandshake.h"
#include "engine/PortMap.h"
#include "engine/TopLevelError.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace qv {

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() = default;

// Guards the settings that cannot change on an open port: port number, monitored events and
// buffers.
void SerialPort::requireClosed() const
{
    if (isOpen())
        throw EVaCommError("Can't perform this operation while port is open");
}

void SerialPort::settingsChanged()
{
    // While closed, only the stored value changes.
    if (isOpen()) {
        applySettings();
        // The flow control may no longer hold what waits.
        flushOutput();
    }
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
    // The user rate is applied only while brUser is selected; otherwise it is just stored.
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
    // brUser with a user rate of 250000 gives 250000; any other choice maps through BaudrateValue.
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

void SerialPort::Open(OpenMode mode)
{
    requireClosed();
    // Clears whatever a previous session left queued, before the device opens.
    resetOutput();
    m_readPaused = false;
    // A quiet open decides how deviceRefused() ends it.
    m_quietOpen = mode == OpenMode::Quiet;
    doOpen();
    // DTR and RTS start at the levels the flow control prescribes.
    m_dtrOut = DtrHighAtOpen(m_flowControl);
    m_rtsOut = RtsHighAtOpen(m_flowControl);
    // When doOpening() returns false the open counts as answered at once and OnOpen runs here.
    if (!doOpening())
        deviceAnswered();
}

void SerialPort::deviceAnswered()
{
    // The port may have closed before the answer arrived.
    if (OnOpen && isOpen())
        RunGuarded([this] { OnOpen(*this); });
}

void SerialPort::deviceRefused(const QString& reason)
{
    if (!m_quietOpen) {
        deviceLost(reason);
        return;
    }
    // Nobody heard of the open: nobody hears of its end.
    resetOutput();
    // doClose() directly, not Close(), so no undelivered, room or close report goes out.
    doClose();
}

void SerialPort::deviceLost(const QString& message)
{
    // Closed first, so the queued report finds the port already closed.
    Close();
    // Reported from the event loop, after the handler that found the loss
    // has finished: a message box opened here would run a nested event loop
    // in the middle of that handler.
    auto lost = std::make_exception_ptr(EVaCommError(message.toStdString()));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [lost] { HandleTopLevelError(lost); }, Qt::QueuedConnection);
}

void SerialPort::Close()
{
    if (!isOpen())
        return;
    // Queued bytes plus any in a write still in progress, counted before resetOutput() clears
    // them.
    const qint64 undelivered = m_output.size() + m_inFlight;
    const bool wasFull = m_aboveHighMark;
    resetOutput();
    doClose();
    // Undelivered and room reports come before OnClose.
    if (undelivered > 0 && OnUndelivered)
        RunGuarded([&] { OnUndelivered(*this, undelivered); });
    // Whoever was held back for this port's sake may go on.
    if (wasFull && OnOutputRoom)
        RunGuarded([this] { OnOutputRoom(*this); });
    if (OnClose)
        RunGuarded([this] { OnClose(*this); });
}

int SerialPort::ReadBuf(char* buffer, int count)
{
    // A closed port or a non-positive count reads nothing.
    if (!isOpen() || count <= 0)
        return 0;
    return doRead(buffer, count);
}

int SerialPort::WriteBuf(const char* buffer, int count)
{
    if (!isOpen() || count <= 0)
        return 0;
    int done = 0;
    // The fast path needs an empty queue, no hold timer running and no DSR hold.
    if (m_output.isEmpty() && !m_holding && !outputHeld()) {
        // The common case: straight to the driver, without a copy.
        const QScopedValueRollback inFlight(m_inFlight, qint64(count));
        // A negative result from the driver counts as nothing written.
        done = std::max(deviceWrite(buffer, count), 0);
        if (!isOpen())
            return count;
    }
    if (done < count) {
        // For count 100 with 60 taken by the driver, the other 40 are queued.
        m_output.append(buffer + done, count - done);
        // Behind a pause or an action the bytes wait for those instead.
        if (!m_holding && !m_output.headIsAction() && !outputHeld())
            doWatchWritable(true);
    }
    afterOutput();
    // Whenever the port was open the full count is returned; back-pressure comes through the high
    // mark and OnOutputRoom instead.
    return count;
}

qint64 SerialPort::DiscardOutput()
{
    // Only queued bytes are counted; whatever the driver holds is not.
    const qint64 dropped = m_output.size();
    const bool wasFull = m_aboveHighMark;
    m_output.clear();
    m_aboveHighMark = false;
    if (isOpen())
        doWatchWritable(false);
    if (wasFull && OnOutputRoom)
        RunGuarded([this] { OnOutputRoom(*this); });
    return dropped;
}

void SerialPort::SetDTR(bool high)
{
    // Checked before isOpen(), so this throws on a closed port too.
    if (m_flowControl.ControlDtr == dtrHandshake)
        throw EVaCommError("DTR line updates not allowed when flowcontrol is set to Handshake.");
    if (isOpen()) {
        // m_dtrOut records the requested level at once; the line itself changes only when the
        // action runs, after the bytes queued before it.
        m_dtrOut = high;
        queueAction({[this, high] { doSetDTR(high); }});
    }
}

void SerialPort::SetRTS(bool high)
{
    if (m_flowControl.ControlRts == rtsHandshake || m_flowControl.ControlRts == rtsToggle)
        throw EVaCommError("RTS line updates not allowed when flowcontrol is set to Handshake or Toggle.");
    if (isOpen()) {
        m_rtsOut = high;
        queueAction({[this, high] { doSetRTS(high); }});
    }
}

void SerialPort::SetBreak(bool on)
{
    if (isOpen())
        queueAction({[this, on] { doSetBreak(on); }});
}

void SerialPort::HoldOutput(int ms)
{
    if (isOpen() && ms > 0)
        queueAction({nullptr, ms});
}

void SerialPort::WhenSent(std::function<void()> done)
{
    if (isOpen())
        queueAction({std::move(done)});
}

void SerialPort::PauseReading(bool paused)
{
    // Setting the same value again does nothing.
    if (m_readPaused == paused)
        return;
    m_readPaused = paused;
    if (isOpen())
        doPauseReading(paused);
}

// --- The output queue.

// One write to the device; RTS toggle raises RTS before the first byte.
int SerialPort::deviceWrite(const char* buffer, int count)
{
    // RTS is raised once per burst; onDrainTick() lowers it when the queue and the driver are
    // empty.
    if (m_flowControl.ControlRts == rtsToggle && !m_rtsToggledUp) {
        doSetRTS(true);
        m_rtsToggledUp = true;
    }
    const int n = doWrite(buffer, count);
    // TX-empty is armed only when monitored, with a handler, and when TxEmptyWanted is unset or
    // says yes.
    if (n > 0 && m_monitorEvents.contains(ceTxEmpty) && OnTxEmpty && (!TxEmptyWanted || TxEmptyWanted()))
        m_txPending = true;
    return n;
}

// An action at the head of the queue runs at once when the driver has
// nothing left to send; otherwise it waits for the drain.
void SerialPort::queueAction(OutputQueue::Action action)
{
    // Whether the queue was empty before this action.
    const bool first = m_output.isEmpty();
    m_output.appendAction(std::move(action));
    // An action at the head with the driver idle runs now through flushOutput(); otherwise
    // afterOutput() starts the drain watch, which retries it.
    if (first && !m_holding && !driverBusy())
        flushOutput();
    else
        afterOutput();
}

void SerialPort::outputReady()
{
    RunGuarded([this] { flushOutput(); });
}

void SerialPort::flushOutput()
{
    // Guards against reentry: an action's callback may queue more, and the outer loop picks that
    // up.
    if (m_flushing)
        return;
    {
        const QScopedValueRollback flushing(m_flushing, true);
        while (isOpen() && !m_output.isEmpty() && !m_holding) {
            if (m_output.headIsAction()) {
                // An action waits until the driver has sent everything, so it takes effect after
                // the earlier bytes.
                if (driverBusy())
                    break;
                const OutputQueue::Action action = m_output.takeAction();
                // A hold sets m_holding, which ends the loop; the single-shot timer clears it and
                // resumes flushing.
                if (action.holdMs > 0) {
                    m_holding = true;
                    // Created on first use and reused afterwards.
                    if (!m_holdTimer) {
                        m_holdTimer = std::make_unique<QTimer>();
                        m_holdTimer->setSingleShot(true);
                        QObject::connect(m_holdTimer.get(), &QTimer::timeout, [this] {
                            m_holding = false;
                            outputReady();
                        });
                    }
                    m_holdTimer->start(action.holdMs);
                }
                if (action.run)
                    action.run();
                continue;
            }
            if (outputHeld())
                break;
            // Heads larger than INT_MAX go out in several writes.
            const int size = int(std::min<qsizetype>(m_output.headSize(), INT_MAX));
            const int n = deviceWrite(m_output.headData(), size);
            // The write may have closed the port, which already reset the queue.
            if (!isOpen())
                return;
            if (n > 0)
                m_output.consume(n);
            // A short write means the driver is full; writability restarts the flush.
            if (n < size)
                break;
        }
    }
    if (!isOpen())
        return;
    // Writability is watched only when bytes, not an action, a hold or a DSR hold, are next.
    doWatchWritable(!m_output.isEmpty() && !m_output.headIsAction() && !m_holding && !outputHeld());
    afterOutput();
}

void SerialPort::afterOutput()
{
    // Full at the high mark; room is reported only below the low mark, and through m_roomPending
    // on a drain tick rather than inside this write.
    if (m_output.size() >= OutputHighMark) {
        m_aboveHighMark = true;
    } else if (m_aboveHighMark && m_output.size() < OutputLowMark) {
        m_aboveHighMark = false;
        m_roomPending = true;
    }
    if (needsDrainWatch())
        startDrainWatch();
}

// Output flow control by DSR, which the drivers do not offer: the bytes wait
// while DSR is low; a DSR change lets them go (dispatchEvents).
bool SerialPort::outputHeld() const
{
    // DtrDsrHandshake decides from the current DSR level whether writes wait.
    return m_flowControl.OutDsrFlow
        && DtrDsrHandshake(m_flowControl, m_buffers, doHasModemLines()).holdWrites(doLineState(ModemLine::Dsr));
}

bool SerialPort::needsDrainWatch() const
{
    // The timer is needed for a pending room report, an action waiting at the head, or an empty
    // queue with TX-empty or an RTS drop still due.
    return m_roomPending || (!m_holding && m_output.headIsAction())
        || (m_output.isEmpty() && (m_txPending || m_rtsToggledUp));
}

// Reports and queue steps that wait for the driver run from the event loop,
// never inside the write that led to them.
void SerialPort::startDrainWatch()
{
    // Created on first use and reused afterwards.
    if (!m_drainTimer) {
        m_drainTimer = std::make_unique<QTimer>();
        m_drainTimer->setInterval(DrainPollMs);
        QObject::connect(m_drainTimer.get(), &QTimer::timeout, [this] { RunGuarded([this] { onDrainTick(); }); });
    }
    if (!m_drainTimer->isActive())
        m_drainTimer->start();
}

void SerialPort::onDrainTick()
{
    if (isOpen() && m_roomPending) {
        // Cleared first, so each crossing of the low mark is reported once.
        m_roomPending = false;
        if (OnOutputRoom)
            RunGuarded([this] { OnOutputRoom(*this); });
    }
    // Retries a waiting head action once the driver has drained.
    if (isOpen() && !m_holding && m_output.headIsAction() && !driverBusy())
        flushOutput();
    // RTS drops and TX-empty fires only once both the queue and the driver are empty.
    if (isOpen() && m_output.isEmpty() && (m_txPending || m_rtsToggledUp) && !driverBusy()) {
        if (m_rtsToggledUp) {
            m_rtsToggledUp = false;
            doSetRTS(false);
        }
        if (m_txPending) {
            m_txPending = false;
            PendingEvents events;
            events.txEmpty = true;
            dispatchEvents(events);
        }
    }
    // Stops when nothing is left to watch; afterOutput() starts it again.
    if (m_drainTimer && (!isOpen() || !needsDrainWatch()))
        m_drainTimer->stop();
}

void SerialPort::resetOutput()
{
    m_output.clear();
    // Timers are stopped as well, so no tick or hold end from the old session reaches the new one.
    m_holding = m_aboveHighMark = m_roomPending = m_txPending = m_rtsToggledUp = false;
    if (m_drainTimer)
        m_drainTimer->stop();
    if (m_holdTimer)
        m_holdTimer->stop();
}

bool SerialPort::LineState(ModemLine line) const
{
    // A closed port reports every line as low.
    return isOpen() && doLineState(line);
}

void SerialPort::PurgeRead()
{
    if (isOpen())
        doPurgeRead();
}

void SerialPort::PurgeWrite()
{
    if (isOpen()) {
        // The local queue is discarded first, then the driver's buffer.
        DiscardOutput();
        doPurgeWrite();
    }
}

void SerialPort::dispatchEvents(const PendingEvents& events)
{
    // Under DSR output flow, a DSR change may release the held bytes.
    if (events.dsr && m_flowControl.OutDsrFlow && !m_output.isEmpty() && isOpen())
        RunGuarded([this] { flushOutput(); });
    const TVaCommEvents monitored = m_monitorEvents;
    // isOpen() is checked before each handler, so one that closes the port stops the rest.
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

void SetBaudRate(SerialPort& port, const TBaudRateChoice& choice)
{
    // The user rate is stored first, so the apply triggered by SetBaudrate already uses it.
    if (choice.Baudrate == brUser)
        port.SetUserBaudrate(choice.UserBaudrate);
    port.SetBaudrate(choice.Baudrate);
}

} // namespace qv
