// Forwarding between a network side and a pseudo-terminal side: the monitor
// engine in this process (a DevicePort on each side, both sides active, ASCII
// with terminator CR, the display at its 1000-line limit, no capture file)
// against socat relaying the same pair (socat -b 32767 TCP:... FILE:pty), in
// both ways, over
//  - raw TCP: this program is the remote device; it listens on 127.0.0.1,
//    the relay connects ("tcp://127.0.0.1:P", or socat's TCP:127.0.0.1:P)
//    and the accepted socket is the far end;
//  - RFC 2217: a real ser2net (as the tests run it) serves a pseudo-terminal
//    whose master is the far end; the engine uses its Telnet port
//    ("rfc2217://127.0.0.1:P"), socat its raw port with the same device.
//    ser2net is in both paths and moves at most 64 bytes per read (its
//    default buffers), so it sets the pace; only the engine's path has
//    Telnet escaping, on both ends, so ser2net's own CPU time is shown too.
// The other far end is the master of the relay's pty pair. Rounds alternate
// between socat and the engine, so a machine whose speed drifts treats them
// alike; each rate is the median round, each CPU figure the mean over the
// rounds: the engine's is the CPU time of the thread that runs its event
// loop, socat's and ser2net's are read from /proc in clock ticks.
// A plain program, run by hand: bench_network_forward [megabytes per relay
// and way, default 30]; needs socat and ser2net.

#include "bench/PtyTraffic.h"
#include "engine/DevicePort.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "tests/support/Ser2Net.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <numeric>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int Rounds = 5;
constexpr int DisplayLines = 1000;

enum class Way { NetworkToPty, PtyToNetwork };

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

// The remote device end of a raw TCP side: a listening socket on a free
// loopback port, and the one connection the relay makes to it.
class Listener {
public:
    Listener()
    {
        m_listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listening < 0 || ::bind(m_listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listening, 1) != 0
            || ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            Fail(QStringLiteral("cannot listen on 127.0.0.1: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (connection >= 0)
            ::close(connection);
        ::close(m_listening);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Waits for the relay's connection with the event loop running, since
    // the engine connects from there. The accepted socket blocks.
    void Accept()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        pollfd p{m_listening, POLLIN, 0};
        while (::poll(&p, 1, 10) <= 0) {
            QCoreApplication::processEvents();
            if (Clock::now() > deadline)
                Fail(QStringLiteral("the relay did not connect to 127.0.0.1:%1").arg(port));
        }
        connection = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            Fail(QStringLiteral("accept: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    quint16 port = 0;
    int connection = -1;

private:
    int m_listening = -1;
};

// User and system time of another process, from /proc/PID/stat (fields 14
// and 15, counted after the parenthesised command name); 0 for no process.
double ProcessCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// Our child process running `program`, or 0.
qint64 ChildRunning(const QByteArray& program)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid)));
            if (!pid.isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == program)
                return pid.toLongLong();
        }
    }
    return 0;
}

// A ser2net of its own for each run, serving its pseudo-terminal, whose
// master (the device's far end) is made blocking for the benchmark's
// writer.
struct Server {
    test::Ser2Net ser2net;
    qint64 pid = 0;
    Server()
    {
        if (!ser2net.ok())
            Fail(QStringLiteral("ser2net: ") + ser2net.error());
        pid = ChildRunning("ser2net");
        const int master = ser2net.device.master;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) & ~O_NONBLOCK);
    }
};

// One run's figures: the relay's CPU time is the engine's event-loop
// thread or the socat process; ser2net's is there when it is in the path.
struct Round {
    Figures figures;
    double serverCpuMsPerMb = 0;
};

// The processes whose CPU time a run reports.
struct Watched {
    qint64 relay = 0;   // socat; 0 for the engine in this process
    qint64 server = 0;  // ser2net, or 0
};

