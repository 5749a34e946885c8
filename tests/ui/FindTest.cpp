// Finding text in the data display through the "&Search" menu and the find
// dialog of a real main window, over the lines of a reviewed capture file
// loaded by the display's bulk loader.

#include "UiTestSupport.h"
#include "ui/DataDisplay.h"
#include "ui/FindDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

// A reviewed file as capture writes it: line-state records, data lines, an
// annotation; "DTEX" stands as a word once and inside a longer word once.
const QByteArray ReviewedFile = "\r\n"
                                "//* DTEX board test\r\n"                          // 1
                                "12/12/26 17:42:28.100 DTE: CTS high ...\r\n"      // 2
                                "12/12/26 17:42:28.200 DTE: Rx -> ATZ<CR>\r\n"     // 3
                                "12/12/26 17:42:28.300 DCE: Rx -> OK<CR>\r\n"      // 4
                                "12/12/26 17:42:29.400 DCE: DSR low ...\r\n"       // 5
                                "12/12/26 17:42:30.000 DTE: Rx -> ATDTEX<CR>\r\n"; // 6

// A main window whose display holds the reviewed file, with the "&Search"
// menu refreshed as if it had been opened.
class FindFixture {
public:
    // Writes ReviewedFile to a temporary file, hands the open file to the display's bulk loader
    // and waits up to 10 seconds for its callback. ADD_FAILURE records a problem and carries on,
    // so a failed setup still shows in the test that built the fixture. The final aboutToShow runs
    // the menu's refresh, which enables Find and Find Next for the loaded lines.
    FindFixture()
    {
        const QString path = m_dir.filePath("review.cap");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(ReviewedFile) != ReviewedFile.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        file.close();
        auto source = std::make_unique<QFile>(path);
        if (!source->open(QIODevice::ReadOnly))
            ADD_FAILURE() << "cannot read " << path.toStdString();
        // Stays empty until the callback runs, which tells a load still in progress apart from one
        // that failed.
        std::optional<bool> loaded;
        Display().LoadLines(std::move(source), [&loaded](bool ok, const QString&) { loaded = ok; });
        if (!WaitFor([&loaded] { return loaded.has_value(); }, 10000) || !*loaded)
            ADD_FAILURE() << "the file did not load";
        emit w->SearchMenu()->aboutToShow();
    }

    TDataDisplay& Display() { return w->lbxComms(); }

    // Adds a "NO CARRIER" line far below the top, shows the window and puts
    // the caret at the top, in view.
    bool ShowWithAMatchFarBelow()
    {
        // The 300 filler lines put the NO CARRIER line well beyond one screen, and the view starts
        // at the top, so any scrolling seen later comes from the search.
        for (int i = 0; i < 300; ++i)
            Display().AddLine("12/12/26 17:43:00.000 DCE: Rx -> OK<CR>");
        Display().AddLine("12/12/26 17:44:00.000 DCE: Rx -> NO CARRIER<CR>");
        w->show();
        Display().SetCaretPosition({0, 0});
        Display().EnsureVisible({0, 0});
        return QTest::qWaitForWindowExposed(w.window.get());
    }
    TFindDialog& Dialog() { return *w->Finder().Dialog(); }

    // "Find ..." with the given text and options typed into the dialog.
    void OpenFind(const QString& text, bool forward, bool matchCase, bool wholeWord)
    {
        w->Actions().mniFind->trigger();
        Dialog().edtFindText->setText(text);
        (forward ? Dialog().radDown : Dialog().radUp)->setChecked(true);
        Dialog().chkMatchCase->setChecked(matchCase);
        Dialog().chkWholeWord->setChecked(wholeWord);
    }

