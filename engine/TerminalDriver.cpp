#include "engine/TerminalDriver.h"

#include "engine/DevicePort.h"
#include "engine/PortBackend.h"
#include "engine/SystemError.h"
#include "engine/TopLevelError.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace qv {
namespace {

// The driver has no such request: the device lacks modem lines or counters.
bool notSupported(int error)
{
    return error == ENOTTY || error == EINVAL;
}

// The device went away under the open descriptor.
bool deviceGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

// Unix98 pseudo-terminal slaves (136-143) and the legacy BSD ones (3).
bool isPseudoTerminal(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return (major >= 136 && major <= 143) || major == 3;
}

QString parityName(char parity)
{
    switch (parity) {
    case 'O': return QStringLiteral("odd");
    case 'E': return QStringLiteral("even");
    case 'M': return QStringLiteral("mark");
    case 'S': return QStringLiteral("space");
    default: return QStringLiteral("no");
    }
}

} // namespace

TerminalDriver::TerminalDriver(DevicePort& port, std::unique_ptr<PortBackend> backend)
    : PortDriver(port), m_backend(std::move(backend))
{
}

TerminalDriver::~TerminalDriver()
{
    if (m_fd >= 0)
        close();
}

void TerminalDriver::fail(const QString& message) const
{
    throw EVaCommError(message.toStdString());
}

void TerminalDriver::failErrno(const char* what, int error) const
{
    fail(ErrnoMessage(what, error));
}

TerminalDriver::Counters::Counters(const serial_icounter_struct& counts)
    : frame(counts.frame), overrun(counts.overrun), parity(counts.parity), bufOverrun(counts.buf_overrun)
{
}

// --- Opening and closing.

void TerminalDriver::open()
{
    const int fd = m_backend->open(port().DisplayName());
    m_fd = fd;
    ++m_session;
    m_farEndSetsLine = m_backend->farEndSetsLine();
    m_pseudoTerminal = m_farEndSetsLine || isPseudoTerminal(fd);
    try {
        configureLine();

        int bits = 0;
        if (::ioctl(fd, TIOCMGET, &bits) == 0) {
            m_hasModemLines = true;
            m_modemBits = bits;
        } else if (notSupported(errno)) {
            m_hasModemLines = false;
            m_modemBits = 0;
        } else {
            failErrno("Error reading modem state", errno);
        }
        serial_icounter_struct counts{};
        m_hasCounters = ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
        m_counters = Counters(counts);

        m_handshake = DtrDsrHandshake(port().FlowControl(), port().Buffers(), m_hasModemLines);
        setControlLines();
        startWatching();
    } catch (...) {
        releaseDevice();
        throw;
    }
}

void TerminalDriver::close()
{
    if (m_breakOn)
        ::ioctl(m_fd, TIOCCBRK);
    releaseDevice();
}

// Gives the device back as it was found and forgets the session's state.
void TerminalDriver::releaseDevice()
{
    stopWatching();
    m_backend->close();
    m_fd = -1;
    m_breakOn = false;
    m_dtrHigh = false;
    m_hasModemLines = false;
    m_hasCounters = false;
    m_modemBits = 0;
    m_input.clear();
    m_decoder.reset();
}

void TerminalDriver::startWatching()
{
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { onReadable(); });
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, m_writeNotifier, [this] {
        const QScopedValueRollback inCallback(m_callbackDepth, m_callbackDepth + 1);
        port().DeviceWritable();
    });
    if (m_hasModemLines || m_hasCounters || m_farEndSetsLine) {
        m_modemTimer = new QTimer;
        m_modemTimer->setInterval(ModemPollIntervalMs);
        QObject::connect(m_modemTimer, &QTimer::timeout, m_modemTimer, [this] { onModemTimer(); });
        m_modemTimer->start();
    }
}

void TerminalDriver::stopWatching()
{
    // Inside one of their own callbacks the objects must outlive the call.
    auto dispose = [this](QObject* object) {
        QObject::disconnect(object, nullptr, nullptr, nullptr);
        if (m_callbackDepth > 0)
            object->deleteLater();
        else
            delete object;
    };
    for (QSocketNotifier** notifier : {&m_notifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            dispose(*notifier);
            *notifier = nullptr;
        }
    }
    if (m_modemTimer) {
        m_modemTimer->stop();
        dispose(m_modemTimer);
        m_modemTimer = nullptr;
    }
}

// --- Line settings.

