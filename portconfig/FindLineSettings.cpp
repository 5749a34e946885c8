/*
 * Searches for a serial device's line settings by opening the search's own port with one candidate
 * after another and listening for text. Start queues the first step. NextCandidate opens a
 * candidate and arms the clock. Received bytes, a line error, Stop or the clock's wake each lead
 * to one EndOfListening, which either offers the candidate through the hooks or moves on to
 * another index. Finish reopens the side's port if needed and reports the result. Every step is
 * posted to the event loop and runs through RunStep, so the steps share the index, the counters
 * and the listening flags without overlapping.
 */
#include "portconfig/FindLineSettings.h"

#include "engine/SerialPort.h"
#include "engine/TopLevelError.h"
#include "portconfig/BaudRateText.h"

#include <exception>
#include <utility>

namespace qv {

// Splits the index into mixed-radix digits: parity is the fastest (5), then stop bits (3), then
// data bits (5), then baud rate (75 per rate). Index 76 gives parity 1, stop bits 0, data bits 0
// and baud rate digit 1, that is one enumerator below br256000 with db8. This relies on the baud
// rate and data bit enumerators being consecutive.
TLineCandidate CandidateAt(int index)
{
    const int parity = index % 5;
    const int stopbits = index / 5 % 3;
    const int databits = index / 15 % 5;
    const int baudrate = index / CandidatesPerBaudrate;
    return {TVaBaudrate(br256000 - baudrate), TVaDatabits(db8 - databits), TVaStopbits(stopbits),
            TVaParity(parity)};
}

TCandidateTexts CandidateTexts(const TLineCandidate& candidate)
{
    // Indexed directly by the enumerator value, which CandidateAt keeps in 0..2 for stop bits and
    // 0..4 for parity.
    static const char* const stopbits[] = {"1", "1.5", "2"};
    static const char* const parities[] = {"none", "odd", "even", "mark", "space"};
    return {BaudRateText(candidate.Baudrate, 0), QString::number(DatabitsCount(candidate.Databits)),
            QLatin1String(stopbits[candidate.Stopbits]), QLatin1String(parities[candidate.Parity])};
}

QString CandidateText(const TLineCandidate& candidate)
{
    const TCandidateTexts texts = CandidateTexts(candidate);
    // Parity comes before stop bits here, unlike the struct's field order.
    return texts.BaudRate + u',' + texts.DataBits + u',' + texts.Parity + u',' + texts.StopBits;
}

TTimerSearchClock::TTimerSearchClock()
{
    // Single-shot, so each WakeAfter yields at most one wake.
    m_timer.setSingleShot(true);
    // The connection's context is the timer itself, so it ends with the timer; an empty m_wake is
    // skipped.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_wake)
            m_wake();
    });
}

void TTimerSearchClock::WakeAfter(int ms, std::function<void()> wake)
{
    m_wake = std::move(wake);
    // QTimer::start restarts a running timer, which is how a pending wake is replaced.
    m_timer.start(ms);
}

TFindLineSettings::TFindLineSettings(SerialPort& autoPort, TSearchClock& clock, Hooks hooks)
    : m_autoPort(autoPort), m_clock(clock), m_hooks(std::move(hooks))
{
    // The handlers capture this; the destructor removes them so the port cannot call into a
    // destroyed search.
    m_autoPort.OnRxChar = [this](SerialPort&, int count) { AutoPortRxChar(count); };
    m_autoPort.OnError = [this](SerialPort&, unsigned) { SetAutoPortError(); };
}

TFindLineSettings::~TFindLineSettings()
{
    // Cancel first so no wake fires into the object during teardown.
    m_clock.Cancel();
    m_autoPort.Close();
    m_autoPort.OnRxChar = nullptr;
    m_autoPort.OnError = nullptr;
}

void TFindLineSettings::ConfigureAutoPort(SerialPort& port)
{
    port.SetFlowControl(TVaFlowControl{});  // DTR and RTS stay low
    port.SetOptions({coNullStrip, coParityCheck});
    port.SetMonitorEvents(AllCommEvents());
    port.SetBuffers(TVaBuffers{});
}

bool TFindLineSettings::Start(SerialPort& sidePort)
{
    if (Running())
        return false;
    // Stays true until a candidate actually opens, so a search ended before any port opened never
    // counts as error-free.
    CandidateError = true;
    StopRequested = false;
    m_sideWasOpen = sidePort.Active();
    // Closed because the search port takes over the same port number; m_sideWasOpen decides
    // whether Finish reopens it.
    sidePort.Close();
    m_autoPort.Close();
    // The number in force on the side's port, not one typed and not accepted.
    m_autoPort.SetPortNum(sidePort.PortNum());
    ConfigureAutoPort(m_autoPort);
    m_side = &sidePort;
    m_index = 0;
    m_opened = 0;
    m_firstOpenError.clear();
    // Queued rather than called, so Start returns before the first port is opened.
    Post([this] { NextCandidate(); });
    return true;
}

void TFindLineSettings::Stop()
{
    if (!Running())
        return;
    // If no candidate is listening, nothing is scheduled; the next NextCandidate sees the flag and
    // finishes.
    StopRequested = true;
    ScheduleEndOfListening();
}

// Every step runs from the event loop. An error inside one ends the search as
// any other end does, and is reported like any error of an event handler.
void TFindLineSettings::RunStep(const std::function<void()>& step)
{
    try {
        step();
    } catch (...) {
        // Captured before Finish, whose hooks could throw and replace the current exception.
        const std::exception_ptr error = std::current_exception();
        if (Running())
            Finish(std::nullopt);
        HandleTopLevelError(error);
    }
}

