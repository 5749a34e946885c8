#pragma once

// LoadHighlightKeywords: puts a theme in force by rebuilding the display's
// keyword list from the two highlight files. Nothing is kept between calls:
// both files are read afresh each time into tables that live for the call.
//
//  - The list is emptied first; from then on the display has no keywords,
//    whatever happens later.
//  - A missing theme file or keyword file, an empty name, or a name that no
//    theme has (letter case counts; of two themes with one name the first in
//    the file is used): the result is false and the list stays empty.
//  - A file the storage cannot read, or one lacking a column that is needed
//    ("Field '%s' not found"), throws the storage's error unchanged; the
//    list stays empty.
//  - Otherwise the result is true and every keyword of the theme, in file
//    order, becomes one entry (KeywordEntry). Keywords switched off in the
//    editor (Enabled false) are left out; a keyword with no Enabled value,
//    or a file without that column, counts as switched on.
//
// The loader never writes either file. QtCore only.

#include "highlight/DisplayKeywords.h"

#include <QString>

namespace qv {

class MemTable;

// The two files read: the themes ("HTheme.XML") and the keywords
// ("HKeyWords.XML").
struct HighlightFiles {
    QString themeFile;
    QString keywordFile;
};

bool LoadHighlightKeywords(const QString& themeName, TKeywordList& keywordList, const HighlightFiles& files);

// The display entry of the keyword table's current row: options from
// MatchCase and WholeWordOnly, style from the six style columns, both
// colours, context 1. Null cells count as false and 0.
TKeyword KeywordEntry(const MemTable& keywords);

} // namespace qv
