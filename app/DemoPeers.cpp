/*
 * Implements the demo's far ends: a modem model that turns received bytes into timed replies, a
 * non-blocking wrapper for the master end of a pseudo-terminal, and the pairing that drives both
 * from Qt timers. Bytes the monitor writes to the DCE pair reach DemoModem::Receive through
 * Received. The replies it returns are queued in DemoPeers and sent one at a time, each after its
 * own delay, by the single-shot answering timer. The typing timer walks DemoScript, sending each
 * line to the DTE pair and rearming itself with that step's pause. SetRunning clears both timers,
 * both write queues and the modem together.
 */
#include "app/DemoPeers.h"

#include "engine/SystemError.h"

#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qv {
namespace {

// Wraps a verbose result code in CR LF on both sides; ResultCode("OK") gives the six bytes CR, LF,
// O, K, CR, LF.
QByteArray ResultCode(const char* text)
{
    return QByteArray("\r\n") + text + "\r\n";
}

// Delays in milliseconds; DemoScript adds them up so that the terminal's next line follows the
// last reply its previous line caused.
constexpr int DialMs = 1500;        // from ATD to CONNECT
constexpr int BannerMs = 400;       // from CONNECT to the host's first words
constexpr int HostMs = 150;         // the host's think time for a line
constexpr int HangUpMs = 500;       // from the host's goodbye to NO CARRIER
constexpr int FirstStepMs = 500;    // from the start to the terminal's first line

// Signal quality readings, one per AT+CSQ, round and round.
constexpr int SignalReadings[] = {21, 19, 24, 17, 12, 22};

} // namespace

// --- The modem ---------------------------------------------------------------

QList<DemoReply> DemoModem::Receive(QByteArrayView bytes)
{
    QList<DemoReply> replies;
    for (const char byte : bytes) {
        // Dropping LF lets both CR LF and a bare CR end a line exactly once.
        if (byte == '\n')
            continue;
        // Bytes other than CR build up in m_line across calls, so a command split over several
        // reads still arrives as one line.
        if (byte != '\r') {
            m_line += byte;
            continue;
        }
        // std::exchange leaves m_line empty for the next line before the finished one is trimmed
        // of surrounding white space.
        const QByteArray line = std::exchange(m_line, QByteArray()).trimmed();
        // The mode is checked per line, so once ATD has set m_online, later lines in the same
        // chunk already go to the host.
        replies += m_online ? HostLine(line) : Command(line);
    }
    return replies;
}

void DemoModem::Reset()
{
    // m_signalIndex is kept, so the signal readings carry on their cycle across restarts.
    m_line.clear();
    m_online = false;
}

QList<DemoReply> DemoModem::Command(const QByteArray& line)
{
    const QByteArray command = line.toUpper();
    // Lines not starting with AT get no reply at all, not even ERROR.
    if (!command.startsWith("AT"))
        return {};
    for (const char* plain : {"AT", "ATZ", "AT&F", "ATE0", "ATH", "ATH0"})
        if (command == plain)
            return {{0, ResultCode("OK")}};
    if (command == "ATI")
        return {{0, ResultCode("QUORVANE DEMO MODEM 9600") + ResultCode("OK")}};
    if (command == "AT+CSQ") {
        const int reading = SignalReadings[m_signalIndex];
        // The index wraps by modulo: with six readings, index 5 becomes (5 + 1) % 6 = 0.
        m_signalIndex = (m_signalIndex + 1) % int(std::size(SignalReadings));
        return {{0, ResultCode(QByteArray("+CSQ: ") + QByteArray::number(reading) + ",99") + ResultCode("OK")}};
    }
    // A bare "ATD" (size 3) falls through to ERROR; any text after ATD is taken as the number
    // without checking it.
    if (command.startsWith("ATD") && command.size() > 3) {
        m_online = true;
        return {{DialMs, ResultCode("CONNECT 9600")},
                {BannerMs, "Welcome to the demo host. Type \"exit\" to hang up.\r\nlogin: "}};
    }
    return {{0, ResultCode("ERROR")}};
}

QList<DemoReply> DemoModem::HostLine(const QByteArray& line)
{
    // Host lines are compared as received, not upper-cased as commands are.
    if (line == "exit") {
        m_online = false;
        // m_online drops at once, but NO CARRIER only goes out HangUpMs after the goodbye, through
        // the reply queue.
        return {{HostMs, "Goodbye.\r\n"}, {HangUpMs, ResultCode("NO CARRIER")}};
    }
    if (line == "guest")
        return {{HostMs, "Last login: never\r\n$ "}};
    if (line == "status")
        return {{HostMs, "line 9600 8N1, 0 errors, up 3 days\r\n$ "}};
    // Every other line, an empty one included, is echoed back as an unknown command followed by a
    // new prompt.
    return {{HostMs, line + ": command not found\r\n$ "}};
}

