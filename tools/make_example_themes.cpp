// Writes the example highlight themes "Modem" and "Errors" ("HTheme.XML" and
// "HKeyWords.XML") into the folder given, with the program's own storage:
//
//   ./build/tools/make_example_themes data

#include "highlight/HighlightTables.h"
#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <vector>

namespace {

using namespace qv;

// Colours are RGB values with red in the lowest byte.
constexpr qint64 Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
// The display's own background.
constexpr qint64 NoColour = 0x1FFFFFFF;

// One keyword row: its text, a foreground colour packed by Rgb, and the values written to Bold,
// MatchCase and WholeWordOnly.
struct Keyword {
    const char* text;
    qint64 fg;
    bool bold;
    bool matchCase;
    bool wholeWord;
};

// A theme row and its keywords; the theme's position in kThemes, counted from 1, becomes the
// HighlighterNo that links the two.
struct Theme {
    const char* name;
    const char* description;
    std::vector<Keyword> keywords;
};

// The Modem codes match only whole words in exact case; the Errors phrases match inside words, and
// all but the first three ignore case.
const std::vector<Theme> kThemes{
    {"Modem", "AT command result codes",
     {{"OK", Rgb(0, 140, 0), true, true, true},
      {"ERROR", Rgb(210, 0, 0), true, true, true},
      {"CONNECT", Rgb(0, 70, 200), true, true, true},
      {"NO CARRIER", Rgb(200, 100, 0), true, true, true},
      {"RING", Rgb(160, 0, 160), true, true, true},
      {"BUSY", Rgb(160, 110, 0), true, true, true}}},
    {"Errors", "Breaks and line errors",
     {{"<Break>", Rgb(210, 0, 0), true, true, false},
      {"Break signal detected", Rgb(210, 0, 0), true, true, false},
      {"Break state on", Rgb(200, 100, 0), false, true, false},
      {"break condition", Rgb(210, 0, 0), false, false, false},
      {"framing error", Rgb(210, 0, 0), false, false, false},
      {"parity error", Rgb(210, 0, 0), false, false, false},
      {"overrun", Rgb(210, 0, 0), false, false, false},
      {"buffer overflow", Rgb(210, 0, 0), false, false, false},
      {"I/O error", Rgb(210, 0, 0), false, false, false}}},
};

// Sets a boolean column of the current row, looked up by its name.
void Flag(MemTable& t, const char* column, bool on)
{
    t.fieldByName(column).setAsBoolean(on);
}

// Builds both tables in memory, then saves each one into folder under the file name the program
// reads.
void Write(const QString& folder)
{
    MemTable themes;
    MemTable keywords;
    DefineThemeTable(themes);
    DefineKeywordTable(keywords);
    themes.open();
    keywords.open();
    // number ties each keyword to its theme: "Modem" is 1 and "Errors" is 2.
    qint64 number = 0;
    for (const Theme& theme : kThemes) {
        ++number;
        // append starts a new row and post stores it, so each row is filled between the two calls.
        themes.append();
        themes.fieldByName("Theme").setAsText(theme.name);
        themes.fieldByName("ShortDesc").setAsText(theme.description);
        themes.fieldByName("HighlighterNo").setAsInteger(number);
        themes.post();
        for (const Keyword& k : theme.keywords) {
            keywords.append();
            Flag(keywords, "Enabled", true);
            keywords.fieldByName("KeyWord").setAsText(k.text);
            keywords.fieldByName("HighlighterNo").setAsInteger(number);
            Flag(keywords, "MatchCase", k.matchCase);
            Flag(keywords, "WholeWordOnly", k.wholeWord);
            Flag(keywords, "Bold", k.bold);
            // Every style a keyword does not use is written as false, not left unset.
            for (const char* off : {"Italic", "AlternateFont", "Underline", "StrikeOut", "Highlight"})
                Flag(keywords, off, false);
            keywords.fieldByName("FGColor").setAsInteger(k.fg);
            // NoColour keeps the display's own background behind each keyword.
            keywords.fieldByName("BGColor").setAsInteger(NoColour);
            keywords.fieldByName("ContextNo").setAsInteger(1);
            keywords.post();
        }
    }
    // A single XMLDataset writes both files, attached to one table at a time.
    XMLDataset store;
    store.setDataSet(&themes);
    store.saveToFile(QDir(folder).filePath(ThemeFileName()));
    store.setDataSet(&keywords);
    store.saveToFile(QDir(folder).filePath(KeywordFileName()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The tool takes exactly one argument, the output folder; any other count prints the usage and
    // exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_themes FOLDER\n");
        return 2;
    }
    // A std::exception thrown while the tables are built or saved is printed and gives exit code
    // 1.
    try {
        Write(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_example_themes: %s\n", error.what());
        return 1;
    }
    return 0;
}
