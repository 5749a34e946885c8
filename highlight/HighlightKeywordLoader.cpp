#include "highlight/HighlightKeywordLoader.h"

#include "highlight/HighlightTables.h"
#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

#include <QFileInfo>

namespace qv {
namespace {

// The loader's data module: one theme table and one keyword table with their
// storage, for one call. The keyword table's filter shows the keywords of
// the theme table's current row.
class TdtmLoadKeyWord {
public:
    TdtmLoadKeyWord()
    {
        OpenThemeTables(tblTheme, tblKeywords, XMLTheme, XMLKeywords);
        tblKeywords.setRowFilter([this](const MemTable& keywords) { return KeywordOfCurrentTheme(keywords); });
    }

    MemTable tblTheme;
    MemTable tblKeywords;
    XMLDataset XMLTheme;
    XMLDataset XMLKeywords;

    // The first theme row named name exactly; false when there is none.
    bool LocateTheme(const QString& name)
    {
        const MemField& theme = tblTheme.fieldByName("Theme");
        for (tblTheme.first(); !tblTheme.eof(); tblTheme.next())
            if (CellText(theme) == name)
                return true;
        return false;
    }

private:
    bool KeywordOfCurrentTheme(const MemTable& keywords) const
    {
        if (!tblTheme.isOpen() || !keywords.isOpen())
            return false;
        // A row without a number belongs to no theme.
        const MemField& own = keywords.fieldByName("HighlighterNo");
        const MemField& theme = tblTheme.fieldByName("HighlighterNo");
        return !own.isNull() && !theme.isNull() && own.asInteger() == theme.asInteger();
    }
};

bool Flag(const MemTable& table, const char* column)
{
    return table.fieldByName(column).asBoolean();
}

bool SwitchedOff(const MemTable& keywords)
{
    const MemField* enabled = keywords.findField("Enabled");
    return enabled && !enabled->isNull() && !enabled->asBoolean();
}

} // namespace

TKeyword KeywordEntry(const MemTable& keywords)
{
    TKeyword entry;
    entry.options = quint8((Flag(keywords, "MatchCase") ? koMatchCase : 0)
                           | (Flag(keywords, "WholeWordOnly") ? koWholeWordOnly : 0));
    entry.style = quint8((Flag(keywords, "Bold") ? ksBold : 0) | (Flag(keywords, "Italic") ? ksItalic : 0)
                         | (Flag(keywords, "Underline") ? ksUnderline : 0)
                         | (Flag(keywords, "StrikeOut") ? ksStrikeOut : 0)
                         | (Flag(keywords, "Highlight") ? ksHighlight : 0)
                         | (Flag(keywords, "AlternateFont") ? ksAlternateFont : 0));
    entry.bgColor = quint32(keywords.fieldByName("BGColor").asInteger());
    entry.fgColor = quint32(keywords.fieldByName("FGColor").asInteger());
    entry.text = CellText(keywords.fieldByName("KeyWord"));
    entry.context = 1;
    entry.attribute = 0;
    return entry;
}

bool LoadHighlightKeywords(const QString& themeName, TKeywordList& keywordList, const HighlightFiles& files)
{
    for (int i = keywordList.Count() - 1; i >= 0; --i)
        keywordList.Delete(i);
    keywordList.Clear();
    // No theme has an empty name; there is nothing to read for it.
    if (themeName.isEmpty())
        return false;

    TdtmLoadKeyWord module;
    if (!QFileInfo(files.themeFile).isFile())
        return false;
    module.XMLTheme.loadFromFile(files.themeFile);
    if (!QFileInfo(files.keywordFile).isFile())
        return false;
    module.XMLKeywords.loadFromFile(files.keywordFile);
    if (!module.LocateTheme(themeName))
        return false;

    MemTable& keywords = module.tblKeywords;
    keywords.setFiltered(true);
    for (keywords.first(); !keywords.eof(); keywords.next())
        if (!SwitchedOff(keywords))
            keywordList.Add(KeywordEntry(keywords));
    return true;
}

} // namespace qv
