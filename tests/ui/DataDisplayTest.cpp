// The data display and the trace panel as the engine's sinks: the same
// line semantics as the in-memory sinks, batched repaints, display-only mode,
// the keyword list, selection and copy, following, search and loading.

#include "engine/MemorySinks.h"
#include "ui/DataDisplay.h"
#include "ui/TracePanel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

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
    // A fresh display and sink per case keep one case's lines out of the next.
    for (const auto& [name, steps] : cases) {
        TDataDisplay display;
        MemoryDisplaySink expected;
        // Every step runs on both sinks in the same order, so any difference comes from the widget
        // alone.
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
    // Counts only Paint events seen on the filtered object.
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the paint go through, so counting does not change what is drawn.
        return false;
    }
};

// Shows the view at a size that holds a few lines.
bool ShowSmall(TLineView& view)
{
    // 300 by 150 pixels holds only a few lines, so hundreds of lines give the scroll bars a
    // non-zero range.
    view.resize(300, 150);
    view.show();
    // Waiting for exposure makes sure paints can really happen before any counting starts.
    return QTest::qWaitForWindowExposed(&view);
}

TEST(DataDisplayTest, OneUpdateIsPaintedOnceAndFollowsTheEnd)
{
    TDataDisplay display;
    ASSERT_TRUE(ShowSmall(display));
    PaintCounter counter;
    display.viewport()->installEventFilter(&counter);
    // Flushes the paints from showing, then resets the count so only the update's paints are
    // counted.
    QCoreApplication::processEvents();
    counter.paints = 0;

    display.BeginUpdate();
    // Processing events after each line gives the view every chance to paint. A count of 0
    // afterwards shows that BeginUpdate holds painting back.
    for (int i = 0; i < 500; ++i) {
        display.AddLine(QStringLiteral("line %1").arg(i));
        QCoreApplication::processEvents();
    }
    display.DeleteFirstLine();
    display.ScrollToEnd();
    EXPECT_EQ(counter.paints, 0) << "nothing is painted inside an update";
    display.EndUpdate();
    // Waits up to 5000 ms for the first paint after EndUpdate, then 100 ms more, and allows at
    // most two paints for the whole batch.
    EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }, 5000));
    QTest::qWait(100);
    EXPECT_LE(counter.paints, 2);
    // 500 lines added minus the one deleted leaves 499.
    EXPECT_EQ(display.Count(), 499);
    // ScrollToEnd called inside the update still takes effect: the view ends at the bottom.
    EXPECT_EQ(display.verticalScrollBar()->value(), display.verticalScrollBar()->maximum());
    EXPECT_GT(display.verticalScrollBar()->maximum(), 0);
}

TEST(DataDisplayTest, DisplayOnlyAllowsNoSelectionAndDropsTheOneThereWas)
{
    TDataDisplay display;
    display.AddLine("12:00:00 DTE: Rx -> ATZ");
    // Display-only mode is on before any call sets it.
    EXPECT_TRUE(display.DisplayOnly()) << "from program start";
    display.SelectAll();
    EXPECT_FALSE(display.HasSelection());
    EXPECT_FALSE(display.SelectAllAction()->isEnabled());
    display.SetDisplayOnly(false);
    // Leaving display-only mode allows selection but keeps the text read-only.
    EXPECT_TRUE(display.isReadOnly());
    display.SelectAll();
    EXPECT_EQ(display.SelectedText(), "12:00:00 DTE: Rx -> ATZ");
    EXPECT_TRUE(display.CopyAction()->isEnabled());
    // Switching back to display-only drops the existing selection and disables Copy with it.
    display.SetDisplayOnly(true);
    EXPECT_FALSE(display.HasSelection());
    EXPECT_FALSE(display.CopyAction()->isEnabled());
}