    // Find Next in the dialog, then F3 until nothing more is found; the
    // start of each match in the order found.
    std::vector<TextPosition> FindAll(qsizetype length, bool forward)
    {
        // The first step clicks the dialog's Find Next button and every later step triggers the
        // Find Next menu item, so both paths are exercised in one run. Each match must have the
        // searched length and leave the caret at its end going down, or at its start going up.
        std::vector<TextPosition> found;
        std::function<void()> next = [this] { Dialog().btnFindNext->click(); };
        for (;;) {
            const TextRange before = Display().Selection();
            next();
            next = [this] { w->Actions().mniFindNext->trigger(); };
            if (Dialog().Status() == "Not found") {
                EXPECT_EQ(Display().Selection(), before) << "nothing found, nothing changes";
                return found;
            }
            const TextRange match = Display().Selection();
            EXPECT_EQ(match.end.column - match.start.column, length);
            EXPECT_EQ(Display().CaretPosition(), forward ? match.end : match.start);
            found.push_back(match.start);
            // Stopping after 21 matches, far above any table row's count of expected matches,
            // turns a search that wraps round forever into a failed comparison instead of a hang.
            if (found.size() > 20)
                return found;
        }
    }

    FakeWindow w;

private:
    QTemporaryDir m_dir;
};

struct FindCase {
    const char* name;
    QString text;
    bool matchCase;
    bool wholeWord;
    std::vector<TextPosition> starts; // top to bottom
};

class FindTableTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTableTest, DownFromTheTopAndUpFromTheEndFindEveryMatchInTurn)
{
    const FindCase& c = GetParam();
    FindFixture f;
    // The down search starts at the top of the display and the up search at the end of the last
    // line, so the up result must be the down list reversed.
    f.Display().SetCaretPosition({0, 0});
    f.OpenFind(c.text, true, c.matchCase, c.wholeWord);
    EXPECT_EQ(f.FindAll(c.text.size(), true), c.starts) << "down";

    const qsizetype last = f.Display().LineCount() - 1;
    f.Display().SetCaretPosition({last, f.Display().Line(last).size()});
    f.OpenFind(c.text, false, c.matchCase, c.wholeWord);
    EXPECT_EQ(f.FindAll(c.text.size(), false), std::vector<TextPosition>(c.starts.rbegin(), c.starts.rend()))
        << "up";
}

