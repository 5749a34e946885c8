// Forwarding through the monitor engine against a bare relay, both between
// the far ends of two pseudo-terminal pairs: throughput over 100 MB with the
// CPU time each spends per megabyte, the one-way latency of 1-byte messages,
// the engine's throughput once more with the capture file off, the reply
// latency while the other direction is backed up behind a far end that reads
// nothing, and the rendering and line-assembly rate on its own. Prints its figures; a plain
// program, run by hand.

#include "engine/LineAssembly.h"
#include "engine/MemorySinks.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/TermiosSerialPort.h"
#include "files/CaptureController.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace qv;
using Clock = std::chrono::steady_clock;

namespace {

// 100 MB unless the first argument gives another number of megabytes, sent
// in rounds that alternate between the relays, so that a machine whose speed
// drifts during the run treats them alike; each figure is the median round.
qint64 TotalBytes = 100LL * 1024 * 1024;
constexpr int Rounds = 5;
constexpr int LatencyMessages = 10000;

struct PtyPair {
    int master = -1, slave = -1;
    QString slavePath;
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        slavePath = QString::fromLocal8Bit(name);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
    }
    ~PtyPair()
    {
        ::close(master);
        ::close(slave);
    }
};

void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            std::perror("write");
            return;
        }
    }
}

// Lines of 63 printable characters and a CR.
QByteArray TrafficBlock()
{
    QByteArray block;
    for (int line = 0; line < 1024; ++line) {
        for (int i = 0; i < 63; ++i)
            block.append(char('!' + (line + i) % 90));
        block.append('\r');
    }
    return block;
}

struct Figures {
    double mbPerSecond = 0;
    double relayCpuMsPerMb = 0, processCpuMsPerMb = 0;
    double medianUs = 0, p99Us = 0;
};

