/*
 * Reads and writes the connection-type list through an in-memory table that XMLDataset stores as a
 * data packet. Loading looks up the three columns by name and copies each row into a
 * TConnectionType; saving defines the same three columns, appends one row per type and hands the
 * table to the store. Text goes through the local 8-bit encoding both ways.
 */
#include "portconfig/ConnectionTypes.h"

#include "files/ProgramFolder.h"
#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"

#include <algorithm>

namespace qv {
namespace {

// The column names that loading and saving share, so the file they write is the file they read.
const QByteArray ItemNo = "ItemNo";
const QByteArray ItemDesc = "ItemDesc";
const QByteArray ItemLongDesc = "ItemLongDesc";

} // namespace

QString ConnectionsFileName()
{
    return ProgramFolder::Path() + QStringLiteral("Connections.LST");
}

QList<TConnectionType> LoadConnectionTypes(const QString& fileName)
{
    MemTable table;
    XMLDataset store;
    store.setDataSet(&table);
    store.loadFromFile(fileName);
    // The columns are looked up once; the loop reads the current row's values through them.
    const MemField& number = table.fieldByName(ItemNo);
    const MemField& desc = table.fieldByName(ItemDesc);
    const MemField& longDesc = table.fieldByName(ItemLongDesc);
    QList<TConnectionType> types;
    for (table.first(); !table.eof(); table.next())
        types.append({int(number.asInteger()), QString::fromLocal8Bit(desc.asText()),
                      QString::fromLocal8Bit(longDesc.asBytes())});
    // Stable, so types with the same ItemNo are kept, in the file's order.
    std::stable_sort(types.begin(), types.end(),
                     [](const TConnectionType& a, const TConnectionType& b) { return a.ItemNo < b.ItemNo; });
    return types;
}

void SaveConnectionTypes(const QList<TConnectionType>& types, const QString& fileName)
{
    MemTable table;
    // Columns must be defined before createFields and open, and each row appended and then posted,
    // or the table has nothing to hold the values.
    table.addFieldDef(ItemNo, FieldType::Integer);
    table.addFieldDef(ItemDesc, FieldType::String, 15);
    table.addFieldDef(ItemLongDesc, FieldType::Memo);
    table.createFields();
    table.open();
    for (const TConnectionType& type : types) {
        table.append();
        table.fieldByName(ItemNo).setAsInteger(type.ItemNo);
        table.fieldByName(ItemDesc).setAsText(type.ItemDesc.toLocal8Bit());
        table.fieldByName(ItemLongDesc).setAsBytes(type.ItemLongDesc.toLocal8Bit());
        table.post();
    }
    // The store is attached only after every row is posted, so it saves the whole list.
    XMLDataset store;
    store.setDataSet(&table);
    store.saveToFile(fileName);
}

} // namespace qv
