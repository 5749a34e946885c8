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
#include "engine/DevicePort.h"
#include "files/CaptureController.h"
#include "bench/PtyTraffic.h"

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
using namespace qv::bench;

namespace {

// 100 MB unless the first argument gives another number of megabytes, sent
// in rounds that alternate between the relays, so that a machine whose speed
// drifts during the run treats them alike; each figure is the median round.
qint64 TotalBytes = 100LL * 1024 * 1024;
constexpr int Rounds = 5;
constexpr int LatencyMessages = 10000;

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

// The engine between the two pairs with the display at its line limit and,
// unless capturePath is empty, the capture file on.
// The engine on two fresh pairs, with the display at 1000 lines and CR
// ending lines.
struct EngineRig {
    PtyPair dte, dce;
    MemoryDisplaySink display;
    MonitorEngine engine{std::make_unique<DevicePort>(), std::make_unique<DevicePort>()};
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