// CPU time, user and system, of the calling thread or the whole process.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Writes `bytes` at one far end and reads them at the other while `runUntil`
// keeps the relay going on this thread; fills in the CPU time per megabyte.
double MeasureThroughput(int inFar, int outFar, const std::function<void(std::atomic<bool>&)>& runUntil,
                         qint64 bytes, Figures& cpu)
{
    const QByteArray block = TrafficBlock();
    std::atomic<bool> done{false};
    std::atomic<qint64> received{0};
    const double relayCpu0 = CpuMs(RUSAGE_THREAD), processCpu0 = CpuMs(RUSAGE_SELF);
    const auto start = Clock::now();
    Clock::time_point end;
    std::thread writer([&] {
        for (qint64 sent = 0; sent < bytes; sent += block.size())
            WriteAll(inFar, block.constData(), size_t(block.size()));
    });
    std::thread reader([&] {
        std::vector<char> buffer(65536);
        while (received < bytes) {
            pollfd p{outFar, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(outFar, buffer.data(), buffer.size());
            if (n > 0)
                received += n;
        }
        end = Clock::now();
        done = true;
    });
    runUntil(done);
    const double megabytes = double(bytes) / (1024.0 * 1024.0);
    cpu.relayCpuMsPerMb = (CpuMs(RUSAGE_THREAD) - relayCpu0) / megabytes;
    writer.join();
    reader.join();
    cpu.processCpuMsPerMb = (CpuMs(RUSAGE_SELF) - processCpu0) / megabytes;
    const double seconds = std::chrono::duration<double>(end - start).count();
    return megabytes / seconds;
}

// One byte at a time: the time from writing it at one far end to reading it
// at the other.
void MeasureLatency(int inFar, int outFar, const std::function<void(std::atomic<bool>&)>& runUntil, Figures& out)
{
    std::atomic<bool> done{false};
    std::vector<double> us;
    us.reserve(LatencyMessages);
    std::thread probe([&] {
        char byte = '\r';
        char sink[64];
        for (int i = 0; i < LatencyMessages; ++i) {
            const auto t0 = Clock::now();
            WriteAll(inFar, &byte, 1);
            pollfd p{outFar, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) {
                std::fprintf(stderr, "latency probe timed out\n");
                break;
            }
            (void)!::read(outFar, sink, sizeof sink);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
        done = true;
    });
    runUntil(done);
    probe.join();
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        out.medianUs = us[us.size() / 2];
        out.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
}

// The bare relay: read one pty, write the other, nothing else.
void BareRelay(int from, int to, std::atomic<bool>& done)
{
    std::vector<char> buffer(32767);
    while (!done) {
        pollfd p{from, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n > 0)
            WriteAll(to, buffer.data(), size_t(n));
    }
}

// Throughput over `bytes`, and the latency too when `withLatency` is set.
Figures RunBare(qint64 bytes, bool withLatency)
{
    PtyPair dte, dce;
    Figures f;
    auto relay = [&](std::atomic<bool>& done) { BareRelay(dte.slave, dce.slave, done); };
    if (bytes > 0)
        f.mbPerSecond = MeasureThroughput(dte.master, dce.master, relay, bytes, f);
    if (withLatency)
        MeasureLatency(dte.master, dce.master, relay, f);
    return f;
}

// The program's event loop: it sleeps until a port or timer needs it. The
// tick looks at `done` as often as the bare relay's poll time-out does.
void RunEventLoop(std::atomic<bool>& done)
{
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    tick.start(20);
    loop.exec();
}

// The engine between the two pairs with the display at its line limit and,
// unless capturePath is empty, the capture file on.
// The engine on two fresh pairs, with the display at 1000 lines and CR
// ending lines.
struct EngineRig {
    PtyPair dte, dce;
    MemoryDisplaySink display;
    MonitorEngine engine{std::make_unique<TermiosSerialPort>(), std::make_unique<TermiosSerialPort>()};
    EngineRig()
    {
        PortMap::instance().setOverride(1, dte.slavePath);
        PortMap::instance().setOverride(2, dce.slavePath);
        engine.SetDisplaySink(&display);
        engine.State().DisplayLines = 1000;
        engine.CaptureSettings().Terminator = dtCR;
    }
    ~EngineRig() { PortMap::instance().clearOverrides(); }
};

Figures RunEngine(const QString& capturePath, qint64 bytes, bool withLatency)
{
    EngineRig rig;
    PtyPair& dte = rig.dte;
    PtyPair& dce = rig.dce;
    MonitorEngine& engine = rig.engine;
    MemoryDisplaySink& display = rig.display;
    engine.CaptureSettings().Format = cfASCII;
    engine.CaptureSettings().DCEMode = pmPassive;

    // The program's own capture writer, one write per piece.
    const bool captureOn = !capturePath.isEmpty();
    CaptureController capture(engine);
    if (captureOn) {
        QFile::remove(capturePath);
        capture.OpenCaptureFile(capturePath);
        if (!engine.CaptureOn()) {
            std::fprintf(stderr, "cannot open the capture file %s\n", qPrintable(capturePath));
            std::exit(1);
        }
    }
    engine.StartMonitoring();

    Figures f;
    if (bytes > 0)
        f.mbPerSecond = MeasureThroughput(dte.master, dce.master, RunEventLoop, bytes, f);
    if (withLatency)
        MeasureLatency(dte.master, dce.master, RunEventLoop, f);
    engine.StopMonitoring();
    if (display.Count() != 1000) {
        std::fprintf(stderr, "the display holds %d lines, not its limit of 1000\n", display.Count());
        std::exit(1);
    }
    return f;
}

// The DCE-to-DTE latency while the DTE-to-DCE direction is backed up: a
// flood of BackedUpBytes goes to a DCE far end that reads nothing, so it
// waits in the engine's output queue, and the replies must not wait behind it.
constexpr qint64 BackedUpBytes = 2LL * 1024 * 1024;

Figures RunEngineBackedUp(qint64& stillQueued)
{
    EngineRig rig;
    rig.engine.StartMonitoring();
    const QByteArray block = TrafficBlock();
    std::thread flood([&] {
        for (qint64 sent = 0; sent < BackedUpBytes; sent += block.size())
            WriteAll(rig.dte.master, block.constData(), size_t(block.size()));
    });
    Figures f;
    MeasureLatency(rig.dce.master, rig.dte.master, RunEventLoop, f);
    flood.join();
    stillQueued = rig.engine.DCEComms().OutQueue();
    rig.engine.StopMonitoring();
    return f;
}

// The round with the median rate, with its CPU figures.
Figures Median(std::vector<Figures> rounds)
{
    std::sort(rounds.begin(), rounds.end(),
              [](const Figures& a, const Figures& b) { return a.mbPerSecond < b.mbPerSecond; });
    return rounds[rounds.size() / 2];
}

double AssemblyRate(TCaptureFormat format)
{
    const QByteArray block = TrafficBlock().left(32768);
    TMonitorState state;
    state.CaptureSettings.Format = format;
    state.CaptureSettings.Terminator = dtCR;
    LineParts parts;
    qint64 bytes = 0;
    const auto start = Clock::now();
    while (bytes < 256LL * 1024 * 1024) {
        std::memcpy(state.FRxBuffer.data(), block.constData(), size_t(block.size()));
        state.FRxCount = int(block.size());
        AssembleLines(state, false, parts);
        bytes += block.size() - state.FRxCount;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return double(bytes) / (1024.0 * 1024.0) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        TotalBytes = std::max(1LL, std::atoll(argv[1])) * 1024 * 1024;
    const QString capturePath = QDir::temp().filePath(QStringLiteral("bench_engine_forward.cap"));

    std::printf("Forwarding %lld MB far end to far end over two pty pairs, in %d alternating rounds\n",
                (long long)(TotalBytes >> 20), Rounds);
    const qint64 roundBytes = TotalBytes / Rounds;
    std::vector<Figures> bareRounds, engineRounds, noCaptureRounds;
    for (int round = 0; round < Rounds; ++round) {
        bareRounds.push_back(RunBare(roundBytes, false));
        engineRounds.push_back(RunEngine(capturePath, roundBytes, false));
        noCaptureRounds.push_back(RunEngine(QString(), roundBytes, false));
    }
    Figures bare = Median(bareRounds);
    Figures eng = Median(engineRounds);
    const Figures noCapture = Median(noCaptureRounds);
    const Figures bareLatency = RunBare(0, true);
    const Figures engineLatency = RunEngine(capturePath, 0, true);
    std::printf("  bare relay:  %8.1f MB/s   latency median %7.1f us  p99 %7.1f us\n", bare.mbPerSecond,
                bareLatency.medianUs, bareLatency.p99Us);
    std::printf("  engine:      %8.1f MB/s   latency median %7.1f us  p99 %7.1f us\n", eng.mbPerSecond,
                engineLatency.medianUs, engineLatency.p99Us);
    std::printf("  (engine: ASCII, terminator CR, display at its 1000-line limit, capture file on)\n");
    std::printf("  engine/bare throughput ratio: %.2f   (rounds:", eng.mbPerSecond / bare.mbPerSecond);
    for (int round = 0; round < Rounds; ++round)
        std::printf(" %.2f", engineRounds[size_t(round)].mbPerSecond / bareRounds[size_t(round)].mbPerSecond);
    std::printf(")\n");
    std::printf("  CPU per MB, relaying thread / whole process: bare %.2f / %.2f ms, engine %.2f / %.2f ms\n",
                bare.relayCpuMsPerMb, bare.processCpuMsPerMb, eng.relayCpuMsPerMb, eng.processCpuMsPerMb);
    // Two separate runs: the difference of their percentiles can come out
    // below zero when the relay's run met more scheduling noise.
    std::printf("  added one-way latency (engine minus bare, per percentile): median %+.1f us, p99 %+.1f us\n",
                engineLatency.medianUs - bareLatency.medianUs, engineLatency.p99Us - bareLatency.p99Us);
    // The same without the capture file, to show what its writes cost.
    std::printf("  engine, capture file off (display on): %8.1f MB/s   ratio to bare %.2f   CPU per MB %.2f / %.2f ms\n",
                noCapture.mbPerSecond, noCapture.mbPerSecond / bare.mbPerSecond, noCapture.relayCpuMsPerMb,
                noCapture.processCpuMsPerMb);

    qint64 stillQueued = 0;
    const Figures backedUp = RunEngineBackedUp(stillQueued);
    // Capture off here, so set it against the bare relay, not the engine's
    // latency above.
    std::printf("  engine, replies while the other direction is backed up (%lld KiB queued at the end, capture off):\n"
                "               latency median %7.1f us  p99 %7.1f us\n",
                (long long)(stillQueued >> 10), backedUp.medianUs, backedUp.p99Us);

    std::printf("RenderByte + AssembleLines (64-byte lines, terminator CR)\n");
    std::printf("  ASCII: %8.1f MB/s\n", AssemblyRate(cfASCII));
    std::printf("  Hex:   %8.1f MB/s\n", AssemblyRate(cfHex));
    QFile::remove(capturePath);
    QFile::remove(CaptureController::CompanionFileName(capturePath));
    return 0;
}
