// The help commands show the user manual in the help window; its search
// field finds text in it.

#include "UiTestSupport.h"

#include "files/ProgramFolder.h"
#include "ui/HelpWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>

namespace qv {
namespace {

using test::FakeWindow;

// The window on the manual as it is shipped.
class HelpWindowTest : public ::testing::Test {
protected:
    // Points the program folder at the source tree's docs directory so the manual as shipped is
    // loaded; the destructor resets it to an empty path so later tests do not see it.
    HelpWindowTest() { ProgramFolder::SetPath(QStringLiteral(QV_SOURCE_DIR "/docs")); }
    ~HelpWindowTest() override { ProgramFolder::SetPath(QString()); }

    // Triggers a help command and returns the main window's single help window.
    THelpWindow& Opened(QAction* command)
    {
        command->trigger();
        EXPECT_NE(w->HelpWindow(), nullptr);
        return *w->HelpWindow();
    }

    FakeWindow w;
};

TEST_F(HelpWindowTest, ContentsShowsTheManualFromItsTop)
{
    THelpWindow& help = Opened(w->Actions().mniHelpContents);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.Browser().document()->firstBlock().text(), QStringLiteral("Quorvane user manual"));
    EXPECT_TRUE(help.Browser().toPlainText().contains(QStringLiteral("Ports and the port map")));
    EXPECT_EQ(help.Browser().verticalScrollBar()->value(), 0);
}

TEST_F(HelpWindowTest, HowToUseHelpOpensItsSectionAndSearchFocusesTheField)
{
    THelpWindow& help = Opened(w->Actions().mniHelpHowTo);
    const QTextBlock block = help.Browser().textCursor().block();
    EXPECT_EQ(block.text(), THelpWindow::HowToUseHelpHeading());
    EXPECT_GT(block.blockFormat().headingLevel(), 0);

    w->Actions().mniHelpSearch->trigger();
    EXPECT_EQ(w->HelpWindow(), &help) << "one help window";
    EXPECT_EQ(help.focusWidget(), &help.SearchField());
}

TEST_F(HelpWindowTest, SearchFindsEachMatchInTurnAndGoesRound)
{
    THelpWindow& help = Opened(w->Actions().mniHelpSearch);
    const QString text = help.Browser().toPlainText();
    const QString word = QStringLiteral("capture file");
    // Counted without regard to case, as the search finds it; at least 3 matches are needed for
    // the order and wrap-round checks to mean anything.
    const int matches = int(text.count(word, Qt::CaseInsensitive));
    ASSERT_GT(matches, 2);

    QList<int> positions;
    // The loop runs once more than there are matches, so its last find must wrap round to the
    // first match.
    for (int i = 0; i <= matches; ++i) {
        ASSERT_TRUE(help.Find(word));
        EXPECT_EQ(help.Browser().textCursor().selectedText().toLower(), word);
        positions << help.Browser().textCursor().selectionStart();
    }
    EXPECT_EQ(positions.last(), positions.first()) << "after the last match comes the first again";
    // Every position except the wrapped last one must rise in document order.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));

    // From the first match a backward search wraps round the start to the last match, stored at
    // index matches - 1.
    ASSERT_TRUE(help.Find(word, true));
    EXPECT_EQ(help.Browser().textCursor().selectionStart(), positions[matches - 1]) << "backwards round the start";
    EXPECT_FALSE(help.Find(QStringLiteral("no such words anywhere")));
}

TEST(HelpWindow, AManualThatCannotBeReadIsNamed)
{
    // The window is built straight on a path that cannot be read, and its browser must show a
    // message that names that path.
    THelpWindow help(QStringLiteral("/nonexistent/manual.md"));
    EXPECT_TRUE(help.Browser().toPlainText().startsWith(QStringLiteral("The user manual /nonexistent/manual.md cannot be read")));
}

} // namespace
} // namespace qv
