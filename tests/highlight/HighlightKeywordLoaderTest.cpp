/*
 * Tests LoadHighlightKeywords, which reads a theme table and a keyword table from two files. It
 * finds the theme by exact name and fills a TKeywordList with the enabled keywords whose
 * HighlighterNo matches that theme's. ThemeFolder builds both tables in memory and saves them to a
 * temporary folder; each test then removes, extends or spoils them before loading. The list is
 * seeded with a stale entry, so each case also shows the list is cleared, whether the load
 * succeeds, finds nothing or throws. The last test loads the shipped data files and runs the
 * matcher over sample trace lines.
 */
#include "highlight/HighlightKeywordLoader.h"

#include "highlight/HighlightTables.h"
#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThemeFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;

namespace {

using test::AddRow;
using test::Cells;
using test::SaveTable;

// The two files in a temporary folder: themes Modem (1), Printer (2), a
// second Modem (3) and Quiet (4, no keywords).
class ThemeFolder {
public:
    // Keywords are laid out to trap a loader. ERROR is disabled, SECOND belongs to the second
    // Modem (3), ORPHAN points at no theme and NONUMBER has no number, so loading "Modem" should
    // give only OK and RING.
    ThemeFolder()
    {
        DefineThemeTable(themes);
        themes.open();
        for (const auto& [name, no] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Modem", "1"}, {"Printer", "2"}, {"Modem", "3"}, {"Quiet", "4"}})
            AddRow(themes, {{"Theme", name}, {"HighlighterNo", no}});
        DefineKeywordTable(keywords);
        keywords.open();
        AddRow(keywords, {{"Enabled", "True"}, {"KeyWord", "OK"}, {"HighlighterNo", "1"}, {"FGColor", "32768"}});
        AddRow(keywords, {{"Enabled", "True"}, {"KeyWord", "PAPER"}, {"HighlighterNo", "2"}});
        AddRow(keywords, {{"Enabled", "False"}, {"KeyWord", "ERROR"}, {"HighlighterNo", "1"}});
        AddRow(keywords, {{"Enabled", "True"}, {"KeyWord", "SECOND"}, {"HighlighterNo", "3"}});
        AddRow(keywords, {{"Enabled", "True"}, {"KeyWord", "ORPHAN"}, {"HighlighterNo", "9"}});
        AddRow(keywords, {{"Enabled", "True"}, {"KeyWord", "NONUMBER"}});
        // Every cell but the text and the number null.
        AddRow(keywords, {{"KeyWord", "RING"}, {"HighlighterNo", "1"}});
    }

    // Rows added after construction reach the files only if they are added before this is called,
    // as the test at 439 does.
    void Write()
    {
        SaveTable(themes, files.themeFile);
        SaveTable(keywords, files.keywordFile);
    }

    QTemporaryDir dir;
    // Initialized after dir, because members are built in declaration order.
    HighlightFiles files{dir.filePath(ThemeFileName()), dir.filePath(KeywordFileName())};
    MemTable themes;
    MemTable keywords;
};

QStringList Texts(const TKeywordList& list)
{
    QStringList texts;
    for (const TKeyword& entry : list.Entries())
        texts << entry.text;
    return texts;
}

// A stale entry that every load must discard.
TKeywordList ListWithAnEntry()
{
    TKeywordList list;
    list.Add({QStringLiteral("stale")});
    return list;
}

struct LoadCase {
    const char* name;
    const char* theme;
    bool withThemeFile;
    bool withKeywordFile;
    bool found;
    QStringList texts;
};

class LoaderCases : public testing::TestWithParam<LoadCase> {};

// Files are written and then removed, so a missing-file case differs from the full case by that
// one file.
TEST_P(LoaderCases, ResultAndKeywordList)
{
    const LoadCase& c = GetParam();
    ThemeFolder folder;
    folder.Write();
    if (!c.withThemeFile)
        QFile::remove(folder.files.themeFile);
    if (!c.withKeywordFile)
        QFile::remove(folder.files.keywordFile);

    TKeywordList list = ListWithAnEntry();
    // Every not-found case expects an empty list, so the stale entry is cleared even when the
    // result is false.
    EXPECT_EQ(LoadHighlightKeywords(QString::fromLatin1(c.theme), list, folder.files), c.found);
    EXPECT_EQ(Texts(list), c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    LoadHighlightKeywords, LoaderCases,
    testing::Values(
        // The first Modem; ERROR is switched off, RING has no Enabled value.
        LoadCase{"FirstOfTwoThemesWithOneName", "Modem", true, true, true, {"OK", "RING"}},
        LoadCase{"OnlyTheThemesOwnKeywords", "Printer", true, true, true, {"PAPER"}},
        LoadCase{"ThemeWithoutKeywords", "Quiet", true, true, true, {}},
        LoadCase{"LetterCaseOfTheNameCounts", "modem", true, true, false, {}},
        LoadCase{"UnknownName", "Fax", true, true, false, {}},
        LoadCase{"EmptyName", "", true, true, false, {}},
        LoadCase{"NoThemeFile", "Modem", false, true, false, {}},
        LoadCase{"NoKeywordFile", "Modem", true, false, false, {}},
        LoadCase{"NoFiles", "Modem", false, false, false, {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadHighlightKeywords, NullCellsGiveAPlainEntryAndEveryColumnMapsToItsBit)
{
    ThemeFolder folder;
    AddRow(folder.keywords, {{"Enabled", "True"}, {"KeyWord", "ALL"}, {"HighlighterNo", "1"}, {"MatchCase", "True"},
                             {"WholeWordOnly", "True"}, {"Bold", "True"}, {"Italic", "True"},
                             {"AlternateFont", "True"}, {"Underline", "True"}, {"StrikeOut", "True"},
                             {"Highlight", "True"}, {"FGColor", "255"}, {"BGColor", "16777215"}});
    AddRow(folder.keywords, {{"KeyWord", "ITALIC"}, {"HighlighterNo", "1"}, {"Italic", "True"},
                             {"Underline", "False"}, {"BGColor", "-1"}});
    folder.Write();

    // OK and RING come from the constructor, then ALL and ITALIC, so the list keeps table row
    // order.
    TKeywordList list;
    ASSERT_TRUE(LoadHighlightKeywords(QStringLiteral("Modem"), list, folder.files));
    ASSERT_EQ(list.Count(), 4);
    // The last two aggregate fields are bgColor then fgColor, as ALL's BGColor 16777215 and
    // FGColor 255 show; the fourth field is 1 in every entry here.
    EXPECT_EQ(list.At(0), (TKeyword{QStringLiteral("OK"), 0, 0, 1, 0, 0, 32768}));
    EXPECT_EQ(list.At(1), (TKeyword{QStringLiteral("RING"), 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(list.At(2), (TKeyword{QStringLiteral("ALL"), koMatchCase | koWholeWordOnly,
                                    ksBold | ksItalic | ksUnderline | ksStrikeOut | ksHighlight | ksAlternateFont, 1,
                                    0, 16777215, 255}));
    // BGColor -1 is stored as its unsigned 32-bit form 0xFFFFFFFF, and Underline=False sets no
    // bit.
    EXPECT_EQ(list.At(3), (TKeyword{QStringLiteral("ITALIC"), 0, ksItalic, 1, 0, 0xFFFFFFFFu, 0}));
}

TEST(LoadHighlightKeywords, AFileWithoutTheEnabledColumnShowsEveryKeyword)
{
    ThemeFolder folder;
    folder.Write();
    MemTable keywords;
    keywords.addFieldDef("KeyWord", FieldType::String, 80);
    keywords.addFieldDef("HighlighterNo", FieldType::Integer);
    for (const char* column : {"MatchCase", "WholeWordOnly", "Bold", "Italic", "AlternateFont", "Underline",
                               "StrikeOut", "Highlight"})
        keywords.addFieldDef(column, FieldType::Boolean);
    // The row below sets "FGColor" and the loader reads 7 from it, so column lookup ignores letter
    // case.
    keywords.addFieldDef("fgcolor", FieldType::Integer); // column names ignore letter case
    keywords.addFieldDef("BGColor", FieldType::Integer);
    keywords.createFields();
    keywords.open();
    AddRow(keywords, {{"KeyWord", "CONNECT"}, {"HighlighterNo", "1"}, {"FGColor", "7"}});
    SaveTable(keywords, folder.files.keywordFile);

    TKeywordList list;
    EXPECT_TRUE(LoadHighlightKeywords(QStringLiteral("Modem"), list, folder.files));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).text, QStringLiteral("CONNECT"));
    EXPECT_EQ(list.At(0).fgColor, 7u);
}

// Failures of the storage reach the caller unchanged; the list stays empty.
TEST(LoadHighlightKeywords, UnreadableFilesAndMissingColumnsThrowWithTheListEmpty)
{
    // An empty message means only that some std::exception must be thrown.
    struct Case {
        const char* name;
        std::function<void(ThemeFolder&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases{
        {"keyword file lacks a style column",
         [](ThemeFolder& f) {
             MemTable k;
             k.addFieldDef("KeyWord", FieldType::String, 80);
             k.addFieldDef("HighlighterNo", FieldType::Integer);
             k.addFieldDef("MatchCase", FieldType::Boolean);
             k.addFieldDef("WholeWordOnly", FieldType::Boolean);
             k.createFields();
             k.open();
             AddRow(k, {{"KeyWord", "OK"}, {"HighlighterNo", "1"}});
             SaveTable(k, f.files.keywordFile);
         },
         "Field 'Bold' not found"},
        {"theme file lacks the number column",
         [](ThemeFolder& f) {
             MemTable t;
             t.addFieldDef("Theme", FieldType::String, 20);
             t.createFields();
             t.open();
             AddRow(t, {{"Theme", "Modem"}});
             SaveTable(t, f.files.themeFile);
         },
         "Field 'HighlighterNo' not found"},
        {"theme file is not a packet",
         [](ThemeFolder& f) { test::WriteBytes(f.files.themeFile, "not a data packet\r\n"); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so one spoiled file cannot affect the next case.
        ThemeFolder folder;
        folder.Write();
        c.spoil(folder);
        TKeywordList list = ListWithAnEntry();
        try {
            LoadHighlightKeywords(QStringLiteral("Modem"), list, folder.files);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            if (!c.message.empty()) {
                EXPECT_EQ(std::string(error.what()), c.message);
            }
        }
        // The stale entry is gone even though the load threw, so the list is cleared before the
        // failing read.
        EXPECT_EQ(list.Count(), 0);
    }
}

} // namespace

namespace {

// The example themes shipped beside the program.
TEST(ShippedThemes, ModemMarksTheResultCodesAndErrorsTheBreaksAndLineErrors)
{
    // QV_SOURCE_DIR is a string-literal macro joined to the path by literal concatenation.
    const HighlightFiles shipped{QStringLiteral(QV_SOURCE_DIR "/data/HTheme.XML"),
                                 QStringLiteral(QV_SOURCE_DIR "/data/HKeyWords.XML")};
    TKeywordList modem;
    ASSERT_TRUE(LoadHighlightKeywords(QStringLiteral("Modem"), modem, shipped));
    EXPECT_EQ(Texts(modem), QStringList({"OK", "ERROR", "CONNECT", "NO CARRIER", "RING", "BUSY"}));
    for (const TKeyword& entry : modem.Entries()) {
        EXPECT_EQ(entry.options, koMatchCase | koWholeWordOnly) << entry.text.toStdString();
        EXPECT_NE(entry.fgColor, entry.bgColor);
    }
    // A result code is marked, the same letters inside a word are not.
    const KeywordMatcher matcher(modem.Entries());
    // "DCE: Rx -> " is 11 characters, so NO CARRIER starts at 11 with length 10, and 3 is its list
    // index after OK, ERROR and CONNECT. The OK inside TOKEN is refused by the whole-word option.
    EXPECT_EQ(matcher.Match(u"DCE: Rx -> NO CARRIER, TOKEN"), (QList<KeywordSpan>{{11, 10, 3}}));

    TKeywordList errors;
    ASSERT_TRUE(LoadHighlightKeywords(QStringLiteral("Errors"), errors, shipped));
    const KeywordMatcher errorMatcher(errors.Entries());
    for (const char* trace : {"DTE: <Break>", "DCE: Break signal detected...",
                              "DTE: The hardware detected a framing error.",
                              "DCE: The hardware detected a parity error.",
                              "DTE: A character-buffer overrun has occurred. The next character is lost."})
        EXPECT_FALSE(errorMatcher.Match(QString::fromLatin1(trace)).isEmpty()) << trace;
}

} // namespace
