#include "highlight/HighlightTables.h"

#include <QStringDecoder>

namespace qv {

void DefineThemeTable(MemTable& t)
{
    t.clearFields();
    t.addFieldDef("Expand", FieldType::String, 3);
    t.addFieldDef("Theme", FieldType::String, 20, true);
    t.addFieldDef("ShortDesc", FieldType::String, 80);
    t.addFieldDef("HighlighterNo", FieldType::Integer);
    t.createFields();
    t.field(0).displayLabel = "   ";
    t.field(0).displayWidth = 2;
    t.field(1).displayWidth = 19;
    t.field(2).displayLabel = "Description";
    t.field(2).displayWidth = 47;
    t.field(3).visible = false;
}

void DefineKeywordTable(MemTable& t)
{
    t.clearFields();
    t.addFieldDef("Enabled", FieldType::Boolean);
    t.addFieldDef("KeyWord", FieldType::String, 80);
    t.addFieldDef("HighlighterNo", FieldType::Integer);
    for (const char* flag : {"MatchCase", "WholeWordOnly", "Bold", "Italic", "AlternateFont", "Underline",
                             "StrikeOut", "Highlight"})
        t.addFieldDef(flag, FieldType::Boolean);
    for (const char* number : {"FGColor", "BGColor", "ContextNo"})
        t.addFieldDef(number, FieldType::Integer);
    t.createFields();
    for (int i = 0; i < t.fieldCount(); ++i) {
        MemField& f = t.field(i);
        f.visible = i <= 1;
        if (f.dataType() == FieldType::Boolean)
            f.displayWidth = 5;
    }
    t.field(0).displayLabel = "   ";
    t.field(0).displayWidth = 2;
    t.field(1).displayLabel = "Text";
    t.field(1).displayWidth = 12;
}

QString CellText(const MemField& field)
{
    const QByteArray bytes = field.asText();
    QStringDecoder decoder(QStringDecoder::System);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

QByteArray CellBytes(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace qv
