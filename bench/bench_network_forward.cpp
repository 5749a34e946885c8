// Forwarding between a network side and a pseudo-terminal side: the monitor
// engine in this process (a DevicePort on each side, both sides active, ASCII
// with terminator CR, the display at its 1000-line limit, no capture file)
// against socat relaying the same pair, in both directions, over
//  - raw TCP: this program is the remote device; it listens on 127.0.0.1,
//    the relay connects ("tcp://127.0.0.1:P", or socat's TCP:127.0.0.1:P)
//    and the accepted socket is the far end;
//  - RFC 2217: a real ser2net serves a pseudo-terminal whose master is the
//    far end; the engine uses its Telnet port ("rfc2217://127.0.0.1:P"),
//    socat its raw port with the same device. ser2net is in both paths, but
//    only the engine's has Telnet in it (escaping on both ends).
// The other far end is the master of the relay's pty pair. Rounds alternate
// between socat and the engine, so a machine whose speed drifts treats them
// alike; each rate is the median round, each CPU figure the mean over the
// rounds (socat's from /proc, in clock ticks; the engine's is the CPU time
// of the thread that runs its event loop).
// A plain program, run by hand: bench_network_forward [megabytes per relay
// and direction, default 30]; needs socat and ser2net.

#include "bench/PtyTraffic.h"
#include "engine/DevicePort.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "tests/support/Ser2Net.h"

#include <QCoreApplication>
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

// A ser2net of its own for each run, serving its pseudo-terminal, whose
// master (the device's far end) is made blocking for the benchmark's
// writer.
struct Server {
    test::Ser2Net ser2net;
    Server()
    {
        if (!ser2net.ok())
            Fail(QStringLiteral("ser2net: ") + ser2net.error());
        const int master = ser2net.device.master;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) & ~O_NONBLOCK);
    }
};

// The far end a direction starts from and the one it reaches.
struct FarEnds {
    int in, out;
    FarEnds(Way way, int networkFar, int ptyFar)
        : in(way == Way::NetworkToPty ? networkFar : ptyFar),
          out(way == Way::NetworkToPty ? ptyFar : networkFar)
    {
    }
};

// socat between a network address and the pty at `ptyPath`; its CPU time
// is read from /proc, as the engine's relaying thread's is from getrusage.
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

    Figures Forward(Way way, int networkFar, int ptyFar, qint64 bytes)
    {
        const FarEnds ends(way, networkFar, ptyFar);
        if (!WaitForRelay(ends.in, ends.out))
            Fail(QStringLiteral("socat did not pass a probe byte within 20 s"));
        const double cpu0 = CpuMs();
        Figures figures;
        figures.mbPerSecond = MeasureThroughput(ends.in, ends.out,
                                                [](std::atomic<bool>& done) {
                                                    while (!done)
                                                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                                },
                                                bytes, figures);
        figures.relayCpuMsPerMb = (CpuMs() - cpu0) / (double(bytes) / (1024.0 * 1024.0));
        return figures;
    }

private:
    // User and system time from /proc/PID/stat (fields 14 and 15, counted
    // after the parenthesised command name).
    double CpuMs() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(::sysconf(_SC_CLK_TCK));
    }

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

    Figures Forward(Way way, int networkFar, int ptyFar, qint64 bytes)
    {
        const FarEnds ends(way, networkFar, ptyFar);
        if (!WaitForRelay(ends.in, ends.out, [] { QCoreApplication::processEvents(); }))
            Fail(QStringLiteral("the engine did not pass a probe byte within 20 s"));
        Figures figures;
        figures.mbPerSecond = MeasureThroughput(ends.in, ends.out, RunEventLoop, bytes, figures);
        if (display.Count() != DisplayLines)
            Fail(QStringLiteral("the display holds %1 lines, not its limit of %2").arg(display.Count()).arg(DisplayLines));
        return figures;
    }
};

