/*
 * Saves a MemTable as an XML data packet and loads such packets back into it. The property setters
 * normalize their input, and updatePacketVersion keeps the packet version consistent with the
 * storage format and string option. saveToStream checks its inputs, refuses a nested run through
 * BusyGuard, opens the table with its views quiet and lets XMLPacketWriter emit header, metadata,
 * field definitions and rows as CR LF lines into a sink. The sink is either an in-memory
 * XMLStringStream, copied to the device at the end, or the device itself; afterwards the table's
 * open state, filter and cursor are put back. saveToFile wraps this in a QSaveFile, and both loads
 * hand an XMLFile to XMLPacketReader under the same guard.
 */
#include "highlight/XMLDataset.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <array>

#include "highlight/XMLEscape.h"
#include "highlight/XMLFile.h"
#include "highlight/XMLPacketReader.h"
#include "highlight/XMLStringStream.h"

namespace qv {

namespace {

// Indexed by XMLEncodingKind: encodingName reads the entry at the kind's value, and
// encodingFromName returns the position of the first case-insensitive match.
constexpr std::array<const char*, 25> kEncodingNames = {
    "", "UTF-8", "UTF-16", "ISO-10646-UCS-2", "ISO-10646-UCS-4",
    "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
    "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-12",
    "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "", "ISO-2022_JP", "Shift-JIS", "EUC-JP",
    "Big5"};

const char* yesNo(bool on)
{
    return on ? "yes" : "no";
}

const char* trueFalse(bool on)
{
    return on ? "true" : "false";
}

QByteArray floatText(double value)
{
    // Up to 15 significant digits in the shorter of fixed or exponent form; 0.1 gives "0.1".
    return QByteArray::number(value, 'g', 15);
}

QByteArray rightTrimmed(const QByteArray& text)
{
    qsizetype n = text.size();
    // Drops trailing bytes up to 32, meaning spaces, tabs, CR, LF and other control bytes; the
    // uchar cast keeps bytes above 127 from counting as negative.
    while (n > 0 && uchar(text[n - 1]) <= 32)
        --n;
    return text.left(n);
}

// Standard Base64 in lines of 76 characters joined by CR LF, no final break.
QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray flat = bytes.toBase64();
    QByteArray out;
    // Two bytes per full line are reserved. Example: 200 Base64 characters give lines of 76, 76
    // and 48 with two breaks, 204 bytes in all.
    out.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype i = 0; i < flat.size(); i += 76) {
        if (i > 0)
            out.append("\r\n");
        out.append(flat.constData() + i, qMin<qsizetype>(76, flat.size() - i));
    }
    return out;
}

} // namespace

QByteArray encodingName(XMLEncodingKind kind)
{
    // No range check: kind must be one of the 25 listed values.
    return QByteArray(kEncodingNames[size_t(kind)]);
}

XMLEncodingKind encodingFromName(const QByteArray& name)
{
    // Trimmed and upper-cased, so " utf-8" matches the entry "UTF-8"; an unknown name gives None.
    const QByteArray wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return XMLEncodingKind::None;
    for (size_t i = 0; i < kEncodingNames.size(); ++i)
        if (wanted == QByteArray(kEncodingNames[i]).toUpper())
            return XMLEncodingKind(i);
    return XMLEncodingKind::None;
}

// ------------------------------------------------------------ properties

XMLDataset::XMLDataset()
{
    // Sets the version from the default format and string option.
    updatePacketVersion();
}

void XMLDataset::setPacketName(const QString& name)
{
    // Lower-cased and trimmed first, so " Data1 " is stored as "data1". A failing rule throws and
    // keeps the old name; "a-" fails the last-character rule.
    const QString value = name.toLower().trimmed();
    if (value.isEmpty()) {
        m_packetName = QStringLiteral("datapacket");
        return;
    }
    auto isLetter = [](QChar c) { return c >= u'a' && c <= u'z'; };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (!isLetter(value.front()))
        throw EXMLDatasetError("Invalid DataPacket name --First char must be alphabetical");
    if (!isLetter(value.back()) && !isDigit(value.back()))
        throw EXMLDatasetError("Invalid DataPacket name --Last char must be alphanumeric");
    for (QChar c : value)
        if (!isLetter(c) && !isDigit(c) && c != u'-' && c != u'_')
            throw EXMLDatasetError("Invalid DataPacket name");
    m_packetName = value;
}