void TFindLineSettings::Post(std::function<void()> step)
{
    // A queued call with m_context as context is dropped if the search is destroyed before it
    // runs.
    QTimer::singleShot(0, &m_context, [this, step = std::move(step)] { RunStep(step); });
}

void TFindLineSettings::NextCandidate()
{
    // 15 baud rates times 75 framings gives 1125 candidates in all.
    if (StopRequested || m_index >= CandidateCount) {
        Finish(std::nullopt);
        return;
    }
    const TLineCandidate candidate = CandidateAt(m_index);
    BytesReceived = 0;
    TextByteSeen = false;
    if (m_hooks.Testing)
        m_hooks.Testing(candidate);
    // What the driver cannot do, or a port that cannot be opened at all, is
    // passed over at once.
    if (!OpenCandidatePort(candidate)) {
        ++m_index;
        // Posted rather than called directly, so a long run of failing candidates does not deepen
        // the stack.
        Post([this] { NextCandidate(); });
        return;
    }
    // Purging drops anything left in the port's buffers, so only bytes arriving at this
    // candidate's settings are counted.
    m_autoPort.PurgeWrite();
    m_autoPort.PurgeRead();
    CandidateError = false;
    m_listening = true;
    // The wake runs through RunStep, so an exception from it ends the search like one from any
    // queued step.
    m_clock.WakeAfter(ListenMs, [this] { RunStep([this] { EndOfListening(true); }); });
}

bool TFindLineSettings::OpenCandidatePort(const TLineCandidate& candidate)
{
    try {
        m_autoPort.SetBaudrate(candidate.Baudrate);
        m_autoPort.SetDatabits(candidate.Databits);
        m_autoPort.SetStopbits(candidate.Stopbits);
        m_autoPort.SetParity(candidate.Parity);
        m_autoPort.Open();
    } catch (const std::exception& error) {
        // Only the first failure is kept; later candidates mostly fail for the same reason.
        if (m_firstOpenError.isEmpty())
            m_firstOpenError = QString::fromStdString(error.what());
        return false;
    }
    ++m_opened;
    return true;
}

void TFindLineSettings::AutoPortRxChar(int)
{
    // Read everything waiting, whatever the count said, so the port's queue
    // never fills while the prompt is open.
    char buffer[2048];
    int read = 0;
    while ((read = m_autoPort.ReadBuf(buffer, int(sizeof buffer))) > 0) {
        for (int i = 0; i < read; ++i) {
            const auto byte = static_cast<unsigned char>(buffer[i]);
            // NUL bytes never count, whether or not the port stripped them.
            if (byte == 0)
                continue;
            ++BytesReceived;
            // A byte below 0x80 is ASCII; a burst made only of high bytes never sets this and is
            // not offered.
            if (byte < 0x80)
                TextByteSeen = true;
        }
    }
    // At 30 counted bytes, listening ends early instead of waiting the full 10 seconds.
    if (BytesReceived >= OfferBytes)
        ScheduleEndOfListening();
}

void TFindLineSettings::SetAutoPortError()
{
    CandidateError = true;
    ScheduleEndOfListening();
}

void TFindLineSettings::ScheduleEndOfListening()
{
    // m_endScheduled merges many receive events into one queued end, and nothing is scheduled once
    // listening has ended.
    if (!m_listening || m_endScheduled)
        return;
    m_endScheduled = true;
    Post([this] {
        m_endScheduled = false;
        EndOfListening(false);
    });
}

void TFindLineSettings::EndOfListening(bool timeUp)
{
    // The clock and a queued end can both arrive for one candidate; only the first does anything.
    if (!m_listening)
        return;
    m_listening = false;
    m_clock.Cancel();

    const TLineCandidate candidate = CandidateAt(m_index);
    const bool offered = BytesReceived >= OfferBytes && !CandidateError && !StopRequested && TextByteSeen;
    if (offered) {
        const TUseSettingsAnswer answer =
            m_hooks.AskUseSettings ? m_hooks.AskUseSettings(candidate) : TUseSettingsAnswer::OK;
        if (answer == TUseSettingsAnswer::OK) {
            Finish(candidate);
            return;
        }
        if (answer == TUseSettingsAnswer::Cancel) {
            CandidateError = true;
            Finish(std::nullopt);
            return;
        }
    }
    // Ignore, or a candidate that was not offered, falls through to the next candidate.
    m_autoPort.Close();
    // A line silent for a candidate's whole time is silent at every framing
    // of that baud rate: go on with the next baud rate.
    const bool silent = timeUp && BytesReceived == 0 && !CandidateError;
    // Index 80 (second baud rate, sixth framing) timing out with no bytes jumps to (80/75+1)*75 =
    // 150, the first framing of the third baud rate. An early end by error or stop advances by
    // one.
    m_index = silent ? (m_index / CandidatesPerBaudrate + 1) * CandidatesPerBaudrate : m_index + 1;
    Post([this] { NextCandidate(); });
}

void TFindLineSettings::Finish(std::optional<TLineCandidate> result)
{
    m_listening = false;
    m_clock.Cancel();
    m_autoPort.Close();
    // m_side is cleared before the hooks run, so Running() is already false inside Finished and a
    // new Start is accepted.
    SerialPort* side = std::exchange(m_side, nullptr);
    if (m_sideWasOpen)
        RunGuarded([side] { side->Open(); });
    if (m_hooks.Finished)
        RunGuarded([&] { m_hooks.Finished(result); });
}

} // namespace qv
