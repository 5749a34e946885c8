/*
 * Reads a data packet from an XMLFile into the owner's MemTable. It does not parse: it locates
 * each element as an opening text followed by the first closing text after it, and splits
 * attributes by the writer's fixed layout. readBody walks the declaration, datapacket, optional
 * settings, metadata, field definitions and row data in that order, copying header facts into the
 * owner. Field definitions rebuild the table's columns. Each row is appended, or with key fields
 * matched and edited, filled cell by cell and posted. Any exception cancels the table's pending
 * edit before it propagates.
 */
#include "highlight/XMLPacketReader.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstring>
#include <limits>

#include "highlight/MemTable.h"
#include "highlight/XMLDataset.h"
#include "highlight/XMLEscape.h"
#include "highlight/XMLFile.h"

namespace qv {

namespace {

constexpr int kMaxFieldDefs = 256;
constexpr int kMaxAttributes = 256;

// Replaces the first "%s" in the pattern by the value's bytes; every pattern passed here contains
// one.
std::string quoted(const char* pattern, const QByteArray& value)
{
    std::string out;
    const char* mark = std::strstr(pattern, "%s");
    out.append(pattern, size_t(mark - pattern));
    out.append(value.constData(), size_t(value.size()));
    out.append(mark + 2);
    return out;
}

// Parses the trimmed text as a 64-bit integer and rejects anything outside [lo, hi]. The message
// quotes the untrimmed text, so "3000000000" passed through toInt fails as "'3000000000' is not a
// valid integer value".
qint64 toInteger(const QByteArray& text, qint64 lo, qint64 hi)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < lo || value > hi)
        throw EXMLDatasetError(quoted("'%s' is not a valid integer value", text));
    return value;
}