TtyLineConfig TerminalDriver::lineConfig() const
{
    const TVaFlowControl& flow = port().FlowControl();
    TtyLineConfig config;
    config.baud = unsigned(std::max(port().EffectiveBaudrate(), 0));
    config.dataBits = DatabitsCount(port().Databits());
    // 1.5 stop bits exist only with 5 data bits, where a UART makes CSTOPB
    // 1.5 bits long.
    config.twoStopBits = port().Stopbits() != sb1;
    static constexpr char parities[] = {'N', 'O', 'E', 'M', 'S'};
    config.parity = parities[std::min<int>(port().Parity(), paSpace)];
    // The kernel has one switch for both halves of RTS/CTS flow control.
    config.hardwareFlow = flow.OutCtsFlow || flow.ControlRts == rtsHandshake;
    config.xonXoffOut = flow.XonXoffOut;
    config.xonXoffIn = flow.XonXoffIn;
    // No break or line error can reach a pseudo-terminal.
    config.markLineConditions = !m_pseudoTerminal;
    config.parityCheck = !m_pseudoTerminal && port().Options().contains(coParityCheck);
    return config;
}

void TerminalDriver::configureLine()
{
    port().RequireSupportedLineSettings();
    const TtyLineConfig wanted = lineConfig();
    if (wanted.baud == 0)
        fail(QStringLiteral("Device %1 does not support %2 baud").arg(port().DisplayName()).arg(port().EffectiveBaudrate()));

    if (m_farEndSetsLine) {
        configureFarEnd(wanted);
        return;
    }
    if (int error = TtyApplyConfig(m_fd, &wanted))
        failErrno("Error writing dcb", error);
    TtyLineConfig actual;
    if (int error = TtyReadConfig(m_fd, &actual))
        failErrno("Error reading dcb", error);

    // A driver quietly replaces what it cannot do (a UART runs 256000 baud
    // as 9600); running at another speed or framing than asked is worse than
    // not running.
    QString reason;
    if (!SameBaudRate(wanted.baud, actual.baud))
        reason = QStringLiteral("%1 baud (it set %2 baud)").arg(wanted.baud).arg(actual.baud);
    // A pseudo-terminal has no framing: it keeps 8 data bits and no parity
    // whatever it is told, and that is harmless.
    else if (!m_pseudoTerminal && actual.dataBits != wanted.dataBits)
        reason = QStringLiteral("%1 data bits").arg(wanted.dataBits);
    else if (!m_pseudoTerminal && actual.parity != wanted.parity)
        reason = QStringLiteral("%1 parity").arg(parityName(wanted.parity));
    else if (!m_pseudoTerminal && actual.twoStopBits != wanted.twoStopBits)
        reason = wanted.twoStopBits ? QStringLiteral("2 stop bits") : QStringLiteral("1 stop bit");
    else if (!m_pseudoTerminal && actual.hardwareFlow != wanted.hardwareFlow)
        reason = QStringLiteral("RTS/CTS flow control");
    if (!reason.isEmpty())
        fail(QStringLiteral("Device %1 does not support %2").arg(port().DisplayName(), reason));
    m_appliedConfig = actual;
}

// A virtual side starts with this side's settings and no flow control, for
// the program on the far end to change; from then on the line is the
// program's.
void TerminalDriver::configureFarEnd(TtyLineConfig wanted)
{
    wanted.hardwareFlow = wanted.xonXoffIn = wanted.xonXoffOut = false;
    if (int error = TtyApplyConfig(m_fd, &wanted))
        failErrno("Error writing dcb", error);
    if (int error = TtyReadConfig(m_fd, &m_appliedConfig))
        failErrno("Error reading dcb", error);
    m_appliedConfig.markLineConditions = false;
}

// Reports the line settings the program on the far end changed.
void TerminalDriver::followFarEndLine()
{
    TtyLineConfig now;
    if (TtyReadConfig(m_fd, &now) != 0)
        return;
    TtyLineConfig& seen = m_appliedConfig;
    if (now.baud == seen.baud && now.twoStopBits == seen.twoStopBits)
        return;
    seen.baud = now.baud;
    seen.twoStopBits = now.twoStopBits;
    if (port().OnFarEndLine)
        RunGuarded([&] { port().OnFarEndLine(port(), FarEndLine{int(now.baud), now.twoStopBits}); });
}

void TerminalDriver::applySettings()
{
    // The program on the far end owns a virtual side's line.
    if (m_farEndSetsLine)
        return;
    const TtyLineConfig previous = m_appliedConfig;
    try {
        configureLine();
    } catch (...) {
        // The device keeps running as it did before the refused change.
        TtyApplyConfig(m_fd, &previous);
        m_appliedConfig = previous;
        throw;
    }
    m_handshake = DtrDsrHandshake(port().FlowControl(), port().Buffers(), m_hasModemLines);
    if (port().FlowControl().ControlDtr != m_appliedControlDtr || port().FlowControl().ControlRts != m_appliedControlRts)
        setControlLines();
}

