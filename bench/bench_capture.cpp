// Capture throughput for short data lines, the common case: each line is a
// record (CR LF, prefix, "Rx -> ") and one piece, each its own write straight
// to the file. The capture path is measured beside a bare loop of the same
// writes to the same kind of file (a plain file in the temporary folder, on
// the local disk), and the ratio of their rates is printed at the end. Inside
// a reception the engine gathers its records into one write; the last
// benchmark shows that path with one line a reception.

#include "engine/FakeSerialPort.h"
#include "engine/MonitorEngine.h"
#include "files/CaptureController.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace qv;

const QString RecordText = QStringLiteral("\r\n10/12/03 14:05:33.123 DTE: Rx -> ");
const QString PieceText = QStringLiteral("ATZ<CR>");
const qint64 BytesPerLine = RecordText.size() + PieceText.size();
// Files are emptied (outside the timing) when they reach this size.
constexpr qint64 FileSizeCap = 32 * 1024 * 1024;

void CountLines(benchmark::State& state, qint64 lines)
{
    state.counters["records/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(lines * BytesPerLine);
}

// The capture writer alone: the engine's two calls per line.
void BM_CaptureWrites(benchmark::State& state)
{
    QTemporaryDir dir;
    MonitorEngine engine(std::make_unique<FakeSerialPort>(), std::make_unique<FakeSerialPort>());
    CaptureController capture(engine);
    const QString path = dir.filePath(QStringLiteral("bench.cap"));
    capture.OpenCaptureFile(path);
    qint64 lines = 0;
    for (auto _ : state) {
        capture.AppendCaptureText(RecordText);
        capture.AppendCaptureText(PieceText);
        if (++lines % 65536 == 0 && capture.CaptureFile().Size() > FileSizeCap) {
            state.PauseTiming();
            capture.OpenCaptureFile(path); // overwrite mode: emptied at open
            state.ResumeTiming();
        }
    }
    if (!capture.CaptureOn())
        state.SkipWithError("capture closed during the run");
    capture.CloseCaptureFile();
    CountLines(state, lines);
}
BENCHMARK(BM_CaptureWrites)->UseRealTime();

// The baseline: the same bytes written the same way (two writes per line,
// no buffering) by a bare loop.
void BM_BareWrites(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("bare.cap")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    const QByteArray record = RecordText.toLatin1();
    const QByteArray piece = PieceText.toLatin1();
    qint64 lines = 0;
    qint64 size = 0;
    for (auto _ : state) {
        size += ::write(fd, record.constData(), size_t(record.size()));
        size += ::write(fd, piece.constData(), size_t(piece.size()));
        if (++lines % 65536 == 0 && size > FileSizeCap) {
            state.PauseTiming();
            if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
                state.SkipWithError("cannot empty the file");
            size = 0;
            state.ResumeTiming();
        }
    }
    fsync(fd);
    ::close(fd);
    CountLines(state, lines);
}
BENCHMARK(BM_BareWrites)->UseRealTime();

// For context: the whole receive path of one short line on a passive side
// (read, render, display, capture).
void BM_CaptureThroughEngine(benchmark::State& state)
{
    QTemporaryDir dir;
    auto* dte = new FakeSerialPort;
    MonitorEngine engine(std::unique_ptr<SerialPort>(dte), std::make_unique<FakeSerialPort>());
    CaptureController capture(engine);
    engine.CaptureSettings().DTEMode = pmPassive;
    engine.CaptureSettings().DCEMode = pmPassive;
    engine.CaptureSettings().Terminator = dtCR;
    engine.CaptureSettings().StripTerminator = false;
    const QString path = dir.filePath(QStringLiteral("engine.cap"));
    capture.OpenCaptureFile(path);
    engine.StartMonitoring();
    qint64 lines = 0;
    for (auto _ : state) {
        dte->InjectBytes("ATZ\r");
        if (++lines % 65536 == 0 && capture.CaptureFile().Size() > FileSizeCap) {
            state.PauseTiming();
            capture.OpenCaptureFile(path);
            state.ResumeTiming();
        }
    }
    if (!capture.CaptureOn())
        state.SkipWithError("capture closed during the run");
    engine.StopMonitoring();
    // Prefix lengths vary slightly with the clock; the line count is exact.
    state.counters["records/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaptureThroughEngine)->UseRealTime();

// Keeps each benchmark's records/s for the closing comparison.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("records/s");
            if (it != run.counters.end() && !run.error_occurred)
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto capture = reporter.rates.find("BM_CaptureWrites");
    const auto bare = reporter.rates.find("BM_BareWrites");
    if (capture != reporter.rates.end() && bare != reporter.rates.end() && bare->second > 0) {
        std::printf("\nShort lines, %lld bytes per line in two writes:\n", static_cast<long long>(BytesPerLine));
        std::printf("  capture %.0f records/s (%.1f MB/s) | bare loop %.0f records/s (%.1f MB/s)"
                    " | ratio %.2f (1.00 is no overhead)\n",
                    capture->second, capture->second * double(BytesPerLine) / 1e6, bare->second,
                    bare->second * double(BytesPerLine) / 1e6, capture->second / bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