QString RawName(quint16 port) { return QStringLiteral("tcp://127.0.0.1:%1").arg(port); }
QString Rfc2217Name(quint16 port) { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port); }
QString SocatTcp(quint16 port) { return QStringLiteral("TCP:127.0.0.1:%1").arg(port); }

Figures RawSocat(Way way, qint64 bytes)
{
    PtyPair pty;
    Listener remote;
    Socat socat(SocatTcp(remote.port), pty.slavePath);
    remote.Accept();
    return socat.Forward(way, remote.connection, pty.master, bytes);
}

Figures RawEngine(Way way, qint64 bytes)
{
    PtyPair pty;
    Listener remote;
    EngineRig rig(RawName(remote.port), pty.slavePath);
    remote.Accept();
    return rig.Forward(way, remote.connection, pty.master, bytes);
}

Figures Rfc2217Socat(Way way, qint64 bytes)
{
    Server server;
    PtyPair pty;
    Socat socat(SocatTcp(server.ser2net.rawPort), pty.slavePath);
    return socat.Forward(way, server.ser2net.device.master, pty.master, bytes);
}

Figures Rfc2217Engine(Way way, qint64 bytes)
{
    Server server;
    PtyPair pty;
    EngineRig rig(Rfc2217Name(server.ser2net.rfc2217Port), pty.slavePath);
    return rig.Forward(way, server.ser2net.device.master, pty.master, bytes);
}

// One kind of side in one direction: socat's rounds and the engine's.
struct Case {
    const char* title;
    Way way;
    Figures (*socat)(Way, qint64);
    Figures (*engine)(Way, qint64);
    std::vector<Figures> socatRounds, engineRounds;
};

double MedianRate(const std::vector<Figures>& rounds)
{
    std::vector<double> rates;
    for (const Figures& f : rounds)
        rates.push_back(f.mbPerSecond);
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

double MeanOf(const std::vector<Figures>& rounds, double Figures::*field)
{
    return std::accumulate(rounds.begin(), rounds.end(), 0.0,
                           [field](double sum, const Figures& f) { return sum + f.*field; })
        / double(rounds.size());
}

void Report(const Case& c)
{
    const double socat = MedianRate(c.socatRounds);
    const double engine = MedianRate(c.engineRounds);
    std::printf("%s\n", c.title);
    std::printf("  socat:   %8.1f MB/s   CPU %6.2f ms/MB (socat process)\n", socat,
                MeanOf(c.socatRounds, &Figures::relayCpuMsPerMb));
    std::printf("  engine:  %8.1f MB/s   CPU %6.2f ms/MB (event-loop thread), %.2f ms/MB whole process "
                "(with the far ends' reader and writer)\n",
                engine, MeanOf(c.engineRounds, &Figures::relayCpuMsPerMb),
                MeanOf(c.engineRounds, &Figures::processCpuMsPerMb));
    std::printf("  engine/socat ratio: %.2f   (rounds:", engine / socat);
    for (size_t round = 0; round < c.socatRounds.size(); ++round)
        std::printf(" %.2f", c.engineRounds[round].mbPerSecond / c.socatRounds[round].mbPerSecond);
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
        {"raw TCP (tcp://), network to pty", Way::NetworkToPty, RawSocat, RawEngine, {}, {}},
        {"raw TCP (tcp://), pty to network", Way::PtyToNetwork, RawSocat, RawEngine, {}, {}},
        {"RFC 2217 through ser2net (rfc2217://; socat on the raw port), network to pty", Way::NetworkToPty,
         Rfc2217Socat, Rfc2217Engine, {}, {}},
        {"RFC 2217 through ser2net (rfc2217://; socat on the raw port), pty to network", Way::PtyToNetwork,
         Rfc2217Socat, Rfc2217Engine, {}, {}},
    };
    std::printf("Network side to pty side and back: %lld MB of 64-byte CR lines per relay and direction, "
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