// DTR and RTS as the flow-control settings want them at open.
void TerminalDriver::setControlLines()
{
    const TVaFlowControl& flow = port().FlowControl();
    m_appliedControlDtr = flow.ControlDtr;
    m_appliedControlRts = flow.ControlRts;
    m_dtrHigh = m_handshake.dtrAtOpen();
    if (!m_hasModemLines)
        return;
    if (!setModemBits(TIOCM_DTR, m_dtrHigh) || !setModemBits(TIOCM_RTS, RtsHighAtOpen(flow)))
        failErrno("Error writing dcb", errno);
    updateInputHandshake();
}

// False with errno set on failure; a device without modem lines succeeds.
bool TerminalDriver::setModemBits(int bits, bool high)
{
    if (::ioctl(m_fd, high ? TIOCMBIS : TIOCMBIC, &bits) == 0)
        return true;
    return notSupported(errno);
}

// --- Control lines and modem status.

void TerminalDriver::setDTR(bool high)
{
    if (!setModemBits(TIOCM_DTR, high))
        failErrno("Error setting DTR", errno);
    m_dtrHigh = high;
}

void TerminalDriver::setRTS(bool high)
{
    if (!setModemBits(TIOCM_RTS, high))
        failErrno("Error setting RTS", errno);
}

void TerminalDriver::setBreak(bool on)
{
    if (::ioctl(m_fd, on ? TIOCSBRK : TIOCCBRK) != 0 && !notSupported(errno))
        failErrno("Error setting break", errno);
    m_breakOn = on;
}

bool TerminalDriver::lineState(ModemLine line) const
{
    if (!m_hasModemLines)
        return false;
    int bits = 0;
    if (::ioctl(m_fd, TIOCMGET, &bits) != 0) {
        const int error = errno;
        if (notSupported(error) || deviceGone(error))
            return false;
        failErrno("Error reading modem state", error);
    }
    switch (line) {
    case ModemLine::Cts: return bits & TIOCM_CTS;
    case ModemLine::Dsr: return bits & TIOCM_DSR;
    case ModemLine::Ring: return bits & TIOCM_RNG;
    case ModemLine::Rlsd: return bits & TIOCM_CD;
    }
    return false;
}

bool TerminalDriver::dsrHigh() const
{
    return (m_modemBits & TIOCM_DSR) != 0;
}

// Samples the modem-status inputs and flags each one that changed. Returns 0
// or the error of a device that went away.
int TerminalDriver::pollModemLines(PendingEvents& events)
{
    if (!m_hasModemLines)
        return 0;
    int bits = 0;
    if (::ioctl(m_fd, TIOCMGET, &bits) != 0) {
        const int error = errno;
        if (deviceGone(error))
            return error;
        // No modem lines after all: they read low from now on.
        m_hasModemLines = false;
        m_modemBits = 0;
        m_handshake = DtrDsrHandshake(port().FlowControl(), port().Buffers(), false);
        return 0;
    }
    const int changed = bits ^ m_modemBits;
    m_modemBits = bits;
    events.cts = changed & TIOCM_CTS;
    events.dsr = changed & TIOCM_DSR;
    events.ring = changed & TIOCM_RNG;
    events.rlsd = changed & TIOCM_CD;
    return 0;
}

// Error flags from the driver's counters since the last look: overruns, and
// whether the marked bad characters had parity or framing errors (the marks
// do not tell).
unsigned TerminalDriver::counterErrors(int badCharacters)
{
    unsigned errors = 0;
    if (m_hasCounters) {
        serial_icounter_struct now{};
        if (::ioctl(m_fd, TIOCGICOUNT, &now) == 0) {
            if (now.overrun != m_counters.overrun)
                errors |= CommError::Overrun;
            if (now.buf_overrun != m_counters.bufOverrun)
                errors |= CommError::RxOver;
            if (badCharacters > 0 && now.parity != m_counters.parity)
                errors |= CommError::RxParity;
            if (badCharacters > 0 && now.frame != m_counters.frame)
                errors |= CommError::Frame;
            m_counters = Counters(now);
        } else if (!deviceGone(errno)) {
            m_hasCounters = false;
        }
    }
    if (badCharacters > 0 && !(errors & (CommError::RxParity | CommError::Frame)))
        errors |= CommError::RxParity;
    return errors;
}

