/*
 * Drives the highlight theme editor through its toolbar actions, grids and commit question, with
 * user settings and the program folder redirected into a temporary directory, so the theme file,
 * the keyword file and the window placement are written there. WhenModalShown callbacks act inside
 * the dialog while it runs modally, whether from EditHighlightThemes or from the main window's
 * Highlight command. AskCommit is replaced by a lambda that answers the commit question without a
 * box, except in the one test that clicks the real box. Saved results are read back through a
 * separate THighlighterEditor or through the display's keyword matcher. Messages that would have
 * been shown are collected in m_messages.
 */
#include <gtest/gtest.h>

#include "files/ProgramFolder.h"
#include "highlight/HighlightTables.h"
#include "tests/support/TestFiles.h"
#include "ui/ColorBox.h"
#include "ui/HighlighterDialog.h"
#include "ui/MessagePresenter.h"
#include "ui/DataDisplay.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <map>

using namespace qv;
using qv::test::WhenModalShown;
using Button = QMessageBox::StandardButton;

namespace {

class HighlighterDialogTest : public ::testing::Test {
protected:
    HighlighterDialogTest()
    {
        // The settings path is redirected before anything reads settings, and the writable
        // override keeps saving in the temporary directory from being refused; the destructor puts
        // back the default folder and clears the override.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        ProgramFolder::SetPath(m_dir.path());
        ProgramFolder::SetWritableOverride(true);
    }
    ~HighlighterDialogTest() override
    {
        ProgramFolder::SetPath(QString());
        ProgramFolder::SetWritableOverride(std::nullopt);
    }

    QString themeFile() const { return m_dir.filePath(ThemeFileName()); }
    QString keywordFile() const { return m_dir.filePath(KeywordFileName()); }

    static void trigger(QToolBar* bar, const QString& caption)
    {
        // Actions are named after their bar's object name plus the caption, except Select, which
        // is the dialog's "dxSelect" action. Asserting that the action is enabled makes a disabled
        // action fail the test instead of doing nothing.
        const QString name = caption == QStringLiteral("Select") ? QStringLiteral("dxSelect") : bar->objectName() + caption;
        QAction* action = bar->findChild<QAction*>(name);
        ASSERT_TRUE(action) << caption.toStdString();
        ASSERT_TRUE(action->isEnabled()) << caption.toStdString();
        action->trigger();
    }

    // Insert on a navigator bar, then type into the cell it opens.
    static void insertTyping(QToolBar* bar, QTableView* grid, const QString& text)
    {
        trigger(bar, QStringLiteral("Insert"));
        // Insert opens an editor on the grid's current cell, and the typed text goes into that
        // editor.
        QWidget* editor = grid->indexWidget(grid->currentIndex());
        ASSERT_TRUE(editor) << "no cell opened for typing";
        QTest::keyClicks(editor, text);
    }

    QTemporaryDir m_dir;
    test::CaughtMessages m_messages;
};

// The whole of one use: a theme with two keywords, Select, Yes.
TEST_F(HighlighterDialogTest, SelectAfterAddingAThemeSavesBothFilesAndReturnsItsName)
{
    int asked = 0;
    // Registered before EditHighlightThemes runs the dialog, so the callback works inside the
    // modal loop.
    WhenModalShown<TfrmHighlighter>([&asked](TfrmHighlighter& dialog) {
        dialog.AskCommit = [&asked](QWidget*) { ++asked; return Button::Yes; };
        insertTyping(dialog.HighlighterBar, dialog.grdThemes, QStringLiteral("Modem"));
        dialog.ToggleKeywordPanel(); // posts the theme
        EXPECT_TRUE(dialog.KeywordPanelShown());
        insertTyping(dialog.KeyWordBar, dialog.grdKeywords, QStringLiteral("OK"));
        insertTyping(dialog.KeyWordBar, dialog.grdKeywords, QStringLiteral("RING"));
        dialog.chkFlags[2]->click(); // Bold
        trigger(dialog.HighlighterBar, QStringLiteral("Select"));
    });
    // Select with unsaved edits asks once and, when answered Yes, saves and returns the theme's
    // name.
    EXPECT_EQ(EditHighlightThemes(nullptr, QString()), "Modem");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();

    // A separate editor reading the files from disk proves that both files were written.
    THighlighterEditor saved;
    ASSERT_EQ(saved.LoadTables(themeFile(), keywordFile()), QString());
    ASSERT_TRUE(saved.LocateTheme("Modem"));
    MemTableModel& keywords = saved.Keywords();
    ASSERT_EQ(keywords.rowCount(), 2);
    EXPECT_EQ(keywords.data(keywords.index(0, 1)).toString(), "OK");
    EXPECT_EQ(keywords.data(keywords.index(1, 1)).toString(), "RING");
    // Bold was clicked while RING, the last inserted row, was current, so only row 1 is bold.
    EXPECT_EQ(keywords.currentValue("Bold"), QVariant(false)); // OK, the first row
    ASSERT_TRUE(keywords.setCurrentRow(1));
    EXPECT_EQ(keywords.currentValue("Bold"), QVariant(true));
}

// The whole path through the real window: "Highlight ..." runs the editor,
// the new theme is selected and committed, and the data display marks both
// keywords in the lines it shows.
TEST_F(HighlighterDialogTest, ASelectedNewThemeMarksItsKeywordsInTheDataDisplay)
{
    test::FakeWindow w;
    TDataDisplay& display = w->lbxComms();
    display.AddLine(QStringLiteral("12/12/26 17:42:28.200 DTE: Rx -> ATA<CR>"));
    display.AddLine(QStringLiteral("12/12/26 17:42:28.300 DCE: Rx -> RING<CR>OK<CR>"));
    display.AddLine(QStringLiteral("12/12/26 17:42:28.400 DCE: Rx -> RINGING BROKEN<CR>"));

    bool asked = false;
    WhenModalShown<TfrmHighlighter>([&asked](TfrmHighlighter& dialog) {
        insertTyping(dialog.HighlighterBar, dialog.grdThemes, QStringLiteral("Modem"));
        dialog.ToggleKeywordPanel();
        insertTyping(dialog.KeyWordBar, dialog.grdKeywords, QStringLiteral("OK"));
        insertTyping(dialog.KeyWordBar, dialog.grdKeywords, QStringLiteral("RING"));
        dialog.chkFlags[1]->click(); // Whole word only, for RING alone
        // The real question, answered Yes.
        WhenModalShown<QMessageBox>([&asked](QMessageBox& box) {
            asked = box.text() == QStringLiteral("Commit all changes before closing?");
            box.button(QMessageBox::Yes)->click();
        });
        trigger(dialog.HighlighterBar, QStringLiteral("Select"));
    });
    w->Actions().mniHighlight->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(m_messages.texts.isEmpty()) << m_messages.texts.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(themeFile()));