// Writes `bytes` at the far end the way starts from and reads them at the
// other, once a probe byte has come through the relay; `pump` and
// `runUntil` run the relay's event loop when it lives in this thread.
Round Measure(Way way, int networkFar, int ptyFar, qint64 bytes, Watched watched,
              const std::function<void()>& pump, const std::function<void(std::atomic<bool>&)>& runUntil)
{
    const int in = way == Way::NetworkToPty ? networkFar : ptyFar;
    const int out = way == Way::NetworkToPty ? ptyFar : networkFar;
    if (!WaitForRelay(in, out, pump))
        Fail(QStringLiteral("the relay did not pass a probe byte within 20 s"));
    const double relay0 = ProcessCpuMs(watched.relay), server0 = ProcessCpuMs(watched.server);
    Round round;
    round.figures.mbPerSecond = MeasureThroughput(in, out, runUntil, bytes, round.figures);
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    if (watched.relay)
        round.figures.relayCpuMsPerMb = (ProcessCpuMs(watched.relay) - relay0) / megabytes;
    round.serverCpuMsPerMb = (ProcessCpuMs(watched.server) - server0) / megabytes;
    return round;
}

// socat between a network address and the pty at `ptyPath`.
class Socat {
public:
    Socat(const QString& networkAddress, const QString& ptyPath)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("socat"), {QStringLiteral("-b"), QStringLiteral("32767"), networkAddress,
                                                  QStringLiteral("FILE:%1,raw,echo=0").arg(ptyPath)});
        if (!m_process.waitForStarted(20000))
            Fail(QStringLiteral("socat did not start: ") + m_process.errorString());
    }
    ~Socat()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(20000);
    }
    Socat(const Socat&) = delete;
    Socat& operator=(const Socat&) = delete;

    static QString RawAddress(quint16 port) { return QStringLiteral("TCP:127.0.0.1:%1").arg(port); }
    // ser2net's raw port: socat speaks no Telnet.
    static QString Ser2NetAddress(const test::Ser2Net& ser2net) { return RawAddress(ser2net.rawPort); }

    Round Forward(Way way, int networkFar, int ptyFar, qint64 bytes, qint64 server = 0)
    {
        return Measure(way, networkFar, ptyFar, bytes, {m_process.processId(), server}, {},
                       [](std::atomic<bool>& done) {
                           while (!done)
                               std::this_thread::sleep_for(std::chrono::milliseconds(10));
                       });
    }

private:
    QProcess m_process;
};

// The engine with the network side as DTE (port 1) and the pty as DCE
// (port 2), started.
struct EngineRig {
    MemoryDisplaySink display;
    MonitorEngine engine{std::make_unique<DevicePort>(), std::make_unique<DevicePort>()};
    EngineRig(const QString& networkName, const QString& ptyPath)
    {
        PortMap::instance().setOverride(1, networkName);
        PortMap::instance().setOverride(2, ptyPath);
        engine.SetDisplaySink(&display);
        engine.State().DisplayLines = DisplayLines;
        engine.CaptureSettings().Format = cfASCII;
        engine.CaptureSettings().Terminator = dtCR;
        engine.StartMonitoring();
        if (!engine.DTEComms().Active() || !engine.DCEComms().Active())
            Fail(QStringLiteral("the engine did not start on %1 and %2").arg(networkName, ptyPath));
    }
    ~EngineRig()
    {
        engine.StopMonitoring();
        PortMap::instance().clearOverrides();
    }

    static QString RawAddress(quint16 port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }
    static QString Ser2NetAddress(const test::Ser2Net& ser2net)
    {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(ser2net.rfc2217Port);
    }

    Round Forward(Way way, int networkFar, int ptyFar, qint64 bytes, qint64 server = 0)
    {
        const Round round = Measure(way, networkFar, ptyFar, bytes, {0, server},
                                    [] { QCoreApplication::processEvents(); }, RunEventLoop);
        if (display.Count() != DisplayLines)
            Fail(QStringLiteral("the display holds %1 lines, not its limit of %2")
                     .arg(display.Count())
                     .arg(DisplayLines));
        return round;
    }
};

// A relay, socat or the engine, between the remote device end and a pty.
template <class Relay>
Round RawTcp(Way way, qint64 bytes)
{
    PtyPair pty;
    Listener remote;
    Relay relay(Relay::RawAddress(remote.port), pty.slavePath);
    remote.Accept();
    return relay.Forward(way, remote.connection, pty.master, bytes);
}

