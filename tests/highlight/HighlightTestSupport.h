/*
 * Helpers for the highlight tests: a fixture path under "highlight", appending theme rows, filling
 * the example theme table, and masking the date and time attributes so XML output can be compared
 * no matter when it was written.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "highlight/HighlightTables.h"
#include "highlight/MemTable.h"
#include "tests/support/TestFiles.h"

namespace qv::test {

inline QString fixturePath(const char* name)
{
    return FixturePath(QStringLiteral("highlight"), QString::fromLatin1(name));
}

// Rows go through append, set and post. With nullDesc, ShortDesc is never set and stays null,
// which differs from an empty string.
inline void addTheme(MemTable& t, const QByteArray& name, const QByteArray& desc, qint64 no, bool nullDesc = false)
{
    t.append();
    t.fieldByName("Theme").setAsText(name);
    if (!nullDesc)
        t.fieldByName("ShortDesc").setAsText(desc);
    t.fieldByName("HighlighterNo").setAsInteger(no);
    t.post();
}

// The theme table of the program, with the two themes of the documented
// example packet.
inline void fillExampleThemes(MemTable& t)
{
    DefineThemeTable(t);
    t.open();
    addTheme(t, "Modem", "AT command replies & result codes", 1);
    addTheme(t, "Printer", "", 2, true);
}

// Replaces the values of the day..msec attributes with "*".
inline QByteArray maskDateTime(QByteArray line)
{
    // Only the first occurrence of each name is masked. For example, ` day="12"` becomes `
    // day="*"`, while an empty value (to == from) is left alone.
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
