#pragma once

// Storage of one MemTable (column definitions and rows) as an XML data-packet
// text file. The format looks like XML but has fixed rules of its own: one
// element per line, CR LF after every line, single spaces between
// attributes, double quotes, and entities written without their closing ";".
// The reader is deliberately not an XML parser: it finds tag texts in a
// read-only mapping of the file and splits attributes by that fixed layout,
// so it accepts exactly what the writer produces (and a few variants).
//
//   MemTable themes;            // columns defined, open
//   XMLDataset store;
//   store.setDataSet(&themes);
//   store.saveToFile(dir + "/HTheme.XML");
//   store.loadFromFile(dir + "/HTheme.XML");  // replaces columns and rows
//
// Every failure throws EXMLDatasetError (storage messages) or EMemTableError
// (the table's own messages for cell values it cannot take).

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "highlight/MemTable.h"
#include "highlight/XMLDatasetError.h"

class QIODevice;

namespace qv {

enum class XMLEncodingKind {
    None, UTF_8, UTF_16, ISO_10646_UCS_2, ISO_10646_UCS_4,
    ISO_8859_1, ISO_8859_2, ISO_8859_3, ISO_8859_4, ISO_8859_5, ISO_8859_6, ISO_8859_7,
    ISO_8859_8, ISO_8859_9, ISO_8859_10, ISO_8859_11, ISO_8859_12, ISO_8859_13, ISO_8859_14,
    ISO_8859_15, Windows_1250, ISO_2022_JP, Shift_JIS, EUC_JP, Big5
};
// Name written into the XML declaration; empty for None and Windows_1250.
QByteArray encodingName(XMLEncodingKind kind);
// Trimmed, case-insensitive; None for any name not in the list.
XMLEncodingKind encodingFromName(const QByteArray& name);

// Which parts a packet holds (bit values as in the file format's history).
enum XMLDatasetOption : unsigned {
    doStandAlone = 1,
    doHasChanges = 2,
    doHasFieldDefs = 4,
    doHasIndexDefs = 8,
    doHasRecordData = 16,
};
using XMLDatasetOptions = unsigned;

enum class StorageFormat { AsText, AsZip };
enum class StringFieldOption { AsString, AsCDATA };

class XMLDataset
{
public:
    XMLDataset();

    // The table stored and loaded; forgotten when the table is destroyed.
    void setDataSet(MemTable* table) { m_table = table; }
    MemTable* dataSet() const { return m_table; }

    XMLEncodingKind encoding() const { return m_encoding; }
    void setEncoding(XMLEncodingKind kind) { m_encoding = kind; }

    // Entities are written and read without the closing ";" (default true).
    bool ignoreSemicolons() const { return m_ignoreSemicolons; }
    void setIgnoreSemicolons(bool on) { m_ignoreSemicolons = on; }

    // Growth step of the writer's memory buffer in KB (default 1024);
    // 0 writes straight to the destination.
    quint32 ramSaveDeltaKB() const { return m_ramSaveDeltaKB; }
    void setRamSaveDeltaKB(quint32 kb) { m_ramSaveDeltaKB = kb; }

    XMLDatasetOptions options() const { return m_options; }
    void setOptions(XMLDatasetOptions options) { m_options = options; }

    // Lower-cased and trimmed; empty means "datapacket". Throws
    // EXMLDatasetError("Invalid DataPacket name ...") for a bad name.
    QString packetName() const { return m_packetName; }
    void setPacketName(const QString& name);

    // AsZip is not available for saving (saveToStream refuses it).
    StorageFormat storageFormat() const { return m_storageFormat; }
    void setStorageFormat(StorageFormat format);
    StringFieldOption stringFieldOption() const { return m_stringFieldOption; }
    void setStringFieldOption(StringFieldOption option);

    // Version found in the XML declaration by the last load ("0.0" when
    // there was none); the writer always declares "1.0".
    QString xmlVersion() const { return m_xmlVersion; }
    void setXmlVersion(const QString& version) { m_xmlVersion = version; }

    // Key columns separated by ";". When set, rows read update the existing
    // row with the same key instead of being appended.
    QString updateByFieldNames() const { return m_updateByFieldNames; }
    void setUpdateByFieldNames(const QString& names);
    // The key column names, trimmed and sorted.
    const QStringList& keyFieldNames() const { return m_keyFields; }

    // Trailing bytes 0..32 are cut from text values before writing.
    bool trimStrings() const { return m_trimStrings; }
    void setTrimStrings(bool on) { m_trimStrings = on; }
    // Cells are named by column position ("0", "1", ...) instead of name.
    bool fieldsByNumber() const { return m_fieldsByNumber; }
    void setFieldsByNumber(bool on) { m_fieldsByNumber = on; }

    // Packet version: follows from the storage format and string option
    // (2.1 for text with strings, 2.0 for text with CDATA, 2.2 compressed);
    // after a load, the version the packet declared.
    float packetVersion() const { return m_packetVersion; }
    // Date and time of the packet last written or read.
    QDateTime packetDateTime() const { return m_packetDateTime; }

    // Called regularly during a load or save (per row, column and cell) so
    // that a caller can keep its windows responsive. Does nothing by default.
    void setPumpMessages(std::function<void()> pump) { m_pump = std::move(pump); }

    // Reads the file into the table (replacing its columns when the file
    // has column definitions). Throws "Dataset not assigned", "File does
    // not exist" or one of the reader's messages.
    void loadFromFile(const QString& fileName);
    // The same for a packet held in memory.
    void loadFromMemory(const char* data, qint64 size);
    // Writes the packet to a temporary file beside `fileName` and renames it
    // over the old file only when complete: a failed save leaves the old
    // file as it was.
    void saveToFile(const QString& fileName);
    // Writes the packet to an open, writable device. Throws "Dataset not
    // assigned" or "Stream not assigned".
    void saveToStream(QIODevice* stream);

private:
    friend class XMLPacketReader;
    friend class XMLPacketWriter;
    void updatePacketVersion();
    void pump() const
    {
        if (m_pump)
            m_pump();
    }

    QPointer<MemTable> m_table;
    XMLEncodingKind m_encoding = XMLEncodingKind::None;
    bool m_ignoreSemicolons = true;
    quint32 m_ramSaveDeltaKB = 1024;
    XMLDatasetOptions m_options = doStandAlone | doHasFieldDefs | doHasRecordData;
    QString m_packetName = QStringLiteral("datapacket");
    StorageFormat m_storageFormat = StorageFormat::AsText;
    StringFieldOption m_stringFieldOption = StringFieldOption::AsString;
    QString m_xmlVersion = QStringLiteral("1.0");
    QString m_updateByFieldNames;
    QStringList m_keyFields;
    bool m_trimStrings = false;
    bool m_fieldsByNumber = false;
    float m_packetVersion = 2.1f;
    QDateTime m_packetDateTime;
    std::function<void()> m_pump;
    bool m_busy = false; // a load or save is running
};

} // namespace qv
