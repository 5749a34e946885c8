#pragma once

// Reads one data packet from an XMLFile into the table of an XMLDataset.
// Internal to XMLDataset; use XMLDataset::loadFromFile.

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

namespace qv {

class XMLDataset;
class XMLFile;
class MemTable;
class MemField;

class XMLPacketReader
{
public:
    XMLPacketReader(XMLDataset& owner, const XMLFile& file);
    // Throws EXMLDatasetError / EMemTableError; the table's notifications
    // are resumed however it ends.
    void read();

private:
    // An element found by its opening and closing texts. `tagEnd` is the
    // position of the ">" (or of the closing text) ending its start tag.
    struct Element {
        qint64 start = -1;
        qint64 tagEnd = -1;
        qint64 closeStart = -1;
        qint64 closeEnd = -1;
        bool found() const { return start >= 0; }
        qint64 contentBegin() const { return tagEnd + 1; }
    };
    using Attributes = std::vector<std::pair<QByteArray, QByteArray>>;

    Element findElement(QByteArrayView open, QByteArrayView close, qint64 from, qint64 to) const;
    Element findContainer(QByteArrayView open, QByteArrayView close, qint64 from, qint64 to) const;
    Attributes attributes(qint64 begin, qint64 end) const;
    static const QByteArray* attribute(const Attributes& attrs, const char* name);

    void readBody();
    void readSettings(qint64 from, qint64 to);
    void readFieldDefs(const Element& fieldDefs);
    void readFieldDef(const Attributes& attrs);
    void readRows(const Element& recordData);
    void readRow(qint64 begin, qint64 end);
    void startRow(qint64 begin, qint64 end);
    // Sets one cell; returns where the search for the next cell goes on.
    qint64 readCell(const Element& cell, const Attributes& attrs, qint64 rowEnd);
    // Calls visit(cell, its attributes) for each "<field" element in
    // [begin, end); visit returns where the search for the next one goes on.
    template <typename Visit>
    void forEachCell(qint64 begin, qint64 end, Visit visit) const;
    // The column a cell's name attribute names (its position when fields go
    // by number), or nullptr; `name` receives the name as read.
    MemField* cellField(const QByteArray& nameValue, QByteArray& name) const;
    // A cell's value attribute as the column takes it: text is unescaped.
    QByteArray cellText(const MemField& f, const QByteArray& value) const;

    XMLDataset& m_owner;
    const XMLFile& m_file;
    MemTable& m_table;
};

} // namespace qv
