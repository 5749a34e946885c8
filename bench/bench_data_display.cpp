// The data display under a steady stream of receive events at its line
// limit: each event adds a line, extends it, drops the oldest line and
// scrolls to the end, inside one update. The baseline lays the whole text out
// again for each event, as a display that rebuilds its text would; the ratio
// shows what block-wise editing saves.

#include "ui/DataDisplay.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int LineLimit = 1000;

QString SampleLine(int i)
{
    return QStringLiteral("12/12/26 17:42:29.%1 DTE: Rx -> AT+CSQ<CR>").arg(i % 1000, 3, 10, QLatin1Char('0'));
}

void BM_DataDisplayReceiveEvent(benchmark::State& state)
{
    qv::TDataDisplay display;
    display.resize(800, 400);
    display.show();
    for (int i = 0; i < LineLimit; ++i)
        display.AddLine(SampleLine(i));
    int n = LineLimit;
    for (auto _ : state) {
        {
            qv::DisplayUpdate update(display);
            display.AddLine(SampleLine(n++));
            display.AppendToLastLine(QStringLiteral(" +CSQ: 21,99"));
            while (display.Count() > LineLimit)
                display.DeleteFirstLine();
            display.ScrollToEnd();
        }
        display.repaint();
    }
    state.counters["lines"] = display.Count();
}
BENCHMARK(BM_DataDisplayReceiveEvent)->Unit(benchmark::kMicrosecond);

void BM_WholeTextRebuildBaseline(benchmark::State& state)
{
    QPlainTextEdit display;
    display.setFont(qv::TDataDisplay::DefaultFont());
    display.setLineWrapMode(QPlainTextEdit::NoWrap);
    display.resize(800, 400);
    display.show();
    QStringList lines;
    for (int i = 0; i < LineLimit; ++i)
        lines << SampleLine(i);
    int n = LineLimit;
    for (auto _ : state) {
        lines << SampleLine(n++) + QStringLiteral(" +CSQ: 21,99");
        lines.removeFirst();
        display.setPlainText(lines.join(u'\n'));
        display.moveCursor(QTextCursor::End);
        display.repaint();
    }
}
BENCHMARK(BM_WholeTextRebuildBaseline)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the baseline's time per event over the
// display's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (name.find("BM_DataDisplayReceiveEvent") == 0)
                m_display = run.GetAdjustedRealTime();
            else if (name.find("BM_WholeTextRebuildBaseline") == 0)
                m_baseline = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_display > 0 && m_baseline > 0)
            std::printf("whole-text rebuild / block-wise display: %.1fx\n", m_baseline / m_display);
    }

private:
    double m_display = 0;
    double m_baseline = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