template <class Relay>
Round ThroughSer2Net(Way way, qint64 bytes)
{
    Server server;
    PtyPair pty;
    Relay relay(Relay::Ser2NetAddress(server.ser2net), pty.slavePath);
    return relay.Forward(way, server.ser2net.device.master, pty.master, bytes, server.pid);
}

// One kind of side in one way: socat's rounds and the engine's.
struct Case {
    const char* title;
    Way way;
    Round (*socat)(Way, qint64);
    Round (*engine)(Way, qint64);
    bool throughServer;
    std::vector<Round> socatRounds, engineRounds;
};

double MedianRate(const std::vector<Round>& rounds)
{
    std::vector<double> rates;
    for (const Round& r : rounds)
        rates.push_back(r.figures.mbPerSecond);
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

double MeanOf(const std::vector<Round>& rounds, const std::function<double(const Round&)>& field)
{
    return std::accumulate(rounds.begin(), rounds.end(), 0.0,
                           [&field](double sum, const Round& r) { return sum + field(r); })
        / double(rounds.size());
}

void Report(const Case& c)
{
    const auto relayCpu = [](const Round& r) { return r.figures.relayCpuMsPerMb; };
    const auto serverCpu = [](const Round& r) { return r.serverCpuMsPerMb; };
    const double socat = MedianRate(c.socatRounds);
    const double engine = MedianRate(c.engineRounds);
    std::printf("%s\n", c.title);
    std::printf("  socat:   %8.1f MB/s   CPU %6.2f ms/MB (socat process)\n", socat, MeanOf(c.socatRounds, relayCpu));
    std::printf("  engine:  %8.1f MB/s   CPU %6.2f ms/MB (event-loop thread), %.2f ms/MB whole process "
                "(with the far ends' reader and writer)\n",
                engine, MeanOf(c.engineRounds, relayCpu),
                MeanOf(c.engineRounds, [](const Round& r) { return r.figures.processCpuMsPerMb; }));
    if (c.throughServer)
        std::printf("  ser2net: CPU %6.2f ms/MB serving socat (raw), %.2f ms/MB serving the engine (Telnet)\n",
                    MeanOf(c.socatRounds, serverCpu), MeanOf(c.engineRounds, serverCpu));
    std::printf("  engine/socat ratio: %.2f   (rounds:", engine / socat);
    for (size_t round = 0; round < c.socatRounds.size(); ++round)
        std::printf(" %.2f", c.engineRounds[round].figures.mbPerSecond / c.socatRounds[round].figures.mbPerSecond);
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 total = (argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 30LL) * 1024 * 1024;
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        Fail(QStringLiteral("socat is not on PATH"));
    // Where a relay stops before the far end has read everything, a write
    // to its socket must not end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<Case> cases{
        {"raw TCP (tcp://), network to pty", Way::NetworkToPty, RawTcp<Socat>, RawTcp<EngineRig>, false, {}, {}},
        {"raw TCP (tcp://), pty to network", Way::PtyToNetwork, RawTcp<Socat>, RawTcp<EngineRig>, false, {}, {}},
        {"RFC 2217 through ser2net (rfc2217://; socat on the raw port), network to pty", Way::NetworkToPty,
         ThroughSer2Net<Socat>, ThroughSer2Net<EngineRig>, true, {}, {}},
        {"RFC 2217 through ser2net (rfc2217://; socat on the raw port), pty to network", Way::PtyToNetwork,
         ThroughSer2Net<Socat>, ThroughSer2Net<EngineRig>, true, {}, {}},
    };
    std::printf("Network side to pty side and back: %lld MB of 64-byte CR lines per relay and way, "
                "%d alternating rounds\n",
                (long long)(total >> 20), Rounds);
    std::fflush(stdout);
    for (int round = 0; round < Rounds; ++round) {
        for (Case& c : cases) {
            c.socatRounds.push_back(c.socat(c.way, total / Rounds));
            c.engineRounds.push_back(c.engine(c.way, total / Rounds));
        }
    }
    for (const Case& c : cases)
        Report(c);
    std::printf("(engine: both sides active, ASCII, terminator CR, display at its %d-line limit, no capture file)\n",
                DisplayLines);
    return 0;
}
