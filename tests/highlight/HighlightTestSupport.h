#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "highlight/MemTable.h"
#include "tests/support/TestFiles.h"

namespace qv::test {

inline QString fixturePath(const char* name)
{
    return FixturePath(QStringLiteral("highlight"), QString::fromLatin1(name));
}

// The theme table of the program, with the two themes of the documented
// example packet.
inline void defineThemeTable(MemTable& t)
{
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

inline void addTheme(MemTable& t, const QByteArray& name, const QByteArray& desc, qint64 no, bool nullDesc = false)
{
    t.append();
    t.fieldByName("Theme").setAsText(name);
    if (!nullDesc)
        t.fieldByName("ShortDesc").setAsText(desc);
    t.fieldByName("HighlighterNo").setAsInteger(no);
    t.post();
}

inline void fillExampleThemes(MemTable& t)
{
    defineThemeTable(t);
    t.open();
    addTheme(t, "Modem", "AT command replies & result codes", 1);
    addTheme(t, "Printer", "", 2, true);
}

// Replaces the values of the day..msec attributes with "*".
inline QByteArray maskDateTime(QByteArray line)
{
    for (const char* name : {" day=\"", " month=\"", " year=\"", " hour=\"", " min=\"", " sec=\"", " msec=\""}) {
        const qsizetype at = line.indexOf(name);
        if (at < 0)
            continue;
        const qsizetype from = at + qsizetype(qstrlen(name));
        const qsizetype to = line.indexOf('"', from);
        if (to > from)
            line.replace(from, to - from, "*");
    }
    return line;
}

} // namespace qv::test
