/*
 * Defines the columns of the theme and keyword tables, opens both tables and binds each one to the
 * file object that loads and saves it. Also converts text cells between file bytes and QString.
 * OpenThemeTables defines both tables before opening them, and binds the file objects last.
 */
#include "highlight/HighlightTables.h"

#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

#include <QStringDecoder>

namespace qv {

void DefineThemeTable(MemTable& table)
{
    // Clearing first lets a table be redefined without keeping its earlier columns.
    table.clearFields();
    table.addFieldDef("Expand", FieldType::String, 3);
    table.addFieldDef("Theme", FieldType::String, 20, true);
    table.addFieldDef("ShortDesc", FieldType::String, 80);
    table.addFieldDef("HighlighterNo", FieldType::Integer);
    table.createFields();
    MemField& expand = table.fieldByName("Expand");
    expand.displayLabel = "   ";
    expand.displayWidth = 2;
    table.fieldByName("Theme").displayWidth = 19;
    MemField& desc = table.fieldByName("ShortDesc");
    desc.displayLabel = "Description";
    desc.displayWidth = 47;
    table.fieldByName("HighlighterNo").visible = false;
}

void OpenThemeTables(MemTable& themes, MemTable& keywords, XMLDataset& themeFile, XMLDataset& keywordFile)
{
    DefineThemeTable(themes);
    DefineKeywordTable(keywords);
    themes.open();
    keywords.open();
    themeFile.setDataSet(&themes);
    keywordFile.setDataSet(&keywords);
}

void DefineKeywordTable(MemTable& table)
{
    table.clearFields();
    table.addFieldDef("Enabled", FieldType::Boolean);
    table.addFieldDef("KeyWord", FieldType::String, 80);
    table.addFieldDef("HighlighterNo", FieldType::Integer);
    // The eight flag columns come from KeywordFlagColumns, so the table and the editor share one
    // order.
    for (const KeywordFlagColumn& flag : KeywordFlagColumns)
        table.addFieldDef(flag.field, FieldType::Boolean);
    table.addFieldDef("FGColor", FieldType::Integer);
    table.addFieldDef("BGColor", FieldType::Integer);
    table.addFieldDef("ContextNo", FieldType::Integer);
    table.createFields();
    MemField& enabled = table.fieldByName("Enabled");
    enabled.displayLabel = "   ";
    enabled.displayWidth = 2;
    MemField& keyword = table.fieldByName("KeyWord");
    keyword.displayLabel = "Text";
    keyword.displayWidth = 12;
    // Starting at index 2 hides every column except Enabled and KeyWord; the hidden Boolean
    // columns also get width 5.
    for (int i = 2; i < table.fieldCount(); ++i) {
        MemField& field = table.field(i);
        field.visible = false;
        if (field.dataType() == FieldType::Boolean)
            field.displayWidth = 5;
    }
}

QString CellText(const MemField& field)
{
    const QByteArray bytes = field.asText();
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder.decode(bytes);
    // Bytes that are invalid in the locale's encoding fall back to Latin-1. Latin-1 maps each byte
    // to one character, so the cell still gives text.
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

QByteArray CellBytes(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace qv