void XMLDataset::setStorageFormat(StorageFormat format)
{
    m_storageFormat = format;
    // The version depends on both the storage format and the string option, so each setter
    // recomputes it.
    updatePacketVersion();
}

void XMLDataset::setStringFieldOption(StringFieldOption option)
{
    m_stringFieldOption = option;
    updatePacketVersion();
}

void XMLDataset::setUpdateByFieldNames(const QString& names)
{
    // One trailing ';' is dropped. Example: "id; name;" is stored as "id; name" and gives the key
    // list "id", "name", sorted alphabetically while the stored text keeps its order.
    QString value = names.trimmed();
    if (value.endsWith(u';'))
        value.chop(1);
    m_updateByFieldNames = value;
    m_keyFields.clear();
    if (value.isEmpty())
        return;
    for (const QString& part : value.split(u';'))
        m_keyFields.append(part.trimmed());
    m_keyFields.sort();
}

void XMLDataset::updatePacketVersion()
{
    // The compressed format forces AsString over any option set before and a nonzero RAM delta of
    // 1024 when none is set, with version 2.2; otherwise AsString gives 2.1 and any other option
    // 2.0.
    if (m_storageFormat == StorageFormat::AsZip) {
        m_packetVersion = 2.2f;
        m_stringFieldOption = StringFieldOption::AsString;
        if (m_ramSaveDeltaKB == 0)
            m_ramSaveDeltaKB = 1024;
    } else {
        m_packetVersion = m_stringFieldOption == StringFieldOption::AsString ? 2.1f : 2.0f;
    }
}

// ------------------------------------------------------------ writing

class XMLPacketWriter
{
public:
    // The writer holds references only; the sink receives each finished line including its CR LF.
    XMLPacketWriter(XMLDataset& owner, MemTable& table, std::function<void(const QByteArray&)> sink)
        : m_owner(owner), m_table(table), m_sink(std::move(sink))
    {
    }

    void write()
    {
        writeHeader();
        writeMetadata();
        // Rows are written only when the record-data option is set; the closing tag always
        // follows.
        if (m_owner.m_options & doHasRecordData)
            writeRows();
        putLine("</datapacket>");
    }

private:
    void putLine(const char* text)
    {
        // m_line gathers a line's text and attributes until flushLine hands it to the sink and
        // empties it.
        m_line.append(text);
        flushLine();
    }

    void flushLine()
    {
        m_line.append("\r\n");
        m_sink(m_line);
        m_line.clear();
    }

    void attribute(const char* name, const QByteArray& value)
    {
        // Writes the value as given; used only for values the writer builds itself, such as
        // numbers, fixed words, the encoding and the checked packet name.
        m_line.append(' ').append(name).append("=\"").append(value).append('"');
    }

    void escapedAttribute(const char* name, const QByteArray& value)
    {
        m_line.append(' ').append(name).append("=\"");
        // Text from fields and names goes through appendEscaped, with the dataset's semicolon
        // option passed along.
        appendEscaped(m_line, value.constData(), value.size(), m_owner.m_ignoreSemicolons);
        m_line.append('"');
    }

    void writeHeader()
    {
        m_line.append("<?xml version=\"1.0\"");
        const QByteArray encoding = encodingName(m_owner.m_encoding);
        if (!encoding.isEmpty())
            attribute("encoding", encoding);
        attribute("standalone", (m_owner.m_options & doStandAlone) ? "yes" : "no");
        m_line.append("?>");
        flushLine();

        const QDateTime now = QDateTime::currentDateTime();
        // The time is read once and also stored as the packet's date, so it matches the attributes
        // written below.
        m_owner.m_packetDateTime = now;
        m_line.append("<datapacket");
        // Three decimals: 2.1f widened to double prints as "2.100".
        attribute("version", QByteArray::number(double(m_owner.m_packetVersion), 'f', 3));
        attribute("datapacket", m_owner.m_packetName.toLatin1());
        attribute("destination", "");
        attribute("databasename", "");
        attribute("tabletype", "");
        attribute("day", QByteArray::number(now.date().day()));
        attribute("month", QByteArray::number(now.date().month()));
        attribute("year", QByteArray::number(now.date().year()));
        attribute("hour", QByteArray::number(now.time().hour()));
        attribute("min", QByteArray::number(now.time().minute()));
        attribute("sec", QByteArray::number(now.time().second()));
        attribute("msec", QByteArray::number(now.time().msec()));
        m_line.append('>');
        flushLine();
    }

