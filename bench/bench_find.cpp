// Finding text in a reviewed capture file: a 50 MB capture file is loaded
// into the data display by its bulk loader, as a review does, with one line
// "NO CARRIER" at the very end and one line "CONNECT 9600" at the very top.
// Each search runs from the far end of the text to that line, so it reads
// every line once, through the display's own Find (selection and scrolling
// included). The baseline, measured in the same run, is a plain substring
// scan of the file's bytes for the same text with memmem (no lines, no case,
// no words); the ratio says what the line-by-line search with its options
// costs on top of reading the text. Each figure is the best of five runs.
// Aim: well under 1 s for every search. A plain program, run by hand:
// bench_find [megabytes].

#include "bench/ReviewedFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr int Runs = 5;

// The best time of Runs runs of work, in seconds; work returns whether it
// found what it looked for.
double BestOf(const std::function<bool()>& work)
{
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const bool found = work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
        if (!found) {
            std::fprintf(stderr, "the text was not found where it was put\n");
            std::exit(1);
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qv::bench::DefaultToOffscreen();
    QApplication app(argc, argv);
    const QString path = QDir::temp().filePath(QStringLiteral("bench_find.cap"));
    const QByteArray top("\r\n12/12/26 17:42:28.000 DCE: Rx -> CONNECT 9600<CR>");
    const QByteArray end("\r\n12/12/26 17:42:30.000 DCE: Rx -> NO CARRIER<CR>\r\n");
    const QString topFile = path + QStringLiteral(".top");
    qv::bench::WriteCaptureFile(topFile, 0, top);
    const qint64 records = qv::bench::WriteCaptureFile(path, qv::bench::FileBytesArgument(argc, argv), end);

    qv::TDataDisplay display;
    display.resize(800, 500);
    display.show();
    QCoreApplication::processEvents();
    qv::bench::LoadIntoDisplay(display, topFile);
    qv::bench::LoadIntoDisplay(display, path);
    display.SetDisplayOnly(false);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    QFile::remove(path);
    QFile::remove(topFile);

    std::printf("Find in a reviewed %.1f MB capture file (%lld records, %lld lines shown)\n",
                double(bytes.size()) / (1024.0 * 1024.0), (long long)records, (long long)display.LineCount());
    const double plain = BestOf([&bytes] {
        return memmem(bytes.constData(), size_t(bytes.size()), "NO CARRIER", 10) != nullptr;
    });
    std::printf("  plain substring scan of the file's bytes: %.4f s (baseline)\n", plain);

    const qsizetype last = display.LineCount() - 1;
    struct Search {
        const char* name;
        QString text;
        qv::SearchOptions options;
    };
    const Search searches[] = {
        {"forward, match case", QStringLiteral("NO CARRIER"), {true, true, false}},
        {"forward, any case", QStringLiteral("no carrier"), {true, false, false}},
        {"forward, any case, whole word", QStringLiteral("no carrier"), {true, false, true}},
        {"backward, any case, whole word", QStringLiteral("connect 9600"), {false, false, true}},
    };
    for (const Search& search : searches) {
        const double seconds = BestOf([&] {
            display.SetCaretPosition(search.options.forward ? qv::TextPosition{0, 0}
                                                            : qv::TextPosition{last, display.Line(last).size()});
            return display.Find(search.text, search.options)
                   && display.CaretPosition().line == (search.options.forward ? last : 1);
        });
        std::printf("  %-32s %.4f s = %5.1f x the plain scan   (aim: well under 1 s)\n", search.name, seconds,
                    seconds / plain);
    }
    return 0;
}
