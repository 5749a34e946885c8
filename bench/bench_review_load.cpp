// Reviewing a large capture file: a 50 MB file of capture lines is loaded
// into the data display by its bulk loader, as a review does. Prints the
// seconds taken, the lines per second, and the process's peak memory over
// the file size (the memory in use before the load is printed too, as the
// baseline of the same run), then the time of a search through every line.
// Aim: under 2 s and under 2.5 times the file size. A plain program, run by hand: bench_review_load [megabytes].

#include "bench/ReviewedFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char** argv)
{
    qv::bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const QString path = QDir::temp().filePath(QStringLiteral("bench_review_load.cap"));
    const qint64 records = qv::bench::WriteCaptureFile(path, qv::bench::FileBytesArgument(argc, argv));
    const qint64 size = QFileInfo(path).size();

    qv::TDataDisplay display;
    display.resize(800, 500);
    display.show();
    QCoreApplication::processEvents();
    const double before = PeakMegabytes();

    QElapsedTimer timer;
    timer.start();
    qv::bench::LoadIntoDisplay(display, path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = PeakMegabytes();
    const double fileMb = double(size) / (1024.0 * 1024.0);

    std::printf("Review load of a %.1f MB capture file (%lld records)\n", fileMb, (long long)records);
    std::printf("  lines shown: %d\n", display.Count());
    std::printf("  %.2f s, %.0f lines/s   (aim: under 2 s)\n", seconds, double(display.Count()) / seconds);
    std::printf("  peak memory %.1f MB = %.2f x the file size   (aim: under 2.5; %.1f MB in use before the load)\n",
                peak, peak / fileMb, before);

    // A search that finds nothing reads every line once.
    display.SetDisplayOnly(false);
    display.SetCaretPosition({0, 0});
    timer.restart();
    const bool found = display.Find(QStringLiteral("NO CARRIER"), {true, false, true});
    std::printf("  search through every line (nothing found: %s): %.2f s\n", found ? "no" : "yes",
                double(timer.nsecsElapsed()) / 1e9);
    QFile::remove(path);
    return 0;
}