    void writeMetadata()
    {
        // saveToStream clears doHasIndexDefs before writing, so from there indexdefs is always
        // "no".
        const XMLDatasetOptions o = m_owner.m_options;
        m_line.append("<metadata");
        attribute("fielddefs", yesNo(o & doHasFieldDefs));
        attribute("indexdefs", yesNo(o & doHasIndexDefs));
        attribute("recorddata", yesNo(o & doHasRecordData));
        attribute("changes", yesNo(o & doHasChanges));
        m_line.append('>');
        flushLine();
        if (o & doHasFieldDefs) {
            m_line.append("<fielddefs");
            attribute("count", QByteArray::number(m_table.fieldCount()));
            m_line.append('>');
            flushLine();
            for (int i = 0; i < m_table.fieldCount(); ++i) {
                writeFieldDef(m_table.field(i));
                m_owner.pump();
            }
            putLine("</fielddefs>");
        }
        putLine("</metadata>");
    }

    void writeFieldDef(const MemField& f)
    {
        const FieldStorage storage = f.storage();
        // Throwing here runs inside saveToStream's try, so the table is restored and a QSaveFile
        // is never committed.
        if (storage == FieldStorage::Other)
            throw EXMLDatasetError("Unhandled Field type!");
        m_line.append("<fielddef");
        escapedAttribute("name", f.fieldName());
        attribute("fieldkind", fieldKindName(f.kind));
        attribute("datatype", fieldTypeName(f.dataType()));
        attribute("fieldsize", QByteArray::number(f.size()));
        escapedAttribute("displaylabel", f.displayLabel);
        escapedAttribute("editmask", f.editMask);
        attribute("displaywidth", QByteArray::number(f.displayWidth));
        attribute("fieldindex", QByteArray::number(f.index()));
        attribute("visible", trueFalse(f.visible));
        attribute("required", trueFalse(f.required));
        attribute("readonly", trueFalse(f.readOnly));
        attribute("alignment", fieldAlignmentName(f.alignment));
        escapedAttribute("importedconstraint", f.importedConstraint);
        escapedAttribute("defaultexpression", f.defaultExpression);
        // customconstraint and constrainterrormessage appear only when set; the attributes above
        // are always written.
        if (!f.customConstraint.isEmpty())
            escapedAttribute("customconstraint", f.customConstraint);
        if (!f.constraintErrorMessage.isEmpty())
            escapedAttribute("constrainterrormessage", f.constraintErrorMessage);

        const FieldType type = f.dataType();
        const bool numeric = storage == FieldStorage::Integer || storage == FieldStorage::Float;
        // Display formats go only to aggregates, numbers and date-times. Example: an integer field
        // may get displayformat and editformat but no minimum, maximum or precision, which are
        // kept for Float or Currency types and Float storage.
        const bool formatted = f.kind == FieldKind::Aggregate || numeric || storage == FieldStorage::DateTime;
        if (formatted && !f.displayFormat.isEmpty())
            escapedAttribute("displayformat", f.displayFormat);
        if (f.kind == FieldKind::Aggregate) {
            attribute("precision", QByteArray::number(f.precision));
            attribute("currency", trueFalse(f.currency));
        } else if (numeric) {
            if (!f.editFormat.isEmpty())
                escapedAttribute("editformat", f.editFormat);
            if (type == FieldType::Float || type == FieldType::Currency) {
                attribute("minvalue", floatText(f.minValue));
                attribute("maxvalue", floatText(f.maxValue));
            }
            if (storage == FieldStorage::Float) {
                attribute("precision", QByteArray::number(f.precision));
                attribute("currency", trueFalse(f.currency));
            }
        }
        m_line.append("/>");
        flushLine();
    }

