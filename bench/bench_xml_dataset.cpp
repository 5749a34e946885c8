// Saving and loading a keyword table as an XML data packet: rows per second
// for both, and the load time at 10,000 and 100,000 rows side by side (the
// reader must stay linear in the file size).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "highlight/MemTable.h"
#include "highlight/HighlightTables.h"
#include "highlight/XMLDataset.h"

using namespace qv;

namespace {

// The keyword table's columns, filled with `rows` keywords.
void fillKeywords(MemTable& t, int rows)
{
    // The columns are defined before the table is opened, and each row is appended, filled and
    // posted in turn. Field 1 holds "&" and "<" in every row, so the writer has to escape text on
    // each one.
    DefineKeywordTable(t);
    t.open();
    for (int i = 0; i < rows; ++i) {
        t.append();
        t.field(0).setAsBoolean(true);
        t.field(1).setAsText("KEYWORD & <" + QByteArray::number(i) + ">");
        t.field(2).setAsInteger(i % 50);
        // Fields 3 to 10 are set when (i + b) is a multiple of 3; for row 0 that is fields 3, 6
        // and 9.
        for (int b = 3; b < 11; ++b)
            t.field(b).setAsBoolean((i + b) % 3 == 0);
        t.field(11).setAsInteger(255);
        t.field(12).setAsInteger(16777215);
        t.field(13).setAsInteger(1);
        t.post();
    }
}

// Each row count gets its own file, such as HKeyWords_10000.XML, so the two sizes never overwrite
// each other's packet.
QString packetFile(const QTemporaryDir& dir, int rows)
{
    return dir.filePath(QStringLiteral("HKeyWords_%1.XML").arg(rows));
}

QTemporaryDir& workDir()
{
    // A function-local static gives one temporary directory for the whole run, shared by both
    // benchmarks and printLinearity, and removed when the program ends.
    static QTemporaryDir dir;
    return dir;
}

void BM_SaveKeywords(benchmark::State& state)
{
    const int rows = int(state.range(0));
    MemTable t;
    fillKeywords(t, rows);
    XMLDataset store;
    store.setDataSet(&t);
    const QString path = packetFile(workDir(), rows);
    // The table is filled once, outside the timed loop, and every iteration rewrites the same
    // file.
    for (auto _ : state)
        store.saveToFile(path);
    // kIsRate divides by the elapsed time, so rows times iterations gives rows per second.
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_LoadKeywords(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString path = packetFile(workDir(), rows);
    {
        MemTable t;
        fillKeywords(t, rows);
        XMLDataset store;
        store.setDataSet(&t);
        store.saveToFile(path);
    }
    for (auto _ : state) {
        // Each iteration starts from a fresh, empty table and store. DoNotOptimize keeps the
        // loaded row count from being discarded.
        MemTable t;
        XMLDataset store;
        store.setDataSet(&t);
        store.loadFromFile(path);
        benchmark::DoNotOptimize(t.recordCount());
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SaveKeywords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadKeywords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Best of three loads, in milliseconds.
double loadMs(const QString& path)
{
    // The 1e300 start means the first load always replaces it.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        MemTable t;
        XMLDataset store;
        store.setDataSet(&t);
        QElapsedTimer timer;
        timer.start();
        store.loadFromFile(path);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

void printLinearity()
{
    // The second size has ten times the rows, so a linear reader gives a ratio near 10; for
    // example, 12 ms and 120 ms print 10.00.
    const int sizes[] = {10000, 100000};
    double ms[2];
    for (int i = 0; i < 2; ++i) {
        const QString path = packetFile(workDir(), sizes[i]);
        MemTable t;
        fillKeywords(t, sizes[i]);
        XMLDataset store;
        store.setDataSet(&t);
        store.saveToFile(path);
        ms[i] = loadMs(path);
    }
    std::printf("\nLoad time: %d rows %.1f ms | %d rows %.1f ms | ratio %.2f (10.00 is linear)\n", sizes[0],
                ms[0], sizes[1], ms[1], ms[1] / ms[0]);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This runs after the registered benchmarks, outside the library's timing.
    printLinearity();
    return 0;
}
