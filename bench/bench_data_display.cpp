// Painting the data display: one screenful, with a 50-keyword theme in force
// and without one, over 1,000 and over 1,000,000 lines. Only the lines in
// view are read and matched, so neither the theme nor the number of lines
// should change much; the ratios printed at the end show by how much. The
// receive-event benchmark adds a line at the display's line limit as the
// engine does for each reception.

#include "ui/DataDisplay.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <map>

namespace {

QString SampleLine(int i)
{
    return QStringLiteral("12/12/26 17:42:29.%1 %2: Rx -> AT+CSQ<CR> +CSQ: 21,99 OK ERROR CONNECT 9600")
        .arg(i % 1000, 3, 10, QLatin1Char('0'))
        .arg(i % 2 ? QStringLiteral("DCE") : QStringLiteral("DTE"));
}

void PutTheme(qv::TDataDisplay& display)
{
    for (int i = 0; i < 50; ++i) {
        qv::TKeyword keyword;
        // A few that occur in every line, the rest that do not.
        static const char* const common[] = {"OK", "ERROR", "CONNECT", "DTE", "DCE", "CSQ"};
        keyword.text = i < 6 ? QString::fromLatin1(common[i]) : QStringLiteral("KEYWORD%1").arg(i);
        keyword.options = i % 2 ? qv::koWholeWordOnly : qv::koMatchCase;
        keyword.style = quint8(i % 3 == 0 ? qv::ksBold : qv::ksHighlight);
        keyword.fgColor = 0x0000FF;
        keyword.bgColor = 0x00FFFF;
        display.Keywords().Add(keyword);
    }
    display.ApplyKeywords();
}

// Arguments: number of lines, whether the theme is in force.
void BM_PaintScreenful(benchmark::State& state)
{
    qv::TDataDisplay display;
    display.resize(1000, 600);
    display.show();
    display.BeginUpdate();
    for (int i = 0; i < state.range(0); ++i)
        display.AddLine(SampleLine(i));
    display.EndUpdate();
    if (state.range(1))
        PutTheme(display);
    QCoreApplication::processEvents();
    for (auto _ : state)
        display.viewport()->repaint();
}
BENCHMARK(BM_PaintScreenful)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->ArgNames({"lines", "theme"})
    ->Unit(benchmark::kMicrosecond);

void BM_DataDisplayReceiveEvent(benchmark::State& state)
{
    constexpr int LineLimit = 1000;
    qv::TDataDisplay display;
    display.resize(800, 400);
    display.show();
    PutTheme(display);
    for (int i = 0; i < LineLimit; ++i)
        display.AddLine(SampleLine(i));
    int n = LineLimit;
    for (auto _ : state) {
        qv::DisplayUpdate update(display);
        display.AddLine(SampleLine(n++));
        display.AppendToLastLine(QStringLiteral(" +CSQ: 21,99"));
        while (display.Count() > LineLimit)
            display.DeleteFirstLine();
        display.ScrollToEnd();
    }
}
BENCHMARK(BM_DataDisplayReceiveEvent)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the paint time with the theme over the time
// without, and over a million lines against a thousand.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto time = [this](const char* name) { return m_times.count(name) ? m_times[name] : 0.0; };
        const double plain = time("BM_PaintScreenful/lines:1000/theme:0");
        const double themed = time("BM_PaintScreenful/lines:1000/theme:1");
        const double million = time("BM_PaintScreenful/lines:1000000/theme:1");
        if (plain > 0 && themed > 0)
            std::printf("screenful with 50 keywords / without: %.2fx\n", themed / plain);
        if (themed > 0 && million > 0)
            std::printf("screenful over 1,000,000 lines / over 1,000 (theme on): %.2fx\n", million / themed);
    }

private:
    std::map<std::string, double> m_times;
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
