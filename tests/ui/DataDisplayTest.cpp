// The data display and the trace panel as the engine's sinks: the same
// line semantics as the in-memory sinks, batched repaints, display-only mode
// and the keyword list.

#include "engine/MemorySinks.h"
#include "ui/DataDisplay.h"
#include "ui/TracePanel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <functional>

namespace qv {
namespace {

using Step = std::function<void(DisplaySink&)>;

// Every edit sequence must leave the widget holding what the in-memory
// display holds.
TEST(DataDisplayTest, LineOperationsMatchTheInMemoryDisplay)
{
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"append to empty adds a line", {[](DisplaySink& d) { d.AppendToLastLine("a"); }}},
        {"add and extend",
         {[](DisplaySink& d) { d.AddLine("12:00 DTE: Rx -> "); },
          [](DisplaySink& d) { d.AppendToLastLine("AT"); }, [](DisplaySink& d) { d.AppendToLastLine("Z"); }}},
        {"delete first of three",
         {[](DisplaySink& d) { d.AddLine("1"); }, [](DisplaySink& d) { d.AddLine("2"); },
          [](DisplaySink& d) { d.AddLine("3"); }, [](DisplaySink& d) { d.DeleteFirstLine(); }}},
        {"delete the only line, then add",
         {[](DisplaySink& d) { d.AddLine("1"); }, [](DisplaySink& d) { d.DeleteFirstLine(); },
          [](DisplaySink& d) { d.AddLine("2"); }}},
        {"empty lines count",
         {[](DisplaySink& d) { d.AddLine(""); }, [](DisplaySink& d) { d.AddLine(""); },
          [](DisplaySink& d) { d.AppendToLastLine("x"); }}},
        {"clear inside an update",
         {[](DisplaySink& d) { d.BeginUpdate(); }, [](DisplaySink& d) { d.AddLine("1"); },
          [](DisplaySink& d) { d.Clear(); }, [](DisplaySink& d) { d.AddLine("2"); },
          [](DisplaySink& d) { d.EndUpdate(); }}},
        {"delete from empty", {[](DisplaySink& d) { d.DeleteFirstLine(); }}},
    };
    for (const auto& [name, steps] : cases) {
        TDataDisplay display;
        MemoryDisplaySink expected;
        for (const Step& step : steps) {
            step(display);
            step(expected);
        }
        EXPECT_EQ(display.Lines(), expected.lines) << name;
        EXPECT_EQ(display.Count(), expected.Count()) << name;
        EXPECT_EQ(display.LastLine(), expected.LastLine()) << name;
    }
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST(DataDisplayTest, OneUpdateIsPaintedOnceAndFollowsTheEnd)
{
    TDataDisplay display;
    display.resize(400, 200);
    display.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
    PaintCounter counter;
    display.viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;

    display.BeginUpdate();
    for (int i = 0; i < 500; ++i) {
        display.AddLine(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
    }
    display.DeleteFirstLine();
    display.ScrollToEnd();
    EXPECT_EQ(counter.paints, 0) << "nothing is painted inside an update";
    display.EndUpdate();
    QTest::qWait(50);
    EXPECT_LE(counter.paints, 2);
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(display.Count(), 499);
    EXPECT_EQ(display.verticalScrollBar()->value(), display.verticalScrollBar()->maximum());
    EXPECT_GT(display.verticalScrollBar()->maximum(), 0);
}

TEST(DataDisplayTest, DisplayOnlyAllowsNoSelectionButTheTextStaysReadOnlyAfterwards)
{
    TDataDisplay display;
    display.AddLine("12:00:00 DTE: Rx -> ATZ");
    EXPECT_TRUE(display.DisplayOnly()) << "from program start";
    EXPECT_EQ(display.textInteractionFlags(), Qt::NoTextInteraction);
    display.SetDisplayOnly(false);
    EXPECT_TRUE(display.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(display.isReadOnly());
    display.selectAll();
    display.SetDisplayOnly(true);
    EXPECT_FALSE(display.textCursor().hasSelection());
}

TEST(DataDisplayTest, DefaultFontIsAMonospaceFamilyAtEightPoints)
{
    const QFont font = TDataDisplay::DefaultFont();
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(QFontDatabase::isFixedPitch(font.family())) << font.family().toStdString();
    if (QFontDatabase::families().contains("Courier New")) {
        EXPECT_EQ(font.family(), "Courier New");
    }
}

TEST(DataDisplayTest, TracePanelDefaultFontIsAProportionalSansFamilyAtEightPoints)
{
    const QFont font = TTracePanel::DefaultFont();
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_EQ(font.styleHint(), QFont::SansSerif);
    EXPECT_FALSE(QFontDatabase::isFixedPitch(font.family())) << font.family().toStdString();
    EXPECT_FALSE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    if (QFontDatabase::families().contains("Arial")) {
        EXPECT_EQ(font.family(), "Arial");
    }
    EXPECT_EQ(TTracePanel().font(), font);
}

TEST(DataDisplayTest, KeywordsColourWholeWordsOnly)
{
    TDataDisplay display;
    display.AddLine("DTE: Rx -> OK ERROR OKAY");
    display.SetKeywords({{"OK", Qt::darkGreen, true}, {"ERROR", Qt::red}});
    const QList<QTextLayout::FormatRange> formats = display.document()->firstBlock().layout()->formats();
    QStringList coloured;
    for (const QTextLayout::FormatRange& range : formats)
        coloured << display.Line(0).mid(range.start, range.length);
    EXPECT_EQ(coloured, QStringList({"OK", "ERROR"}));
    EXPECT_EQ(formats[0].format.foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);

    display.SetKeywords({});
    EXPECT_TRUE(display.document()->firstBlock().layout()->formats().isEmpty());
}

TEST(DataDisplayTest, TracePanelKeepsLinesAsTheTraceNeeds)
{
    TTracePanel trace;
    MemoryTraceSink expected;
    for (TraceSink* sink : {static_cast<TraceSink*>(&trace), static_cast<TraceSink*>(&expected)}) {
        sink->AddLine("a");
        sink->AddLine("b");
        sink->AddLine("c");
        sink->DeleteFirstLine();
    }
    EXPECT_EQ(trace.Lines(), expected.lines);
    EXPECT_EQ(trace.Count(), 2);
    trace.Clear();
    EXPECT_EQ(trace.Count(), 0);
    EXPECT_TRUE(trace.Lines().isEmpty());
}

} // namespace
} // namespace qv