INSTANTIATE_TEST_SUITE_P(
    ReviewedFile, FindTableTest,
    ::testing::Values(FindCase{"direction_prefix", "DTE:", false, false, {{2, 22}, {3, 22}, {6, 22}}},
                      FindCase{"whole_word_DTE_only_in_the_prefix", "DTE", false, true, {{2, 22}, {3, 22}, {6, 22}}},
                      FindCase{"DTE_also_inside_words", "DTE", false, false, {{1, 4}, {2, 22}, {3, 22}, {6, 22}, {6, 35}}},
                      FindCase{"whole_word_DTEX", "DTEX", false, true, {{1, 4}}},
                      FindCase{"any_case_finds_a_line_state", "cts high", false, false, {{2, 27}}},
                      FindCase{"match_case", "cts high", true, false, {}},
                      FindCase{"not_across_lines", "ATZ<CR>12", false, false, {}}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(FindTest, AMatchIsScrolledIntoViewAndTheDisplayTakesTheFocus)
{
    FindFixture f;
    ASSERT_TRUE(f.ShowWithAMatchFarBelow());

    f.OpenFind("no carrier", true, false, true);
    f.Dialog().btnFindNext->click();
    const qsizetype line = f.Display().LineCount() - 1;
    // "NO CARRIER" starts at column 33 and is 10 characters long, so the caret lands at column 33
    // + 10 = 43.
    EXPECT_EQ(f.Display().CaretPosition(), (TextPosition{line, 43}));
    // A top line past 250 shows the view moved down to the last of the 301 added lines.
    EXPECT_GT(f.Display().TopLine(), 250) << "scrolled to the match";
    EXPECT_EQ(f.w->focusWidget(), &f.Display());
    EXPECT_TRUE(f.Dialog().isVisible()) << "the dialog stays open for the next search";
}

TEST(FindTest, TheDialogMovesOffAMatchItWouldHide)
{
    FindFixture f;
    ASSERT_TRUE(f.ShowWithAMatchFarBelow());
    f.OpenFind("NO CARRIER", true, true, false);
    // Over the bottom of the display, where a match further down shows.
    QWidget* viewport = f.Display().viewport();
    // The dialog's vertical middle sits on the bottom edge of the viewport, so its lower half
    // covers the part of the display where the match will be scrolled into view.
    f.Dialog().move(viewport->mapToGlobal(QPoint(0, viewport->height() - f.Dialog().frameGeometry().height() / 2)));

    f.Dialog().btnFindNext->click();
    const QRect match = f.Display().RangeRect(f.Display().Selection());
    ASSERT_TRUE(viewport->rect().contains(match));
    const QImage shot = viewport->grab().toImage();
    int highlighted = 0;
    // Counts the grabbed viewport's pixels inside the match rectangle that are painted in the
    // palette's highlight color. More than half of them proves that RangeRect gives the place
    // where the selection is drawn, so the overlap check below tests the match's real position.
    for (int y = match.top(); y <= match.bottom(); ++y)
        for (int x = match.left(); x <= match.right(); ++x)
            highlighted += shot.pixelColor(x, y) == viewport->palette().color(QPalette::Highlight);
    EXPECT_GT(highlighted, match.width() * match.height() / 2) << "the rectangle is where the match is drawn";
    // The match rectangle is mapped to screen coordinates to compare it with the frame of the
    // top-level dialog.
    EXPECT_FALSE(f.Dialog().frameGeometry().intersects(QRect(viewport->mapToGlobal(match.topLeft()), match.size())));
}

TEST(FindTest, TheDialogIsNonModalAndSaysWhenNothingIsFoundWithoutAMessageBox)
{
    // Created before the fixture, so any message box raised during the load or the searches is
    // caught; the test requires that there are none.
    CaughtMessages messages;
    FindFixture f;
    f.w->show();
    f.Display().SetCaretPosition({0, 0});
    f.w->Actions().mniFind->trigger();
    TFindDialog& dialog = f.Dialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dialog.radDown->isChecked());
    EXPECT_FALSE(dialog.chkMatchCase->isChecked() || dialog.chkWholeWord->isChecked());
    EXPECT_FALSE(dialog.btnFindNext->isEnabled()) << "nothing to find yet";

    dialog.edtFindText->setText("NO CARRIER");
    dialog.btnFindNext->click();
    EXPECT_EQ(dialog.Status(), "Not found");
    // A failed search moves neither the caret nor the selection.
    EXPECT_EQ(f.Display().CaretPosition(), (TextPosition{0, 0}));
    EXPECT_FALSE(f.Display().HasSelection());
    dialog.chkWholeWord->setChecked(true);
    // Changing an option clears "Not found", because the changed search has not been run yet.
    EXPECT_EQ(dialog.Status(), "") << "a changed search has not failed yet";
    dialog.edtFindText->setText("OK");
    dialog.btnFindNext->click();
    EXPECT_EQ(dialog.Status(), "");
    EXPECT_EQ(f.Display().SelectedText(), "OK");
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(FindTest, TextSelectedWithinALineIsWhatFindOffersToFind)
{
    FindFixture f;
    f.Display().SetDisplayOnly(false);
    f.Display().SetSelection({{3, 33}, {3, 36}});
    f.w->Actions().mniFind->trigger();
    EXPECT_EQ(f.Dialog().FindText(), "ATZ");

    f.Display().SetSelection({{3, 33}, {4, 2}});
    f.w->Actions().mniFind->trigger();
    EXPECT_EQ(f.Dialog().FindText(), "ATZ") << "a selection over lines is no text to find";
}

TEST(FindTest, F3InTheDialogFindsNextToo)
{
    FindFixture f;
    f.w->show();
    f.Display().SetCaretPosition({0, 0});
    f.OpenFind("DTE:", true, false, false);
    // Key clicks reach the edit field only once the dialog is the active window.
    f.Dialog().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.Dialog()));
    QTest::keyClick(f.Dialog().edtFindText, Qt::Key_F3);
    EXPECT_EQ(f.Display().CaretPosition(), (TextPosition{2, 26}));
    QTest::keyClick(f.Dialog().edtFindText, Qt::Key_F3);
    EXPECT_EQ(f.Display().CaretPosition(), (TextPosition{3, 26}));
}

