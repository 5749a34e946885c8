#pragma once

// The two highlight tables as designed: the columns a table has when no
// file exists yet. Loading a file replaces them with the file's own column
// definitions; the program addresses every column by name.
//
// Theme table, one row per theme: Expand (text 3, always null; carries the
// editor's expand button), Theme (text 20, required), ShortDesc (text 80),
// HighlighterNo (integer, hidden; links a theme to its keywords).
//
// Keyword table, one row per keyword of any theme: Enabled, KeyWord (text
// 80), HighlighterNo, MatchCase, WholeWordOnly, Bold, Italic, AlternateFont,
// Underline, StrikeOut, Highlight (Boolean), FGColor, BGColor, ContextNo
// (integer). Colours are RGB values with red in the lowest byte.

#include <QString>

namespace qv {

class MemField;
class MemTable;
class XMLDataset;

inline QString ThemeFileName() { return QStringLiteral("HTheme.XML"); }
inline QString KeywordFileName() { return QStringLiteral("HKeyWords.XML"); }

// Defines and creates the columns of a closed table, replacing any it had.
void DefineThemeTable(MemTable& table);
void DefineKeywordTable(MemTable& table);
// Both tables defined as designed and opened, each bound to the file object
// that loads and saves it.
void OpenThemeTables(MemTable& themes, MemTable& keywords, XMLDataset& themeFile, XMLDataset& keywordFile);

// The keyword table's Boolean property columns in the editor's order, with
// their captions: "Match case" (MatchCase) ... "Highlight" (Highlight).
struct KeywordFlagColumn {
    const char* field;
    const char* caption;
};
inline constexpr KeywordFlagColumn KeywordFlagColumns[] = {
    {"MatchCase", "Match case"}, {"WholeWordOnly", "Whole word only"}, {"Bold", "Bold"},
    {"Italic", "Italic"},        {"AlternateFont", "Alternate font"},  {"Underline", "Underline"},
    {"StrikeOut", "StrikeOut"},  {"Highlight", "Highlight"},
};

// Text cells hold the bytes of the files: text in the locale's encoding, or
// Latin-1 where the bytes are not valid in it.
QString CellText(const MemField& field);
QByteArray CellBytes(const QString& text);

} // namespace qv
