/*
 * Writes highlight theme files by filling in-memory tables laid out by the program's own table
 * definitions and saving them through its XML dataset, so the files take whatever form the program
 * itself writes. WriteThemeFiles adds one row per theme and one per keyword, each through AddRow,
 * then saves each table with SaveTable.
 */
#pragma once

// Highlight theme files for tests, written by the program's own storage.

#include "highlight/HighlightTables.h"
#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

#include <QDir>
#include <QString>

#include <map>
#include <vector>

namespace qv::test {

using Cells = std::map<QByteArray, QByteArray>; // column -> text; absent columns stay null

inline void AddRow(MemTable& table, const Cells& cells)
{
    table.append();
    for (const auto& [column, text] : cells)
        table.fieldByName(column).setAsText(text);
    table.post();
}

inline void SaveTable(MemTable& table, const QString& file)
{
    XMLDataset store;
    store.setDataSet(&table);
    store.saveToFile(file);
}

struct ThemeSpec {
    QByteArray name;
    std::vector<QByteArray> keywords;
};

// "HTheme.XML" and "HKeyWords.XML" in folder, the themes numbered from 1.
inline void WriteThemeFiles(const QString& folder, const std::vector<ThemeSpec>& themes)
{
    MemTable themeTable;
    MemTable keywordTable;
    DefineThemeTable(themeTable);
    DefineKeywordTable(keywordTable);
    themeTable.open();
    keywordTable.open();
    // The pre-increment makes the first theme 1 and the second 2; each keyword row carries its
    // theme's number as text, which is what ties the two files together.
    int number = 0;
    for (const ThemeSpec& theme : themes) {
        const QByteArray no = QByteArray::number(++number);
        AddRow(themeTable, {{"Theme", theme.name}, {"HighlighterNo", no}});
        for (const QByteArray& keyword : theme.keywords)
            AddRow(keywordTable, {{"Enabled", "True"}, {"KeyWord", keyword}, {"HighlighterNo", no}});
    }
    SaveTable(themeTable, QDir(folder).filePath(ThemeFileName()));
    SaveTable(keywordTable, QDir(folder).filePath(KeywordFileName()));
}

} // namespace qv::test