TEST(FindTest, FindNextWithNothingToFindYetOpensTheDialog)
{
    FindFixture f;
    // With no text to find yet, Find Next opens the dialog and selects nothing.
    f.w->Actions().mniFindNext->trigger();
    ASSERT_NE(f.w->Finder().Dialog(), nullptr);
    EXPECT_TRUE(f.Dialog().isVisible());
    EXPECT_FALSE(f.Display().HasSelection());

    f.Dialog().edtFindText->setText("OK");
    f.Dialog().hide();
    f.Display().SetCaretPosition({0, 0});
    f.w->Actions().mniFindNext->trigger();
    EXPECT_EQ(f.Display().Selection(), (TextRange{{4, 33}, {4, 35}})) << "with a text it searches, dialog hidden";
    EXPECT_FALSE(f.Dialog().isVisible());
}

TEST(FindTest, AReviewBeforeTheFirstStopShowsTheMatchSelected)
{
    FindFixture f;
    // The display starts in display-only mode; finding a match must switch that off so the match
    // can be shown selected.
    ASSERT_TRUE(f.Display().DisplayOnly()) << "as from program start";
    f.Display().SetCaretPosition({0, 0});
    f.OpenFind("ATZ", true, false, false);
    f.Dialog().btnFindNext->click();
    EXPECT_FALSE(f.Display().DisplayOnly());
    EXPECT_EQ(f.Display().SelectedText(), "ATZ");
}

TEST(FindTest, SearchItemsAreEnabledWhenTheMenuOpensWithLinesAndBothPortsClosed)
{
    FakeWindow w;
    // Emits aboutToShow to rerun the menu's enabling rule, requires Find Next to agree with Find,
    // and returns Find's state. The cases below need at least one line and both ports closed.
    const auto menuOpens = [&w] {
        emit w->SearchMenu()->aboutToShow();
        const bool find = w->Actions().mniFind->isEnabled();
        EXPECT_EQ(w->Actions().mniFindNext->isEnabled(), find);
        return find;
    };
    EXPECT_FALSE(menuOpens()) << "no lines";
    w->lbxComms().AddLine("12/12/26 17:42:28.200 DTE: Rx -> ATZ<CR>");
    EXPECT_TRUE(menuOpens());

    w->Actions().btnStartCapture->trigger();
    ASSERT_TRUE(w.dte->Active() && w.dce->Active());
    EXPECT_FALSE(menuOpens()) << "ports open";
    w->Actions().btnStop->trigger();
    EXPECT_TRUE(menuOpens());

    // The failed DCE open must also leave the DTE closed; CaughtMessages takes the error message
    // that the failed start raises.
    w.dce->FailNextOpen("Can't open specified device COM2");
    CaughtMessages messages;
    w->Actions().btnStartCapture->trigger();
    ASSERT_FALSE(w.dte->Active() || w.dce->Active());
    EXPECT_TRUE(menuOpens()) << "a failed start leaves both closed";

    // Opening either side on its own is enough to disable searching.
    for (FakeSerialPort* side : {w.dte, w.dce}) {
        side->Open();
        EXPECT_FALSE(menuOpens()) << "one port open";
        side->Close();
    }

    // Clear removes every line, which disables searching even with both ports closed.
    w->Actions().btnClear->trigger();
    EXPECT_FALSE(menuOpens()) << "cleared";
}

} // namespace
