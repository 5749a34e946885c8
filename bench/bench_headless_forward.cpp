// The headless program forwarding 64-byte CR lines between the far ends of
// two pseudo-terminal pairs, its standard output (the display lines) going
// to a file, beside socat relaying the same kind of links. Rounds alternate
// between the two; each figure is the median round. Aim: the headless
// program at 0.8 of socat's rate or better. A plain program, run by hand:
// bench_headless_forward [megabytes, default 30]; needs socat on PATH.

#include "bench/PtyTraffic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>

using namespace qv::bench;

namespace {

constexpr int Rounds = 5;

// Both sides active, terminator CR, no time-out, no trace actions.
const char* const Project = "[DTE]\r\nPort=1\r\nBaud=7\r\nParity=0\r\nMode=1\r\n"
                            "[DCE]\r\nPort=2\r\nBaud=7\r\nParity=0\r\nMode=1\r\n"
                            "[Capture]\r\nAppendToFile=0\r\nFormat=0\r\nRelativeTimeStamp=1\r\nTraceActions=0\r\n"
                            "[SourceMonitor]\r\nUseTimeOut=0\r\nTerminator=1\r\nTimeOut=0\r\n[UI]\r\nTheme=\r\n";

double Relay(QProcess& process, const PtyPair& dte, const PtyPair& dce, qint64 bytes)
{
    if (!process.waitForStarted(20000) || !WaitForRelay(dte.master, dce.master)) {
        std::fprintf(stderr, "the relay did not start: %s\n", process.readAllStandardError().constData());
        std::exit(1);
    }
    Figures cpu;
    const double rate = MeasureThroughput(dte.master, dce.master,
                                          [](std::atomic<bool>& done) {
                                              while (!done)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          },
                                          bytes, cpu);
    ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(20000);
    return rate;
}

double RunSocat(qint64 bytes)
{
    PtyPair dte, dce;
    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("-b"), QStringLiteral("32767"),
                                          QStringLiteral("FILE:%1,raw,echo=0").arg(dte.slavePath),
                                          QStringLiteral("FILE:%1,raw,echo=0").arg(dce.slavePath)});
    return Relay(socat, dte, dce, bytes);
}

double RunHeadless(const QTemporaryDir& folder, qint64 bytes)
{
    PtyPair dte, dce;
    QProcess headless;
    headless.setWorkingDirectory(folder.path());
    headless.setStandardOutputFile(folder.filePath(QStringLiteral("display.txt")));
    headless.start(folder.filePath(QStringLiteral("quorvane")),
                   {QStringLiteral("--headless"), QStringLiteral("--project"), QStringLiteral("bench.ccf"),
                    QStringLiteral("--port"), QStringLiteral("1=") + dte.slavePath, QStringLiteral("--port"),
                    QStringLiteral("2=") + dce.slavePath});
    return Relay(headless, dte, dce, bytes);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 total = (argc > 1 ? std::max(1LL, std::atoll(argv[1])) : 30LL) * 1024 * 1024;
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
        std::fprintf(stderr, "socat is not on PATH\n");
        return 1;
    }
    // The program in a folder of its own, so that no CONFIG.INI beside the
    // build's copy is read.
    QTemporaryDir folder;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/quorvane"));
    if (!QFile::copy(program, folder.filePath(QStringLiteral("quorvane")))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(program));
        return 1;
    }
    QFile project(folder.filePath(QStringLiteral("bench.ccf")));
    if (!project.open(QIODevice::WriteOnly) || project.write(Project) < 0)
        return 1;
    project.close();

    std::printf("Headless program and socat, %lld MB of 64-byte CR lines over two pty pairs, %d alternating rounds\n",
                (long long)(total >> 20), Rounds);
    std::vector<double> socat, headless;
    for (int round = 0; round < Rounds; ++round) {
        socat.push_back(RunSocat(total / Rounds));
        headless.push_back(RunHeadless(folder, total / Rounds));
    }
    std::printf("  socat:    %8.1f MB/s\n", Median(socat));
    std::printf("  headless: %8.1f MB/s   (standard output to a file, %.1f MB written in the last round)\n",
                Median(headless),
                double(QFileInfo(folder.filePath(QStringLiteral("display.txt"))).size()) / (1024.0 * 1024.0));
    std::printf("  headless/socat ratio: %.2f   (aim: 0.8 or more)\n", Median(headless) / Median(socat));
    return 0;
}