    void writeRows()
    {
        m_line.append("<recorddata");
        attribute("count", QByteArray::number(m_table.recordCount()));
        m_line.append('>');
        flushLine();
        // The walk moves the table's cursor, which saveToStream puts back afterwards.
        for (m_table.first(); !m_table.eof(); m_table.next()) {
            putLine("<row>");
            for (int i = 0; i < m_table.fieldCount(); ++i) {
                writeCell(m_table.field(i));
                m_owner.pump();
            }
            putLine("</row>");
        }
        putLine("</recorddata>");
    }

    void cellStart(const MemField& f)
    {
        m_line.append("<field");
        // Cells are named either by field index or by escaped field name.
        if (m_owner.m_fieldsByNumber)
            attribute("name", QByteArray::number(f.index()));
        else
            escapedAttribute("name", f.fieldName());
    }

    void writeCell(const MemField& f)
    {
        const FieldStorage storage = f.storage();
        if (storage == FieldStorage::Other)
            throw EXMLDatasetError("Unhandled Field type!");
        cellStart(f);
        if (f.isNull()) {
            // A null cell is an empty element with size -1, which tells it apart from empty text.
            attribute("size", "-1");
            m_line.append("/>");
            flushLine();
            return;
        }
        // Text cells lose their trailing blanks when strings are trimmed,
        // whether written as a value or as CDATA.
        QByteArray value = f.asText();
        if (storage == FieldStorage::Text && m_owner.m_trimStrings)
            value = rightTrimmed(value);
        // Blobs always go as CDATA, text only with the AsCDATA option; other storages go unescaped
        // as a value attribute.
        const bool asCData = storage == FieldStorage::Blob
            || (storage == FieldStorage::Text
                && m_owner.m_stringFieldOption == StringFieldOption::AsCDATA);
        if (!asCData) {
            if (storage == FieldStorage::Text)
                escapedAttribute("value", value);
            else
                attribute("value", value);
            m_line.append("/>");
            flushLine();
            return;
        }
        // The size counts the raw, possibly trimmed bytes before Base64: 5 bytes give size="5" and
        // 8 Base64 characters. An empty value gets no CDATA section.
        attribute("size", QByteArray::number(value.size()));
        m_line.append('>');
        flushLine();
        if (!value.isEmpty()) {
            putLine("<![CDATA[");
            m_line.append(base64Lines(value));
            flushLine();
            putLine("]]>");
        }
        putLine("</field>");
    }

    XMLDataset& m_owner;
    MemTable& m_table;
    std::function<void(const QByteArray&)> m_sink;
    QByteArray m_line;
};

namespace {

// Sets a flag for the lifetime of a call; refuses a nested load or save.
class BusyGuard
{
public:
    explicit BusyGuard(bool& flag) : m_flag(flag)
    {
        // A nested call throws before touching the flag, so the outer call's flag stays set; the
        // destructor clears it on any exit of the call that set it.
        if (m_flag)
            throw EXMLDatasetError("A load or save of this table is already running");
        m_flag = true;
    }
    ~BusyGuard() { m_flag = false; }

private:
    bool& m_flag;
};

void writeAll(QIODevice& stream, const char* data, qint64 size)
{
    // A short write becomes an error carrying the device's own message.
    if (stream.write(data, size) != size)
        throw EXMLDatasetError("Unable to write the data packet: "
                               + stream.errorString().toLocal8Bit().toStdString());
}

} // namespace