TEST(DataDisplayTest, CopyTakesASelectionAcrossLinesThatSurvivesLinesComingAndGoing)
{
    TDataDisplay display;
    display.show();
    display.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&display));
    display.SetDisplayOnly(false);
    for (const char* line : {"line zero", "12:00 DTE: Rx -> ATZ", "12:01 DCE: Rx -> OK", "12:02 DTE: Rx -> ATD"})
        display.AddLine(line);
    display.SetSelection({{1, 17}, {3, 5}});
    const QString expected = "ATZ\n12:01 DCE: Rx -> OK\n12:02";
    EXPECT_EQ(display.SelectedText(), expected);

    // Adding one line and deleting the first shifts the selected lines from 1–3 to 0–2, yet the
    // selected text must stay the same.
    display.AddLine("12:03 DCE: Rx -> CONNECT");
    display.ScrollToEnd();
    display.DeleteFirstLine();
    EXPECT_EQ(display.SelectedText(), expected) << "the selection moves with its text";

    QApplication::clipboard()->clear();
    QTest::keyClick(&display, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // After the deletion four lines remain, so selecting all yields three line breaks.
    QTest::keyClick(&display, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(display.SelectedText().count(u'\n'), 3);
}

TEST(DataDisplayTest, KeysMoveTheCaretWithinTheTextAndShiftSelects)
{
    struct KeyCase {
        const char* name;
        TextPosition from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TextPosition to;
    };
    const KeyCase cases[] = {
        {"right at a line end goes to the next line", {0, 3}, Qt::Key_Right, Qt::NoModifier, {1, 0}},
        {"left at a line start goes to the previous end", {1, 0}, Qt::Key_Left, Qt::NoModifier, {0, 3}},
        {"down keeps the column where the line allows", {0, 2}, Qt::Key_Down, Qt::NoModifier, {1, 0}},
        {"down on the last line stays", {2, 4}, Qt::Key_Down, Qt::NoModifier, {2, 4}},
        {"up on the first line stays", {0, 1}, Qt::Key_Up, Qt::NoModifier, {0, 1}},
        {"end of line", {2, 1}, Qt::Key_End, Qt::NoModifier, {2, 5}},
        {"home of line", {2, 4}, Qt::Key_Home, Qt::NoModifier, {2, 0}},
        {"end of text", {0, 0}, Qt::Key_End, Qt::ControlModifier, {2, 5}},
        {"start of text", {2, 3}, Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {"page down stops at the last line", {0, 0}, Qt::Key_PageDown, Qt::NoModifier, {2, 0}},
    };
    TDataDisplay display;
    display.SetDisplayOnly(false);
    for (const char* line : {"abc", "", "defgh"})
        display.AddLine(line);
    for (const KeyCase& c : cases) {
        display.SetCaretPosition(c.from);
        QTest::keyClick(&display, c.key, c.modifiers);
        EXPECT_EQ(display.CaretPosition(), c.to) << c.name;
        EXPECT_FALSE(display.HasSelection()) << c.name;
    }
    // Two Shift+Down presses pass through the empty line, which clamps the column to 0.
    // Shift+Right then takes one character, so the selection is "bc", the empty line and "d".
    display.SetCaretPosition({0, 1});
    QTest::keyClick(&display, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&display, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&display, Qt::Key_Right, Qt::ShiftModifier);
    // In display-only mode even Shift+Home must not start a selection.
    EXPECT_EQ(display.SelectedText(), "bc\n\nd");

    display.SetDisplayOnly(true);
    QTest::keyClick(&display, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_FALSE(display.HasSelection()) << "display-only: keys select nothing";
}

// The view keeps following the newest line until the user scrolls up, and follows again once they
// return to the bottom.
TEST(DataDisplayTest, FollowsTheNewestLineDownwardsOnlyUntilTheUserScrollsUp)
{
    TDataDisplay display;
    ASSERT_TRUE(ShowSmall(display));
    // Adds each line inside a DisplayUpdate and scrolls to the end, as incoming data would.
    const auto receive = [&display](const QString& text) {
        DisplayUpdate update(display);
        display.AddLine(text);
        display.ScrollToEnd();
    };
    // Each line is 400 characters too long for the 300-pixel view. The horizontal range then
    // becomes non-zero while its value must stay 0.
    for (int i = 0; i < 200; ++i)
        receive(QStringLiteral("12:00 DTE: Rx -> %1 ").arg(i) + QString(400, u'x'));
    QScrollBar* vertical = display.verticalScrollBar();
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_EQ(display.horizontalScrollBar()->value(), 0) << "long lines do not pull the view sideways";
    EXPECT_GT(display.horizontalScrollBar()->maximum(), 0);

    // With the user at row 10, a new line must neither move the view nor keep Following set.
    vertical->setValue(10); // the user scrolls up
    receive("while away");
    EXPECT_EQ(vertical->value(), 10);
    EXPECT_FALSE(display.Following());

    // Back at the bottom, the next line is followed again.
    vertical->setValue(vertical->maximum()); // and comes back
    receive("back");
    EXPECT_EQ(vertical->value(), vertical->maximum());
    EXPECT_TRUE(display.Following());
}

// Repaints synchronously before grabbing, so the picture shows the current state.
QImage Shot(TLineView& view)
{
    view.viewport()->repaint();
    // Converting to RGB32 lets pictures be compared with == and their pixels matched exactly.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int PixelsOf(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

TEST(DataDisplayTest, EmptyHintShowsOnlyWhileThereAreNoLines)
{
    TDataDisplay display;
    ASSERT_TRUE(ShowSmall(display));
    const QImage blank = Shot(display);
    display.SetEmptyHint("Choose Start to begin monitoring the two ports you have set up.");
    const QImage hinted = Shot(display);
    EXPECT_NE(hinted, blank);
    EXPECT_EQ(display.Count(), 0);
    EXPECT_TRUE(display.Lines().isEmpty());
    // The hint is not content: Select all yields nothing and Find does not match words in the
    // hint.
    display.SetDisplayOnly(false);
    display.SelectAll();
    EXPECT_TRUE(display.SelectedText().isEmpty());
    EXPECT_FALSE(display.Find("Start", {}));
    display.SetDisplayOnly(true); // no caret in the pictures

    // An empty line is still a line, so the hint disappears and the view looks the same as before
    // the hint was set.
    display.AddLine("");
    EXPECT_EQ(Shot(display), blank) << "an empty line, and no hint";
    display.Clear();
    EXPECT_NE(Shot(display), blank) << "the hint is back";
}

TEST(DataDisplayTest, KeywordsAreMarkedWhenDrawnWithTheListInForce)
{
    TDataDisplay display;
    ASSERT_TRUE(ShowSmall(display));
    // Matches bgColor 0x00FF00. Green pixels appear only where the keyword's background is drawn.
    const QColor green(0, 255, 0);
    TKeyword ok;
    ok.text = "OK";
    ok.options = koWholeWordOnly;
    ok.style = ksBold;
    ok.fgColor = 0x0000FF; // red in the low byte
    ok.bgColor = 0x00FF00;
    display.AddLine("DTE: Rx -> OKAY");
    // Adding the keyword alone is not enough; it takes effect once ApplyKeywords is called.
    display.Keywords().Add(ok);
    display.ApplyKeywords();
    EXPECT_EQ(PixelsOf(Shot(display), green), 0) << "OKAY is no whole-word OK";
    // This line arrives after ApplyKeywords and contains a whole-word OK, so it must be marked.
    display.AddLine("DCE: Rx -> OK");
    EXPECT_GT(PixelsOf(Shot(display), green), 0) << "a line added later is marked";
    // Clearing the list and applying it again removes every mark.
    display.Keywords().Clear();
    display.ApplyKeywords();
    EXPECT_EQ(PixelsOf(Shot(display), green), 0);
}

TEST(DataDisplayTest, FindSelectsTheMatchAndScrollsItIntoView)
{
    TDataDisplay display;
    ASSERT_TRUE(ShowSmall(display));
    display.SetDisplayOnly(false);
    for (int i = 0; i < 500; ++i)
        display.AddLine(i == 40 || i == 400 ? "12:00 DCE: Rx -> NO CARRIER" : "12:00 DTE: Rx -> AT");
    display.SetCaretPosition({0, 0});
    display.EnsureVisible({0, 0});

    // Lower-case "carrier" finds the upper-case text with these options. The match is selected and
    // the caret is left at its end.
    ASSERT_TRUE(display.Find("carrier", {true, false, true}));
    EXPECT_EQ(display.Selection(), (TextRange{{40, 20}, {40, 27}}));
    EXPECT_EQ(display.CaretPosition(), (TextPosition{40, 27}));
    ASSERT_TRUE(display.Find("carrier", {true, false, true}));
    EXPECT_EQ(display.CaretPosition(), (TextPosition{400, 27}));
    EXPECT_LE(display.TopLine(), 400);
    EXPECT_GT(display.TopLine() + display.viewport()->height() / QFontMetrics(display.font()).lineSpacing(), 400);
    // With no further match, Find returns false and leaves the caret where it was.
    EXPECT_FALSE(display.Find("carrier", {true, false, true}));
    EXPECT_EQ(display.CaretPosition(), (TextPosition{400, 27})) << "nothing changes";

    ASSERT_TRUE(display.Find("CARRIER", {false, true, false}));
    EXPECT_EQ(display.CaretPosition(), (TextPosition{400, 20})) << "backward: the caret at the start";
    ASSERT_TRUE(display.Find("CARRIER", {false, true, false}));
    EXPECT_EQ(display.CaretPosition(), (TextPosition{40, 20}));
    EXPECT_LE(display.TopLine(), 40);
}

TEST(DataDisplayTest, LoadsAFileBelowTheLinesShownAndReportsTheEnd)
{
    QTemporaryDir dir;
    auto file = std::make_unique<QFile>(dir.filePath("review.cap"));
    ASSERT_TRUE(file->open(QIODevice::WriteOnly));
    // The leading CRLF makes an empty first line. The trailing CRLF adds no extra line.
    file->write("\r\n12:00:00 DTE: Rx -> ATZ\r\n12:00:01 DCE: Rx -> OK\r\n");
    file->close();
    // Reopened for reading before the file is handed over, so LoadLines receives an already open
    // device.
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));

    TDataDisplay display;
    display.SetEmptyHint("hint");
    std::optional<bool> result;
    // The display takes ownership of the file. The callback reports success or failure when
    // loading ends.
    display.LoadLines(std::move(file), [&result](bool ok, const QString&) { result = ok; });
    // Loading is still in progress right after the call, so the result arrives only later through
    // the callback.
    EXPECT_TRUE(display.Loading());
    EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 10000));
    EXPECT_TRUE(*result);
    EXPECT_FALSE(display.Loading());
    // CRLF line ends are removed from every line, and the empty first line is kept.
    EXPECT_EQ(display.Lines(), QStringList({"", "12:00:00 DTE: Rx -> ATZ", "12:00:01 DCE: Rx -> OK"}));
}