    QStringList texts;
    for (const TKeyword& entry : display.Keywords().Entries())
        texts << entry.text;
    ASSERT_EQ(texts, QStringList({"OK", "RING"}));

    // What the display marks when it draws each line, as {start, length,
    // keyword}: RING only as a whole word, so not in "RINGING"; OK anywhere,
    // so also inside "BROKEN".
    const KeywordMatcher matcher(display.Keywords().Entries());
    const std::vector<QList<KeywordSpan>> marks = {
        {},
        {{33, 4, 1}, {41, 2, 0}},
        {{43, 2, 0}},
    };
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(matcher.Match(display.Line(line)), marks[line]) << display.Line(line).toStdString();
}

struct CloseCase {
    const char* name;
    bool viaSelect; // else the window's close button
    Button answer;
    bool closes;
    bool saves;
};

// The fixture's redirected folders, combined with one close case per instance.
class CommitQuestion : public HighlighterDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CommitQuestion, DecidesWhetherTheWindowClosesAndSaves)
{
    const CloseCase& c = GetParam();
    TfrmHighlighter dialog(nullptr);
    int asked = 0;
    dialog.AskCommit = [&](QWidget*) { ++asked; return c.answer; };
    dialog.Editor().LocateTheme(QString());
    dialog.show();
    MemTableModel& themes = dialog.Editor().Themes();
    // A theme is inserted, named and posted straight through the model, so the editor holds
    // unsaved changes before the close.
    ASSERT_TRUE(themes.run(MemTableModel::Command::Insert));
    ASSERT_TRUE(themes.setData(themes.index(0, 1), QStringLiteral("Modem")));
    ASSERT_TRUE(themes.run(MemTableModel::Command::Post));

