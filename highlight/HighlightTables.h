#pragma once

// The two highlight tables as the program designs them: the themes
// ("HTheme.XML") and the keywords of every theme ("HKeyWords.XML"). A file
// loaded into a table replaces these columns with its own definitions; the
// program addresses every column by name, so a file must keep the names.
// QtCore only.

#include "highlight/MemTable.h"

#include <QString>

namespace qv {

inline QString ThemeFileName() { return QStringLiteral("HTheme.XML"); }
inline QString KeywordFileName() { return QStringLiteral("HKeyWords.XML"); }

// Expand, Theme, ShortDesc, HighlighterNo: the table is left closed.
void DefineThemeTable(MemTable& table);
// Enabled, KeyWord, HighlighterNo, MatchCase, WholeWordOnly, Bold, Italic,
// AlternateFont, Underline, StrikeOut, Highlight, FGColor, BGColor,
// ContextNo: the table is left closed.
void DefineKeywordTable(MemTable& table);

// Text cells hold the bytes of the files: text in the locale's encoding, or
// Latin-1 where the bytes are not valid in it.
QString CellText(const MemField& field);
QByteArray CellBytes(const QString& text);

} // namespace qv