const QList<DemoStep>& DemoScript()
{
    static const QList<DemoStep> script = {
        {"ATZ", 1000},       {"ATI", 1000},    {"AT+CSQ", 1000},  {"AT+CSQ", 1000},
        {"AT+FAX=1", 1000},  {"ATDT5551234", DialMs + BannerMs + 700},
        {"guest", 1200},     {"status", 1200}, {"exit", HostMs + HangUpMs + 1000},
    };
    return script;
}

// --- A pseudo-terminal pair ----------------------------------------------------

DemoPtyPair::DemoPtyPair()
{
    char name[256] = {};
    // cfmakeraw turns off echo, line editing and CR/LF translation, so bytes pass between the two
    // ends unchanged.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        // errno is saved first, because building the message could overwrite it.
        const int error = errno;
        throw std::runtime_error(
            QStringLiteral("Can't create the demo's pseudo-terminals (%1)").arg(ErrorNumberText(error)).toStdString());
    }
    m_devicePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_readable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    QObject::connect(m_readable.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    m_writable = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    // Writing is watched only while bytes are queued; an idle master is writable and would
    // otherwise trigger the notifier over and over.
    m_writable->setEnabled(false);
    QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] { onWritable(); });
}

DemoPtyPair::~DemoPtyPair()
{
    // The notifiers go before the descriptors are closed, so neither is left watching a closed
    // descriptor.
    m_readable.reset();
    m_writable.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

void DemoPtyPair::Send(const QByteArray& bytes)
{
    m_queued += bytes;
    m_writable->setEnabled(!m_queued.isEmpty());
}

void DemoPtyPair::onReadable()
{
    char chunk[4096];
    // Only EINTR is retried; EAGAIN means nothing more to read for now.
    ssize_t n;
    do
        n = ::read(m_master, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    // With no Received callback set, the bytes are read and discarded.
    if (n > 0 && Received)
        Received(QByteArray(chunk, n));
    // The slave end is held open here, so the pair cannot hang up; should
    // it fail all the same, it is not polled again and again.
    if (n == 0 || (n < 0 && errno != EAGAIN))
        m_readable->setEnabled(false);
}

void DemoPtyPair::onWritable()
{
    ssize_t n;
    do
        n = ::write(m_master, m_queued.constData(), size_t(m_queued.size()));
    while (n < 0 && errno == EINTR);
    // After a partial write the rest stays at the front of the queue for the next notification.
    if (n > 0)
        m_queued.remove(0, n);
    m_writable->setEnabled(!m_queued.isEmpty());
}

// --- The two peers ---------------------------------------------------------------

DemoPeers::DemoPeers()
{
    // Single-shot timers let each step choose the delay before the next one.
    m_typing.setSingleShot(true);
    QObject::connect(&m_typing, &QTimer::timeout, [this] { TypeNextStep(); });
    m_answering.setSingleShot(true);
    QObject::connect(&m_answering, &QTimer::timeout, [this] { SendNextReply(); });
    // The terminal's pair is read and what reaches it dropped: its script
    // does not depend on the answers.
    m_dce.Received = [this](const QByteArray& bytes) { QueueReplies(m_modem.Receive(bytes)); };
}

void DemoPeers::SetRunning(bool running)
{
    // A repeated call with the same value does nothing, so a running script is not restarted.
    if (running == m_running)
        return;
    m_running = running;
    // Pending replies and queued bytes are dropped before the modem is reset, so nothing from the
    // previous run reaches the monitor after a stop or restart.
    m_typing.stop();
    m_answering.stop();
    m_replies.clear();
    m_dte.DropQueued();
    m_dce.DropQueued();
    m_modem.Reset();
    m_step = 0;
    if (running)
        m_typing.start(FirstStepMs);
}

void DemoPeers::TypeNextStep()
{
    const DemoStep& step = DemoScript()[m_step];
    // The script repeats: with its nine steps, index 8 wraps to 0.
    m_step = (m_step + 1) % DemoScript().size();
    m_dte.Send(step.text + '\r');
    // The pause is counted from the moment this line is queued.
    m_typing.start(step.pauseAfterMs);
}

void DemoPeers::QueueReplies(const QList<DemoReply>& replies)
{
    m_replies += replies;
    // An idle timer is started here; while it runs, new replies wait behind earlier ones and their
    // delays count from the reply before them.
    if (!m_answering.isActive() && !m_replies.isEmpty())
        m_answering.start(m_replies.first().delayMs);
}

void DemoPeers::SendNextReply()
{
    // The timer only runs while m_replies has an entry, so takeFirst always finds one.
    m_dce.Send(m_replies.takeFirst().bytes);
    if (!m_replies.isEmpty())
        m_answering.start(m_replies.first().delayMs);
}

} // namespace qv
