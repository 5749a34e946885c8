// The real main window, offscreen, forwarding 64-byte CR lines between the
// far ends of two pseudo-terminal pairs with its data display at a 1000-line
// limit, the capture file on and a 50-keyword theme in force, beside a bare
// relay loop over the same kind of pairs. Rounds alternate between the two
// so that a machine whose speed drifts treats them alike; each figure is the
// median round. Aim: the window at half the relay's rate or better. A plain
// program, run by hand: bench_window_forward [megabytes, default 20].

#include "bench/PtyTraffic.h"
#include "engine/MonitorEngine.h"
#include "engine/PortMap.h"
#include "engine/DevicePort.h"
#include "files/CaptureController.h"
#include "ui/DataDisplay.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int Rounds = 3;
constexpr int DisplayLines = 1000;

// Fifty keywords of the kinds a modem theme holds, some never seen in the
// traffic, some in it.
void PutThemeInForce(TDataDisplay& display)
{
    display.Keywords().Clear();
    for (int i = 0; i < 50; ++i) {
        TKeyword keyword;
        keyword.text = i % 5 == 0 ? QString(QChar(u'!' + i)) + QChar(u'"' + i) : QStringLiteral("AT+K%1").arg(i);
        keyword.options = i % 2 ? koWholeWordOnly : koMatchCase;
        keyword.style = quint8(i % 3 == 0 ? ksBold : ksHighlight);
        keyword.fgColor = 0x0000FF;
        keyword.bgColor = 0xFFFF00;
        display.Keywords().Add(keyword);
    }
    display.ApplyKeywords();
}

double RunBare(qint64 bytes)
{
    PtyPair dte, dce;
    Figures cpu;
    return MeasureThroughput(dte.master, dce.master,
                             [&](std::atomic<bool>& done) { BareRelay(dte.slave, dce.slave, done); }, bytes, cpu);
}

double RunWindow(const QString& capturePath, qint64 bytes)
{
    PtyPair dte, dce;
    PortMap::instance().setOverride(1, dte.slavePath);
    PortMap::instance().setOverride(2, dce.slavePath);
    TfrmMain window(std::make_unique<DevicePort>(), std::make_unique<DevicePort>());
    window.show();
    QCoreApplication::processEvents();
    MonitorEngine& engine = window.Engine();
    engine.State().DisplayLines = DisplayLines;
    engine.CaptureSettings().Format = cfASCII;
    engine.CaptureSettings().Terminator = dtCR;
    engine.CaptureSettings().DCEMode = pmPassive;
    PutThemeInForce(window.lbxComms());

    QFile::remove(capturePath);
    window.Capture().OpenCaptureFile(capturePath);
    if (!engine.CaptureOn()) {
        std::fprintf(stderr, "cannot open the capture file %s\n", qPrintable(capturePath));
        std::exit(1);
    }
    window.ButtonOpenClick();
    if (!engine.DTEComms().Active() || !engine.DCEComms().Active()) {
        std::fprintf(stderr, "the window did not start on the two pairs\n");
        std::exit(1);
    }
    Figures cpu;
    const double rate = MeasureThroughput(dte.master, dce.master, RunEventLoop, bytes, cpu);
    window.ButtonCloseClick();
    if (window.lbxComms().Count() != DisplayLines) {
        std::fprintf(stderr, "the display holds %d lines, not its limit of %d\n", window.lbxComms().Count(),
                     DisplayLines);
        std::exit(1);
    }
    window.Capture().CloseCaptureFile();
    PortMap::instance().clearOverrides();
    return rate;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 total = (argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 20LL) * 1024 * 1024;
    const QString capturePath = QDir::temp().filePath(QStringLiteral("bench_window_forward.cap"));

    std::printf("The main window forwarding %lld MB of 64-byte CR lines over two pty pairs, %d alternating rounds\n",
                (long long)(total >> 20), Rounds);
    std::vector<double> bare, window;
    for (int round = 0; round < Rounds; ++round) {
        bare.push_back(RunBare(total / Rounds));
        window.push_back(RunWindow(capturePath, total / Rounds));
    }
    std::printf("  bare relay: %8.1f MB/s\n", Median(bare));
    std::printf("  window:     %8.1f MB/s   (display at %d lines, capture on, 50 keywords)\n", Median(window),
                DisplayLines);
    std::printf("  window/bare ratio: %.2f   (aim: 0.5 or more)\n", Median(window) / Median(bare));
    QFile::remove(capturePath);
    QFile::remove(CaptureController::CompanionFileName(capturePath));
    return 0;
}