    if (c.viaSelect)
        dialog.dxSelectClick();
    else
        dialog.close();

    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.isVisible(), !c.closes);
    EXPECT_EQ(QFile::exists(themeFile()), c.saves);
    EXPECT_EQ(QFile::exists(keywordFile()), c.saves);
    // Only Yes saves; No closes with the edits unsaved, and Cancel keeps the window open with
    // them.
    EXPECT_EQ(dialog.Editor().Modified(), !c.saves);
    if (c.closes) {
        // Select accepts and the close button rejects, whatever the answer was.
        EXPECT_EQ(dialog.result(), c.viaSelect ? QDialog::Accepted : QDialog::Rejected);
        const QSettings placement(QStringLiteral("Zebrik"), QStringLiteral("Kestrava"));
        // Closing stores the window's size in the redirected settings under "Highlighter/Size".
        EXPECT_TRUE(placement.contains(QStringLiteral("Highlighter/Size")));
    } else {
        EXPECT_EQ(dialog.Editor().Themes().rowCount(), 1); // the edits are still there
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CommitQuestion,
    ::testing::Values(CloseCase{"SelectYes", true, Button::Yes, true, true},
                      CloseCase{"SelectNo", true, Button::No, true, false},
                      CloseCase{"SelectCancel", true, Button::Cancel, false, false},
                      CloseCase{"CloseYes", false, Button::Yes, true, true},
                      CloseCase{"CloseNo", false, Button::No, true, false},
                      CloseCase{"CloseCancel", false, Button::Cancel, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighlighterDialogTest, ClosingWithNothingChangedAsksNothing)
{
    WhenModalShown<TfrmHighlighter>([](TfrmHighlighter& dialog) {
        // With nothing edited the question must not come up, so any call fails the test.
        dialog.AskCommit = [](QWidget*) { ADD_FAILURE() << "asked"; return Button::Cancel; };
        dialog.close();
    });
    // Closing without Select returns an empty name even when a current theme was passed in.
    EXPECT_EQ(EditHighlightThemes(nullptr, QStringLiteral("Modem")), QString());
}

TEST_F(HighlighterDialogTest, EditHighlightThemesStartsOnTheCurrentThemeAndReturnsTheSelectedOne)
{
    ASSERT_TRUE(QFile::copy(test::FixturePath(QStringLiteral("highlight"), QStringLiteral("theme_example.xml")), themeFile()));
    WhenModalShown<TfrmHighlighter>([](TfrmHighlighter& dialog) {
        // The editor starts on the theme passed in, "Printer", which is row 1 of the example file.
        EXPECT_EQ(dialog.grdThemes->currentIndex().row(), 1);
        dialog.dxSelectClick();
    });
    EXPECT_EQ(EditHighlightThemes(nullptr, QStringLiteral("Printer")), "Printer");
}

TEST_F(HighlighterDialogTest, AFailedSaveIsShownAndTheWindowStaysOpen)
{
    // A folder that does not exist makes writing HTheme.XML fail; the message names the full path,
    // and the window stays open with its edits still unsaved.
    ProgramFolder::SetPath(m_dir.filePath(QStringLiteral("gone")));
    TfrmHighlighter dialog(nullptr);
    dialog.AskCommit = [](QWidget*) { return Button::Yes; };
    dialog.show();
    MemTableModel& themes = dialog.Editor().Themes();
    themes.run(MemTableModel::Command::Insert);
    themes.setData(themes.index(0, 1), QStringLiteral("Modem"));
    dialog.dxSelectClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_messages.texts, QStringList({"Unable to write to " + m_dir.filePath(QStringLiteral("gone/HTheme.XML"))}));
    EXPECT_TRUE(dialog.Editor().Modified());
}

TEST_F(HighlighterDialogTest, AThemeWithoutANameKeepsTheWindowOpenAndSaysWhy)
{
    TfrmHighlighter dialog(nullptr);
    dialog.AskCommit = [](QWidget*) { return Button::Yes; };
    dialog.show();
    // Posting a theme with an empty name is refused with a message in the label. The keyword panel
    // will not open without a posted theme, and Select reports the same message and saves nothing.
    trigger(dialog.HighlighterBar, QStringLiteral("Insert"));
    trigger(dialog.HighlighterBar, QStringLiteral("Post"));
    EXPECT_EQ(dialog.lblMessage->text(), "Field 'Theme' must have a value");
    dialog.ToggleKeywordPanel();
    EXPECT_FALSE(dialog.KeywordPanelShown());
    dialog.dxSelectClick();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_messages.texts, QStringList({"Field 'Theme' must have a value"}));
    EXPECT_FALSE(QFile::exists(themeFile()));
}

TEST_F(HighlighterDialogTest, AFileThatCannotBeReadIsNamedInTheWindow)
{
    ASSERT_TRUE(QFile::copy(test::FixturePath(QStringLiteral("highlight"), QStringLiteral("theme_example.xml")), themeFile()));
    ASSERT_TRUE(QFile::copy(test::FixturePath(QStringLiteral("highlight"), QStringLiteral("keywords_count_short.xml")),
                            keywordFile()));
    TfrmHighlighter dialog(nullptr);
    // The keyword file with a short record count is named in the label together with its error,
    // while the two themes read before it are still shown and the editor is not marked modified.
    EXPECT_EQ(dialog.lblMessage->text(), keywordFile() + ": Incorrect Record Count Received");
    EXPECT_EQ(dialog.Editor().Themes().rowCount(), 2); // what was read is shown
    EXPECT_FALSE(dialog.Editor().Modified());
}

TEST(X11ColorList, HoldsTheX11Values)
{
    std::map<QString, TColor> colors;
    // Each name maps to its value; counting "grey" as 0 shows that the list holds only the "gray"
    // spelling.
    for (const TNamedColor& color : X11Colors())
        colors[QString::fromLatin1(color.name)] = color.value;
    // Red in the low byte; where X11 and the web differ, X11's values.
    EXPECT_EQ(colors.at("white"), 16777215);
    EXPECT_EQ(colors.at("red"), 255);
    EXPECT_EQ(colors.at("green"), 0x00FF00);
    EXPECT_EQ(colors.at("gray"), 0xBEBEBE);
    EXPECT_EQ(colors.at("maroon"), 0x6030B0);
    EXPECT_EQ(colors.at("navy"), 0x800000);
    EXPECT_EQ(colors.count("grey"), 0u);
}

} // namespace
