/*
 * Tests THighlighterEditor, which keeps a theme table and a keyword table as MemTables and shows
 * them through two MemTableModels. The keyword model is filtered to the current theme's
 * HighlighterNo. Tests drive the models the way the UI would, through run(Command), setData and
 * setCurrentValue, while QAbstractItemModelTester stops the run on any inconsistent change
 * notification. The cases cover loading (no files, fixtures, short record counts), theme
 * numbering, cascading deletes, defaults for new rows, validation, navigator button states, and
 * saves that are undone when a file cannot be written.
 */
#include <gtest/gtest.h>

#include "HighlightTestSupport.h"
#include "highlight/HighlightTables.h"
#include "highlight/HighlighterEditor.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qv;
using Command = MemTableModel::Command;

namespace {

// Column 0 of the theme model holds the expand button; column 0 of the keyword model holds the
// Enabled checkbox.
constexpr int ThemeColumn = 1;   // Expand, Theme, ShortDesc
constexpr int KeyWordColumn = 1; // Enabled, KeyWord

class HighlighterEditorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The testers are declared after editor because they take the addresses of its models during
    // construction.
    THighlighterEditor editor;
    // Every change of either model is checked for consistency as it happens.
    QAbstractItemModelTester themeTester{&editor.Themes(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester keywordTester{&editor.Keywords(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    QString themeFile() const { return dir.filePath(ThemeFileName()); }
    QString keywordFile() const { return dir.filePath(KeywordFileName()); }

    // Copies fixtures under the names LoadTables is given; a nullptr leaves that file absent. A
    // failed ASSERT returns only from this helper.
    void useFixtures(const char* themes, const char* keywords)
    {
        if (themes) {
            ASSERT_TRUE(QFile::copy(test::fixturePath(themes), themeFile()));
        }
        if (keywords) {
            ASSERT_TRUE(QFile::copy(test::fixturePath(keywords), keywordFile()));
        }
    }

    void addTheme(const QString& name)
    {
        MemTableModel& themes = editor.Themes();
        ASSERT_TRUE(themes.run(Command::Insert));
        ASSERT_TRUE(themes.setData(themes.index(themes.currentRow(), ThemeColumn), name));
        ASSERT_TRUE(themes.run(Command::Post)) << themes.error().toStdString();
    }

    // The keyword is added under whichever theme is current, so it takes that theme's number.
    void addKeyword(const QString& text)
    {
        MemTableModel& keywords = editor.Keywords();
        ASSERT_TRUE(keywords.run(Command::Insert));
        ASSERT_TRUE(keywords.setData(keywords.index(keywords.currentRow(), KeyWordColumn), text));
        ASSERT_TRUE(keywords.run(Command::Post)) << keywords.error().toStdString();
    }

    QStringList column(MemTableModel& model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column)).toString();
        return texts;
    }
    QStringList keywordGrid() { return column(editor.Keywords(), KeyWordColumn); }

    // HighlighterNo of every keyword row of every theme.
    std::vector<qint64> allKeywordNumbers()
    {
        std::vector<qint64> numbers;
        // Turns the filter off to see every theme's rows, reads each row through its bookmark,
        // then turns it back on. Without that last step the keyword grid would keep showing all
        // themes.
        MemTable& keywords = editor.tblKeywords;
        keywords.setFiltered(false);
        for (MemTable::Bookmark mark : keywords.rowBookmarks())
            keywords.peek(mark, [&] { numbers.push_back(keywords.fieldByName("HighlighterNo").asInteger()); });
        keywords.setFiltered(true);
        return numbers;
    }
};

TEST_F(HighlighterEditorTest, FirstUseWithoutFilesNumbersNewThemesFromOne)
{
    // With neither file present, LoadTables returns an empty error string and both tables start
    // empty.
    EXPECT_EQ(editor.LoadTables(themeFile(), keywordFile()), QString());
    EXPECT_EQ(editor.Themes().rowCount(), 0);
    addTheme("Modem");
    addTheme("Printer");
    EXPECT_EQ(column(editor.Themes(), ThemeColumn), QStringList({"Modem", "Printer"}));
    editor.Themes().setCurrentRow(0);
    EXPECT_EQ(editor.Themes().currentValue("HighlighterNo").toLongLong(), 1);
    editor.Themes().setCurrentRow(1);
    EXPECT_EQ(editor.Themes().currentValue("HighlighterNo").toLongLong(), 2);
    EXPECT_TRUE(editor.Modified());
}

TEST_F(HighlighterEditorTest, DeletingAThemeDeletesItsKeywordsAndFreesItsNumber)
{
    editor.LoadTables(themeFile(), keywordFile());
    // The three themes get numbers 1, 2 and 3, with two keywords each.
    for (const char* theme : {"One", "Two", "Three"}) {
        addTheme(theme);
        addKeyword(QStringLiteral("%1-a").arg(theme));
        addKeyword(QStringLiteral("%1-b").arg(theme));
    }
    ASSERT_TRUE(editor.Themes().setCurrentRow(1));
    EXPECT_EQ(keywordGrid(), QStringList({"Two-a", "Two-b"}));

    ASSERT_TRUE(editor.Themes().run(Command::Delete));
    EXPECT_EQ(column(editor.Themes(), ThemeColumn), QStringList({"One", "Three"}));
    // Deleting theme 2 also removes its two keywords, leaving 1, 1, 3, 3.
    EXPECT_EQ(allKeywordNumbers(), (std::vector<qint64>{1, 1, 3, 3}));

    ASSERT_TRUE(editor.Themes().run(Command::Insert));
    // The freed number 2 goes to the next new theme rather than 4, and its grid starts empty.
    EXPECT_EQ(editor.Themes().currentValue("HighlighterNo").toLongLong(), 2);
    EXPECT_EQ(keywordGrid(), QStringList()); // nothing left over from the deleted theme 2
}

TEST_F(HighlighterEditorTest, TheKeywordGridFollowsTheCurrentTheme)
{
    useFixtures("theme_example.xml", "keywords_no_context.xml");
    ASSERT_EQ(editor.LoadTables(themeFile(), keywordFile()), QString());
    EXPECT_EQ(editor.CurrentThemeName(), "Modem");
    EXPECT_EQ(keywordGrid(), QStringList({"OK", "NO CARRIER"}));
    // The fixture holds Modem, then Printer. Moving between themes refilters the grid without
    // setting Modified.
    ASSERT_TRUE(editor.Themes().run(Command::Next));
    EXPECT_EQ(keywordGrid(), QStringList({"PAPER OUT"}));
    ASSERT_TRUE(editor.LocateTheme("Modem"));
    EXPECT_EQ(keywordGrid(), QStringList({"OK", "NO CARRIER"}));
    EXPECT_FALSE(editor.LocateTheme("modem")); // letter case counts
    EXPECT_FALSE(editor.Modified());
}

TEST_F(HighlighterEditorTest, KeywordRowsReadTakeTheDefaultsForCellsTheFileLacks)
{
    useFixtures("theme_example.xml", "keywords_no_context.xml");
    ASSERT_EQ(editor.LoadTables(themeFile(), keywordFile()), QString());
    // The file defines no Enabled column; ContextNo is defined but no row
    // has the cell.
    EXPECT_EQ(editor.Keywords().currentValue("ContextNo").toLongLong(), 1);
    EXPECT_FALSE(editor.tblKeywords.findField("Enabled"));
}

TEST_F(HighlighterEditorTest, NewKeywordDefaults)
{
    useFixtures("theme_example.xml", nullptr);
    editor.LoadTables(themeFile(), keywordFile());
    // A new keyword copies the current theme's number (2 here) and takes fixed defaults. Its
    // Enabled=true shows as a checked box in column 0.
    ASSERT_TRUE(editor.Themes().run(Command::Next)); // Printer, number 2
    ASSERT_TRUE(editor.Keywords().run(Command::Insert));
    MemTableModel& k = editor.Keywords();
    EXPECT_EQ(k.currentValue("HighlighterNo").toLongLong(), 2);
    for (const KeywordFlagColumn& flag : KeywordFlagColumns)
        EXPECT_EQ(k.currentValue(flag.field), QVariant(false)) << flag.field;
    EXPECT_EQ(k.currentValue("FGColor").toLongLong(), 0);
    EXPECT_EQ(k.currentValue("BGColor").toLongLong(), 16777215);
    EXPECT_EQ(k.currentValue("ContextNo").toLongLong(), 1);
    EXPECT_EQ(k.currentValue("Enabled"), QVariant(true));
    EXPECT_EQ(k.currentValue("KeyWord"), QVariant(QString()));
    EXPECT_EQ(k.data(k.index(0, 0), Qt::CheckStateRole), QVariant(Qt::Checked));
}

TEST_F(HighlighterEditorTest, KeywordsWithoutAThemeFileAreNotLoaded)
{
    useFixtures(nullptr, "keywords_no_context.xml");
    EXPECT_EQ(editor.LoadTables(themeFile(), keywordFile()), QString());
    // Without a theme file, no keyword rows are loaded, even with the filter off.
    editor.tblKeywords.setFiltered(false);
    EXPECT_EQ(editor.tblKeywords.recordCount(), 0);
}

TEST_F(HighlighterEditorTest, AThemeWithoutANameIsNotPostedAndTheRowSaysWhy)
{
    editor.LoadTables(themeFile(), keywordFile());
    MemTableModel& themes = editor.Themes();
    ASSERT_TRUE(themes.run(Command::Insert));
    // Post is refused with the message, the row stays in edit, and the same message appears as the
    // cell's tooltip.
    EXPECT_FALSE(themes.run(Command::Post));
    EXPECT_EQ(themes.error(), "Field 'Theme' must have a value");
    EXPECT_TRUE(themes.isEditing());
    EXPECT_EQ(themes.data(themes.index(0, ThemeColumn), Qt::ToolTipRole).toString(), themes.error());
    EXPECT_FALSE(editor.BeforeExpand()); // the keyword panel stays shut
    EXPECT_FALSE(editor.Modified());
    // An open edit counts as unsaved but not as Modified.
    EXPECT_TRUE(editor.HasUnsavedChanges());

    ASSERT_TRUE(themes.setData(themes.index(0, ThemeColumn), "Modem"));
    // Once the name is set, BeforeExpand posts the pending row, which leaves edit mode and clears
    // the error.
    EXPECT_TRUE(editor.BeforeExpand());
    EXPECT_FALSE(themes.isEditing());
    EXPECT_EQ(themes.error(), QString());
}

TEST_F(HighlighterEditorTest, SaveWritesEveryThemesKeywordsAndReloads)
{
    editor.LoadTables(themeFile(), keywordFile());
    addTheme("Modem");
    addKeyword("OK");
    addKeyword("RING");
    addTheme("Printer");
    addKeyword("PAPER OUT");
    // An edit still open is posted by the save.
    MemTableModel& k = editor.Keywords();
    // The grid is filtered to Printer, so row 0 is PAPER OUT; its Enabled and Bold changes are
    // left unposted for the save to post.
    ASSERT_TRUE(k.setData(k.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(k.setCurrentValue("Bold", true));
    ASSERT_NO_THROW(editor.SaveTables(themeFile(), keywordFile()));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(keywordGrid(), QStringList({"PAPER OUT"})); // the filter is back on

    THighlighterEditor reloaded;
    ASSERT_EQ(reloaded.LoadTables(themeFile(), keywordFile()), QString());
    EXPECT_EQ(column(reloaded.Themes(), ThemeColumn), QStringList({"Modem", "Printer"}));
    // After reload the first theme is current, so the grid shows Modem's keywords.
    EXPECT_EQ(column(reloaded.Keywords(), KeyWordColumn), QStringList({"OK", "RING"}));
    ASSERT_TRUE(reloaded.LocateTheme("Printer"));
    EXPECT_EQ(reloaded.Keywords().currentValue("Bold"), QVariant(true));
    EXPECT_EQ(reloaded.Keywords().currentValue("Enabled"), QVariant(false));
    // Exactly the two data files must remain.
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).size() != 2) << "temporary files left behind";
}

TEST_F(HighlighterEditorTest, AFailedSaveIsReportedAndLeavesBothFilesAsTheyWere)
{
    useFixtures("theme_example.xml", "keywords_no_context.xml");
    editor.LoadTables(themeFile(), keywordFile());
    addTheme("Scale");
    const QByteArray themesBefore = test::ReadBytes(themeFile());
    // The keyword file cannot be written: its folder does not exist.
    const QString unwritable = dir.filePath(QStringLiteral("gone/") + KeywordFileName());
    try {
        editor.SaveTables(themeFile(), unwritable);
        FAIL() << "the save reported success";
    } catch (const EXMLDatasetError& e) {
        EXPECT_EQ(QString::fromLocal8Bit(e.what()), "Unable to write to " + unwritable);
    }
    EXPECT_EQ(test::ReadBytes(themeFile()), themesBefore);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "temporary files left behind";
    // Modified stays set and the filter is back on, so the editor can retry the save.
    EXPECT_TRUE(editor.tblKeywords.filtered());
}

TEST_F(HighlighterEditorTest, WhenTheKeywordFileCannotBeReplacedTheThemeFileIsPutBack)
{
    useFixtures("theme_example.xml", nullptr);
    editor.LoadTables(themeFile(), keywordFile());
    addTheme("Scale");
    const QByteArray themesBefore = test::ReadBytes(themeFile());
    // Both packets can be written, but a folder stands where the keyword file goes.
    ASSERT_TRUE(QDir(dir.path()).mkdir(KeywordFileName()));
    try {
        editor.SaveTables(themeFile(), keywordFile());
        FAIL() << "the save reported success";
    } catch (const EXMLDatasetError& e) {
        EXPECT_EQ(QString::fromLocal8Bit(e.what()), "Unable to write to " + keywordFile());
    }
    EXPECT_EQ(test::ReadBytes(themeFile()), themesBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({ThemeFileName()})) << "temporary files left behind";
    EXPECT_TRUE(editor.Modified());
}

TEST_F(HighlighterEditorTest, APartialLoadShowsWhatWasReadButCountsAsUnchanged)
{
    useFixtures("theme_example.xml", "keywords_count_short.xml");
    // The error names the keyword file. The rows that were read still show, but the load counts as
    // unchanged.
    EXPECT_EQ(editor.LoadTables(themeFile(), keywordFile()), keywordFile() + ": Incorrect Record Count Received");
    EXPECT_EQ(keywordGrid(), QStringList({"OK", "NO CARRIER"}));
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(editor.HasUnsavedChanges());
}

// The navigator bar's buttons as the table's state allows them.
TEST_F(HighlighterEditorTest, NavigatorButtonsFollowTheTableState)
{
    editor.LoadTables(themeFile(), keywordFile());
    MemTableModel& themes = editor.Themes();
    // Builds a 20-character string: each command's first two caption letters if it is enabled,
    // otherwise "--". The loop assumes Command runs from 0 to Refresh in the column order shown
    // below.
    const auto enabled = [&themes] {
        QString flags;
        for (int c = 0; c <= int(Command::Refresh); ++c)
            flags += themes.isEnabled(Command(c)) ? MemTableModel::CommandCaption(Command(c)).left(2) : "--";
        return flags.toStdString();
    };
    //                    First Prior Next Last Insert Delete Edit Post Cancel Refresh
    EXPECT_EQ(enabled(), "--------In--------Re");
    ASSERT_TRUE(themes.run(Command::Insert));
    EXPECT_EQ(enabled(), "--------InDe--PoCa--");
    // This edit of A stays pending; the Insert inside addTheme has to post it, as the final column
    // (A, B) shows.
    themes.setData(themes.index(0, ThemeColumn), "A");
    addTheme("B");
    EXPECT_EQ(enabled(), "FiPr----InDeEd----Re");
    ASSERT_TRUE(themes.run(Command::First));
    EXPECT_EQ(enabled(), "----NeLaInDeEd----Re");
    // Editing a cell starts an edit: Post and Cancel light up, and Edit and Refresh go dark.
    ASSERT_TRUE(themes.setData(themes.index(0, ThemeColumn), "A2"));
    EXPECT_EQ(enabled(), "----NeLaInDe--PoCa--");
    ASSERT_TRUE(themes.run(Command::Cancel));
    EXPECT_EQ(column(themes, ThemeColumn), QStringList({"A", "B"}));
}

// Cells take what their column can hold; a refused value keeps the row.
TEST_F(HighlighterEditorTest, CellEditsFollowTheColumnRules)
{
    editor.LoadTables(themeFile(), keywordFile());
    addTheme("Modem");
    MemTableModel& themes = editor.Themes();
    // The Theme column holds 20 characters, so the rest is cut off, and Cancel brings back the
    // posted name.
    ASSERT_TRUE(themes.setData(themes.index(0, ThemeColumn), "A name longer than twenty"));
    EXPECT_EQ(themes.data(themes.index(0, ThemeColumn)).toString(), "A name longer than t");
    ASSERT_TRUE(themes.run(Command::Cancel));
    EXPECT_EQ(themes.data(themes.index(0, ThemeColumn)).toString(), "Modem");

    addKeyword("OK");
    MemTableModel& k = editor.Keywords();
    // A value the integer column cannot hold is refused with a message; the next valid value
    // clears it.
    EXPECT_FALSE(k.setCurrentValue("FGColor", "red"));
    EXPECT_EQ(k.error(), "'red' is not a valid integer value for field 'FGColor'");
    EXPECT_TRUE(k.setCurrentValue("FGColor", qint64(255)));
    EXPECT_EQ(k.currentValue("FGColor").toLongLong(), 255);
    EXPECT_EQ(k.error(), QString());
    EXPECT_EQ(k.flags(k.index(0, 0)) & Qt::ItemIsUserCheckable, Qt::ItemIsUserCheckable);
    // The expand-button column takes no edits.
    EXPECT_FALSE(themes.flags(themes.index(0, 0)) & Qt::ItemIsEditable); // the expand button's column
    EXPECT_FALSE(themes.setData(themes.index(0, 0), "x"));
    EXPECT_EQ(k.headerData(1, Qt::Horizontal).toString(), "Text");
}

} // namespace