int toInt(const QByteArray& text)
{
    return int(toInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Absent or blank: `fallback`.
int intAttribute(const QByteArray* text, int fallback)
{
    return (!text || text->trimmed().isEmpty()) ? fallback : toInt(*text);
}

double toFloat(const QByteArray& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw EXMLDatasetError(quoted("'%s' is not a valid floating point value", text));
    return value;
}

// Only the exact lower-case word counts: "true" and " true " are true, while "True" and "1" are
// false.
bool isTrue(const QByteArray* text)
{
    return text && text->trimmed() == "true";
}

// Not trimmed: a value of a single space is not blank.
bool isBlank(const QByteArray* text)
{
    return !text || text->isEmpty();
}

EXMLDatasetError missingField(const QByteArray& name)
{
    return EXMLDatasetError("Field name: " + name.toStdString() + " does not exist in the dataset");
}

} // namespace

// m_table binds to the owner's table, so the owner must have one assigned before a reader is
// built.
XMLPacketReader::XMLPacketReader(XMLDataset& owner, const XMLFile& file)
    : m_owner(owner), m_file(file), m_table(*owner.m_table)
{
}

// ------------------------------------------------------------ elements

XMLPacketReader::Element XMLPacketReader::findElement(QByteArrayView open, QByteArrayView close,
                                                      qint64 from, qint64 to) const
{
    // A default Element means "not found"; every failure path below returns it unchanged.
    Element e;
    if (from > to)
        return e;
    const qint64 start = m_file.find(open, from, to);
    if (start < 0)
        return e;
    // The element ends at the first closing text after its opening text, whatever lies between
    // them.
    const qint64 closeStart = m_file.find(close, start + open.size(), to);
    if (closeStart < 0)
        return e;
    // For self-closing elements such as "<fielddef" ... "/>", tagEnd equals closeStart, and the
    // attributes run up to the "/>".
    e.start = start;
    e.tagEnd = closeStart;
    e.closeStart = closeStart;
    e.closeEnd = closeStart + close.size();
    return e;
}

XMLPacketReader::Element XMLPacketReader::findContainer(QByteArrayView open, QByteArrayView close,
                                                        qint64 from, qint64 to) const
{
    // For containers the closing text is the end tag, so tagEnd is moved back to the start tag's
    // own ">", e.g. the one ending '<datapacket version="2.1">'.
    Element e = findElement(open, close, from, to);
    if (e.found()) {
        // The start tag ends at its first ">"; the closing text holds one,
        // so there always is one.
        e.tagEnd = m_file.find(">", e.start, e.closeEnd);
    }
    return e;
}

XMLPacketReader::Attributes XMLPacketReader::attributes(qint64 begin, qint64 end) const
{
    // Fixed layout: name="value" pairs separated by single spaces; the
    // first pair starts after the first space. Names are exact.
    const QByteArrayView text = m_file.view(begin, end);
    // For 'field name="Id" value="7"', the first space follows "field", giving ("name", "Id"); the
    // space after the closing quote then gives ("value", "7"). A space inside a value is passed
    // over because each search resumes after the closing quote. Trailing text without "=", such as
    // the declaration's " ?", ends the loop.
    Attributes attrs;
    qsizetype space = text.indexOf(' ');
    while (space >= 0 && int(attrs.size()) < kMaxAttributes) {
        const qsizetype nameStart = space + 1;
        const qsizetype equals = text.indexOf('=', nameStart);
        if (equals < 0)
            break;
        const qsizetype open = text.indexOf('"', equals);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf('"', open + 1);
        if (close < 0)
            break;
        // Values are kept still escaped; callers unescape only those that are text.
        attrs.emplace_back(text.sliced(nameStart, equals - nameStart).toByteArray(),
                           text.sliced(open + 1, close - open - 1).toByteArray());
        space = text.indexOf(' ', close + 1);
    }
    return attrs;
}

// Linear search with exact, case-sensitive names; the first pair with that name wins.
const QByteArray* XMLPacketReader::attribute(const Attributes& attrs, const char* name)
{
    for (const auto& a : attrs)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

// ------------------------------------------------------------ packet

void XMLPacketReader::read()
{
    // The table stays in this state for the whole read, including the cancel in the error handler
    // below.
    const ControlsDisabled quiet(m_table);
    try {
        readBody();
    } catch (...) {
        m_table.cancel(); // while the views are still held back
        throw;
    }
}

void XMLPacketReader::readBody()
{
    const qint64 size = m_file.size();
    const Element decl = findElement("<?xml", "?>", 0, size);
    if (!decl.found())
        throw EXMLDatasetError("XML Headers not found");
    // These defaults are set before the declaration is read, so attributes it lacks do not keep
    // values from an earlier load; standalone is always switched on.
    m_owner.m_xmlVersion = QStringLiteral("0.0");
    m_owner.m_encoding = XMLEncodingKind::None;
    m_owner.m_options |= doStandAlone;
    const Attributes declAttrs = attributes(decl.start + 1, decl.closeStart);
    if (const QByteArray* v = attribute(declAttrs, "version"))
        m_owner.m_xmlVersion = QString::fromLatin1(*v);
    if (const QByteArray* v = attribute(declAttrs, "encoding"))
        m_owner.m_encoding = encodingFromName(*v);

    const Element packet = findContainer("<datapacket", "</datapacket>", decl.closeEnd, size);
    if (!packet.found())
        throw EXMLDatasetError("Datapacket not found");
    const Attributes packetAttrs = attributes(packet.start + 1, packet.tagEnd);
    const QByteArray* version = attribute(packetAttrs, "version");
    // A missing version attribute parses as empty text and throws "'' is not a valid floating
    // point value".
    const float packetVersion = float(toFloat(version ? *version : QByteArray()));
    // Missing parts fall back to 0, and a zero day, month or year makes the date invalid below, so
    // a packet without its date fails to load.
    const int day = intAttribute(attribute(packetAttrs, "day"), 0);
    const int month = intAttribute(attribute(packetAttrs, "month"), 0);
    const int year = intAttribute(attribute(packetAttrs, "year"), 0);
    const int hour = intAttribute(attribute(packetAttrs, "hour"), 0);
    const int minute = intAttribute(attribute(packetAttrs, "min"), 0);
    const int second = intAttribute(attribute(packetAttrs, "sec"), 0);
    const int msec = intAttribute(attribute(packetAttrs, "msec"), 0);
    const QByteArray* name = attribute(packetAttrs, "datapacket");
    // An absent name becomes empty, which setPacketName turns into "datapacket"; it also throws
    // for a name it refuses.
    m_owner.setPacketName(name ? QString::fromLatin1(*name) : QString());
    if (const QByteArray* db = attribute(packetAttrs, "databasename"))
        unescapeText(*db, m_owner.m_ignoreSemicolons); // kept nowhere, but must be well-formed
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        throw EXMLDatasetError("Invalid argument to time encode");
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1 || year > 9999)
        throw EXMLDatasetError("Invalid argument to date encode");
    // Version and date are stored before the version check, so a packet too new to read still
    // reports them.
    m_owner.m_packetVersion = packetVersion;
    m_owner.m_packetDateTime = QDateTime(date, time);
    if (packetVersion > 2.2f)
        throw EXMLDatasetError("Incompatible datapacket version");
    // float(2.2) read from the file and 2.2f are the same float, so a packet declaring "2.2"
    // counts as 2.2.
    const bool version22 = packetVersion >= 2.2f;

    const qint64 body = packet.contentBegin();
    const qint64 bodyEnd = packet.closeStart;
    if (version22)
        readSettings(body, bodyEnd);

    const Element metadata = findContainer("<metadata", "</metadata>", body, bodyEnd);
    // Without metadata the table is left untouched: neither columns nor rows are read.
    if (!metadata.found())
        return;
    const unsigned parts = doHasFieldDefs | doHasIndexDefs | doHasRecordData | doHasChanges;
    // The four part flags are rebuilt from which attributes metadata carries; their values are not
    // looked at.
    m_owner.m_options &= ~parts;
    const Attributes metaAttrs = attributes(metadata.start + 1, metadata.tagEnd);
    if (attribute(metaAttrs, "fielddefs"))
        m_owner.m_options |= doHasFieldDefs;
    if (attribute(metaAttrs, "indexdefs"))
        m_owner.m_options |= doHasIndexDefs;
    if (attribute(metaAttrs, "recorddata"))
        m_owner.m_options |= doHasRecordData;
    if (attribute(metaAttrs, "changes"))
        m_owner.m_options |= doHasChanges;

    // Index definitions, when present, are recognised and skipped.
    if (!version22 || (m_owner.m_options & doHasFieldDefs)) {
        // Packets before 2.2 read field definitions and rows whenever their elements exist,
        // whatever the flags say. Field definitions are searched inside metadata.
        const Element fieldDefs =
            findContainer("<fielddefs", "</fielddefs>", metadata.contentBegin(), metadata.closeStart);
        if (fieldDefs.found())
            readFieldDefs(fieldDefs);
    }
    if (!version22 || (m_owner.m_options & doHasRecordData)) {
        // Row data is searched after metadata ends, not inside it.
        const Element recordData = findContainer("<recorddata", "</recorddata>", metadata.closeEnd, bodyEnd);
        if (recordData.found())
            readRows(recordData);
    }
}

void XMLPacketReader::readSettings(qint64 from, qint64 to)
{
    const Element settings = findElement("<settings", "/>", from, to);
    if (!settings.found())
        return; // read with fixed formats
    const Attributes attrs = attributes(settings.start + 1, settings.closeStart);
    static const char* const kFormats[] = {
        "currencydecimals", "currencyformat", "currencystring", "dateseparator", "decimalseparator",
        "listseparator", "longtimeformat", "negcurrformat", "shortdateformat", "shorttimeformat",
        "thousandseparator", "timeamstring", "timepmstring", "timeseparator",
        "twodigityearcenturywindow"};
    // Each of these fifteen format values must be present and non-empty; their contents are not
    // used here.
    for (const char* name : kFormats)
        if (isBlank(attribute(attrs, name)))
            throw EXMLDatasetError("Blank global value not accepted");
    // Setting the key names here makes the rows below update matching rows instead of appending.
    if (const QByteArray* keys = attribute(attrs, "updatebyfieldnames"))
        m_owner.setUpdateByFieldNames(QString::fromLatin1(*keys));
    // This can only switch the option on; a load never switches it off.
    if (isTrue(attribute(attrs, "fieldsbynumber")))
        m_owner.m_fieldsByNumber = true;
}

// ------------------------------------------------------------ columns

void XMLPacketReader::readFieldDefs(const Element& fieldDefs)
{
    // The table is closed and its columns dropped before any definition is read, so a fielddefs
    // element with no fielddef leaves the table with no columns.
    m_table.close();
    m_table.clearFields();
    qint64 pos = fieldDefs.contentBegin();
    int count = 0;
    for (;;) {
        const Element def = findElement("<fielddef", "/>", pos, fieldDefs.closeStart);
        if (!def.found())
            break;
        // The 257th definition throws after the first 256 have already been created.
        if (++count > kMaxFieldDefs)
            throw EXMLDatasetError("Too many field definitions: at most 256 columns can be read");
        readFieldDef(attributes(def.start + 1, def.closeStart));
        // Resuming after "/>" finds the next definition.
        pos = def.closeEnd;
        m_owner.pump();
    }
}

void XMLPacketReader::readFieldDef(const Attributes& attrs)
{
    const bool semi = m_owner.m_ignoreSemicolons;
    auto text = [&](const char* name) {
        const QByteArray* v = attribute(attrs, name);
        return v ? unescapeText(*v, semi) : QByteArray();
    };
    const QByteArray name = text("name");
    const QByteArray* typeName = attribute(attrs, "datatype");
    // The datatype and fieldkind names are passed as written; only the text attributes go through
    // unescapeText.
    const FieldType type = fieldTypeFromName(typeName ? *typeName : QByteArray());
    const int size = intAttribute(attribute(attrs, "fieldsize"), 0);

    const int def = m_table.addFieldDef(name, type, size, isTrue(attribute(attrs, "required")));
    m_table.createField(def);
    // The field is looked up again by name after creation; if the table cannot find it, the load
    // stops with the missing-field error.
    MemField* f = m_table.findField(name);
    if (!f)
        throw missingField(name);

    const QByteArray* kind = attribute(attrs, "fieldkind");
    f->kind = fieldKindFromName(kind ? *kind : QByteArray());
    f->readOnly = isTrue(attribute(attrs, "readonly"));
    f->displayLabel = text("displaylabel");
    f->editMask = text("editmask");
    f->importedConstraint = text("importedconstraint");
    f->defaultExpression = text("defaultexpression");
    f->customConstraint = text("customconstraint");
    f->constraintErrorMessage = text("constrainterrormessage");
    // A blank or absent display width, visibility or alignment leaves the field's value in place,
    // while readOnly and the text attributes are always overwritten, with absent texts becoming
    // empty.
    if (const QByteArray* v = attribute(attrs, "displaywidth"); !isBlank(v))
        f->displayWidth = toInt(*v);
    if (const QByteArray* v = attribute(attrs, "visible"); !isBlank(v))
        f->visible = isTrue(v);
    if (const QByteArray* v = attribute(attrs, "alignment"); !isBlank(v))
        f->alignment = fieldAlignmentFromName(*v);

    // Format and range attributes are read only where the storage uses them: the display format
    // for numbers, dates and aggregates; the edit format for numbers; and limits, precision and
    // currency for floating point and aggregates.
    const FieldStorage storage = f->storage();
    const bool numeric = storage == FieldStorage::Integer || storage == FieldStorage::Float;
    if (numeric || storage == FieldStorage::DateTime || f->kind == FieldKind::Aggregate)
        f->displayFormat = text("displayformat");
    if (numeric)
        f->editFormat = text("editformat");
    if (storage == FieldStorage::Float || f->kind == FieldKind::Aggregate) {
        if (const QByteArray* v = attribute(attrs, "minvalue"); !isBlank(v))
            f->minValue = toFloat(*v);
        if (const QByteArray* v = attribute(attrs, "maxvalue"); !isBlank(v))
            f->maxValue = toFloat(*v);
        if (const QByteArray* v = attribute(attrs, "precision"); !isBlank(v))
            f->precision = toInt(*v);
        f->currency = isTrue(attribute(attrs, "currency"));
    }
}

// ------------------------------------------------------------ rows

void XMLPacketReader::readRows(const Element& recordData)
{
    const Attributes attrs = attributes(recordData.start + 1, recordData.tagEnd);
    // An absent, blank, zero or negative count disables the check below; any other count must
    // equal the number of rows found.
    const qint64 count = [&]() -> qint64 {
        const QByteArray* v = attribute(attrs, "count");
        if (isBlank(v) || v->trimmed().isEmpty())
            return 0;
        return toInteger(*v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }();
    m_table.open();
    qint64 pos = recordData.contentBegin();
    qint64 rowsRead = 0;
    for (;;) {
        const Element row = findElement("<row>", "</row>", pos, recordData.closeStart);
        if (!row.found())
            break;
        // 5 is the length of "<row>", so the cells are searched between the opening tag and
        // "</row>".
        readRow(row.start + 5, row.closeStart);
        ++rowsRead;
        pos = row.closeEnd;
        m_owner.pump();
    }
    // The cursor moves to the first row before the count check; on a mismatch the rows are already
    // posted when read() cancels.
    m_table.first();
    if (count >= 1 && count != rowsRead)
        throw EXMLDatasetError("Incorrect Record Count Received");
}

// Calls visit for every "<field" ... ">" element in [begin, end). visit returns where the search
// resumes, clamped to end, which lets a cell with CDATA content skip past it.
template <typename Visit>
void XMLPacketReader::forEachCell(qint64 begin, qint64 end, Visit visit) const
{
    qint64 pos = begin;
    for (;;) {
        const Element cell = findElement("<field", ">", pos, end);
        if (!cell.found())
            break;
        pos = qMin(end, visit(cell, attributes(cell.start + 1, cell.closeStart)));
    }
}

MemField* XMLPacketReader::cellField(const QByteArray& nameValue, QByteArray& name) const
{
    // By number, the name attribute is a column position: "2" selects the third column when the
    // table has at least three. Anything else gives null, with name set to the raw text for the
    // error message.
    if (m_owner.m_fieldsByNumber) {
        name = nameValue;
        bool ok = false;
        const int index = name.toInt(&ok);
        return (ok && index >= 0 && index < m_table.fieldCount()) ? &m_table.field(index) : nullptr;
    }
    name = unescapeText(nameValue, m_owner.m_ignoreSemicolons);
    return m_table.findField(name);
}

QByteArray XMLPacketReader::cellText(const MemField& f, const QByteArray& value) const
{
    // Only text cells are unescaped; values of other storages are passed raw.
    return f.storage() == FieldStorage::Text ? unescapeText(value, m_owner.m_ignoreSemicolons) : value;
}

void XMLPacketReader::startRow(qint64 begin, qint64 end)
{
    // Without key fields, every row is appended.
    if (m_owner.m_keyFields.isEmpty()) {
        m_table.append();
        return;
    }
    // Collect the row's key cells first, then edit the row with that key.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    for (const QString& k : m_owner.m_keyFields) {
        keys.push_back(k.toLatin1());
        values.emplace_back();
    }
    // Only cells with exactly a name and a value are considered here; cells for unknown fields or
    // with other layouts are passed over and left to readCell.
    forEachCell(begin, end, [&](const Element& cell, const Attributes& attrs) {
        if (attrs.size() != 2 || attrs[0].first != "name" || attrs[1].first != "value")
            return cell.closeEnd;
        QByteArray name;
        if (const MemField* f = cellField(attrs[0].second, name)) {
            // Key names match column names ignoring letter case; a key with no cell in the row is
            // located with an empty value.
            for (size_t k = 0; k < keys.size(); ++k)
                if (keys[k].compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                    values[k] = cellText(*f, attrs[1].second);
        }
        return cell.closeEnd;
    });
    // When a row with these key values exists it is put into edit mode and the cells overwrite it;
    // otherwise a new row is appended.
    if (m_table.locate(keys, values))
        m_table.edit();
    else
        m_table.append();
}

void XMLPacketReader::readRow(qint64 begin, qint64 end)
{
    // With key fields set, the cells are scanned twice: once to locate the row and once to set
    // them.
    startRow(begin, end);
    forEachCell(begin, end, [&](const Element& cell, const Attributes& attrs) {
        const qint64 next = readCell(cell, attrs, end);
        m_owner.pump();
        return next;
    });
    // post runs once per row, after all its cells are set.
    m_table.post();
}

qint64 XMLPacketReader::readCell(const Element& cell, const Attributes& attrs, qint64 rowEnd)
{
    // The next cell is searched for right after this element's ">": cells
    // written one after another on a line, without a line break between
    // them, are all read.
    qint64 next = cell.closeEnd;

    // Every cell must have exactly two attributes; a cell whose first attribute is not "name" is
    // skipped without error.
    if (attrs.size() != 2)
        throw EXMLDatasetError("Invalid parameter count");
    if (attrs[0].first != "name")
        return next;

    QByteArray name;
    MemField* f = cellField(attrs[0].second, name);
    if (!f)
        throw missingField(name);

    const QByteArray& kind = attrs[1].first;
    const QByteArray& value = attrs[1].second;
    if (kind == "value") {
        // The field's text conversion decides whether the value fits; its errors are the table's
        // own.
        f->setAsText(cellText(*f, value));
    } else if (kind == "size") {
        const qint64 size =
            toInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        // A negative size sets the cell to null, zero sets empty text, and a positive size
        // requires a base64 CDATA after the element whose decoded length equals it, e.g. size="3"
        // needs CDATA that decodes to 3 bytes.
        if (size < 0) {
            f->clear();
        } else if (size == 0) {
            f->setAsText(QByteArray());
        } else {
            // The CDATA is searched only up to this cell's "</field>", or the row end when there
            // is none, so it cannot be taken from a later cell.
            qint64 fieldEnd = m_file.find("</field>", cell.closeEnd, rowEnd);
            if (fieldEnd < 0)
                fieldEnd = rowEnd;
            const Element cdata = findElement("<![CDATA[", "]]>", cell.closeEnd, fieldEnd);
            QByteArray bytes;
            // 9 is the length of "<![CDATA["; a missing CDATA leaves bytes empty, which then fails
            // the size check.
            if (cdata.found())
                bytes = QByteArray::fromBase64(m_file.copy(cdata.start + 9, cdata.closeStart));
            if (bytes.size() != size)
                throw EXMLDatasetError("Unexpected CDATA Size");
            f->setAsBytes(bytes);
            // Resuming after "</field>" (8 bytes) keeps the base64 text from being scanned for
            // cells.
            next = qMin(rowEnd, fieldEnd + 8);
        }
    } else if (kind == "datapos") {
        // Belongs to the compressed format, whose streams are never read.
        throw EXMLDatasetError("Invalid Datapos");
    } else {
        throw EXMLDatasetError("Unexpected parameter(s)");
    }
    return next;
}

} // namespace qv