void XMLDataset::saveToStream(QIODevice* stream)
{
    if (!m_table)
        throw EXMLDatasetError("Dataset not assigned");
    if (!stream)
        throw EXMLDatasetError("Stream not assigned");
    // The version is refreshed before the compressed-format check, which throws before the busy
    // flag is set or anything is written.
    updatePacketVersion();
    if (m_storageFormat == StorageFormat::AsZip)
        throw EXMLDatasetError("The compressed storage format is not available; nothing was written");
    BusyGuard busy(m_busy);

    std::unique_ptr<XMLStringStream> buffer;
    std::function<void(const QByteArray&)> sink;
    // With a RAM delta the whole packet is built in memory and reaches the device in one write
    // after the table is restored; without it every line goes straight to the device, so a failure
    // midway leaves part of a packet there.
    if (m_ramSaveDeltaKB > 0) {
        buffer = std::make_unique<XMLStringStream>(m_ramSaveDeltaKB);
        // The buffer is captured by reference; the sink lives only during this call.
        sink = [&buffer](const QByteArray& bytes) { buffer->write(bytes.constData(), bytes.size()); };
    } else {
        sink = [stream](const QByteArray& bytes) { writeAll(*stream, bytes.constData(), bytes.size()); };
    }

    MemTable& table = *m_table;
    // Open state, cursor and filter are saved so restore can put them back.
    const bool wasOpen = table.isOpen();
    const MemTable::Bookmark mark = table.bookmark();
    const bool wasFiltered = table.filtered();
    // m_options keeps the cleared doHasIndexDefs and the doStandAlone set below after the save.
    m_options &= ~unsigned(doHasIndexDefs);
    // Closes the table only if it was closed, restores the filter, and returns to the old record
    // only in Browse state with a still valid bookmark.
    auto restore = [&] {
        if (!wasOpen)
            table.close();
        table.setFiltered(wasFiltered);
        if (table.isOpen() && table.state() == MemTable::State::Browse && table.bookmarkValid(mark))
            table.gotoBookmark(mark);
    };
    {
        // The views hear of the save once, after the table is restored.
        const ControlsDisabled quiet(table);
        try {
            // The table is opened even when it is already open.
            table.open();
            m_options |= doStandAlone;
            XMLPacketWriter(*this, table, sink).write();
        } catch (...) {
            // Restores on failure before rethrowing, just as on success below.
            restore();
            throw;
        }
        restore();
    }

    if (buffer)
        writeAll(*stream, buffer->data(), buffer->size());
}

void XMLDataset::saveToFile(const QString& fileName)
{
    if (!m_table)
        throw EXMLDatasetError("Dataset not assigned");
    if (fileName.isEmpty())
        throw EXMLDatasetError("No FileName Given...");
    // The new packet goes to a temporary file beside the old one and
    // replaces it only once complete, so a failed save keeps the old file.
    QSaveFile file(fileName);
    // The open failure message puts a CR between the file name and the text.
    if (!file.open(QIODevice::WriteOnly))
        throw EXMLDatasetError(fileName.toLocal8Bit().toStdString() + "\rCould NOT be Opened For Writing...");
    saveToStream(&file); // an exception discards the temporary file
    // commit puts the temporary file in place of the old one; a failure is reported with the
    // file's error text.
    if (!file.commit())
        throw EXMLDatasetError("Unable to write the file " + fileName.toLocal8Bit().toStdString() + ": "
                               + file.errorString().toLocal8Bit().toStdString());
}

// ------------------------------------------------------------ reading

void XMLDataset::loadFromFile(const QString& fileName)
{
    if (!m_table)
        throw EXMLDatasetError("Dataset not assigned");
    // An empty name skips the existence check and goes straight to XMLFile::open.
    if (!fileName.isEmpty() && !QFileInfo::exists(fileName))
        throw EXMLDatasetError("File does not exist");
    // The guard is taken before the file is opened, so a nested load touches no file.
    BusyGuard busy(m_busy);
    XMLFile file;
    file.open(fileName);
    XMLPacketReader(*this, file).read(); // the file is released by its destructor
    file.release();
}

void XMLDataset::loadFromMemory(const char* data, qint64 size)
{
    if (!m_table)
        throw EXMLDatasetError("Dataset not assigned");
    BusyGuard busy(m_busy);
    // The same reader parses a packet held in memory, under the same busy guard.
    XMLFile file;
    file.openMemory(data, size);
    XMLPacketReader(*this, file).read();
}

} // namespace qv