TEST(DataDisplayTest, DefaultFontIsAMonospaceFamilyAtEightPoints)
{
    const QFont font = TDataDisplay::DefaultFont();
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_TRUE(QFontDatabase::isFixedPitch(font.family())) << font.family().toStdString();
    // The family is checked only where Courier New is installed; elsewhere any fixed-pitch family
    // passes.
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
    // QFontInfo checks the font actually resolved, not only the family that was asked for.
    EXPECT_FALSE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    if (QFontDatabase::families().contains("Arial")) {
        EXPECT_EQ(font.family(), "Arial");
    }
    // A newly built trace panel starts with this default font.
    EXPECT_EQ(TTracePanel().font(), font);
}

TEST(DataDisplayTest, TracePanelKeepsLinesAsTheTraceNeeds)
{
    TTracePanel trace;
    MemoryTraceSink expected;
    // The same calls go through the TraceSink interface to both the panel and MemoryTraceSink, so
    // their lines must match.
    for (TraceSink* sink : {static_cast<TraceSink*>(&trace), static_cast<TraceSink*>(&expected)}) {
        sink->AddLine("a");
        sink->AddLine("b");
        sink->AddLine("c");
        sink->DeleteFirstLine();
    }
    EXPECT_EQ(trace.Lines(), expected.lines);
    // Three lines added minus the one deleted leaves two.
    EXPECT_EQ(trace.Count(), 2);
    trace.Clear();
    EXPECT_EQ(trace.Count(), 0);
    EXPECT_TRUE(trace.Lines().isEmpty());
}

} // namespace
} // namespace qv