// --- Receiving.

void TerminalDriver::onReadable()
{
    const QScopedValueRollback inCallback(m_callbackDepth, m_callbackDepth + 1);
    const quint64 session = m_session;
    PendingEvents events;
    InBandDecoder::Counts marks;
    QByteArray data;
    m_decoder.setReplaceBadCharacters(port().Options().contains(coErrorChar));

    // One read a wake-up: what it brings is handled (and forwarded) at once,
    // and anything still waiting wakes the loop again. Reading until the
    // device is empty first would stall whoever writes to the other side
    // while a fast sender keeps this side busy.
    int readError = 0;
    bool endOfFile = false;
    char chunk[65536];
    ssize_t n;
    do
        n = ::read(m_fd, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n > 0 && m_appliedConfig.markLineConditions)
        m_decoder.decode(chunk, n, data, marks);
    else if (n > 0)
        data = QByteArray(chunk, n);
    else if (n == 0)
        endOfFile = true;       // hang-up: the far end of a pty closed
    else if (errno != EAGAIN)
        readError = errno;

    if (int error = pollModemLines(events); error && !readError && !endOfFile)
        readError = error;
    acceptReceived(std::move(data), events);
    events.brk = marks.breaks > 0;
    events.errors |= counterErrors(marks.badCharacters);
    port().ReportEvents(events);

    if ((readError || endOfFile) && m_fd >= 0 && m_session == session)
        reportDisconnect(readError, endOfFile);
}

void TerminalDriver::onModemTimer()
{
    const QScopedValueRollback inCallback(m_callbackDepth, m_callbackDepth + 1);
    PendingEvents events;
    const int error = pollModemLines(events);
    events.errors = counterErrors(0);
    if (error) {
        reportDisconnect(error, false);
        return;
    }
    if (m_farEndSetsLine)
        followFarEndLine();
    if (!m_hasModemLines && !m_hasCounters && !m_farEndSetsLine && m_modemTimer)
        m_modemTimer->stop();
    port().ReportEvents(events);
}

// Adds freshly received data to the input queue, after the DSR rule and
// null stripping, and flags the receive events.
void TerminalDriver::acceptReceived(QByteArray data, PendingEvents& events)
{
    if (!m_handshake.dropReceived(dsrHigh())
        && m_input.accept(std::move(data), port().Options().contains(coNullStrip), events))
        updateInputHandshake();
}

void TerminalDriver::updateInputHandshake()
{
    if (const auto level = m_handshake.dtrForQueue(m_input.size(), m_dtrHigh)) {
        if (m_hasModemLines)
            setModemBits(TIOCM_DTR, *level);
        m_dtrHigh = *level;
    }
}

int TerminalDriver::read(char* buffer, int count)
{
    const int n = m_input.read(buffer, count);
    updateInputHandshake();
    return n;
}

void TerminalDriver::purgeRead()
{
    if (int error = TtyFlush(m_fd, true, false); error && !notSupported(error))
        failErrno("Purge error", error);
    m_input.clear();
    m_decoder.reset();
    updateInputHandshake();
}

void TerminalDriver::purgeWrite()
{
    if (int error = TtyFlush(m_fd, false, true); error && !notSupported(error))
        failErrno("Purge error", error);
}

// Reports once, through the top-level error path, that the device went away
// and closes the port.
void TerminalDriver::reportDisconnect(int error, bool endOfFile, const char* what)
{
    QString message;
    if (endOfFile)
        message = QStringLiteral("Device %1 was disconnected (hang-up)").arg(port().DisplayName());
    else if (deviceGone(error))
        message = QStringLiteral("Device %1 was disconnected (%2)").arg(port().DisplayName(), ErrorNumberText(error));
    else
        message = ErrnoMessage(what, error);
    port().DeviceLost(message);
}

// --- Sending.

int TerminalDriver::write(const char* buffer, int count)
{
    ssize_t n;
    do
        n = ::write(m_fd, buffer, size_t(count));
    while (n < 0 && errno == EINTR);
    if (n >= 0)
        return int(n);
    if (errno != EAGAIN)
        reportDisconnect(errno, false, "Write error");
    return 0;
}

void TerminalDriver::watchWritable(bool on)
{
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(on);
}

qint64 TerminalDriver::driverOutQueue() const
{
    int queued = 0;
    return ::ioctl(m_fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

void TerminalDriver::pauseReading(bool paused)
{
    if (m_notifier)
        m_notifier->setEnabled(!paused);
}

} // namespace qv
