#pragma once

// An in-memory table: ordered typed columns and rows held while the table is
// open, with a cursor, an edit buffer, bookmarks, a row filter and a switch
// that suspends the notifications of attached views.
//
// Texts are 8-bit byte strings (QByteArray), kept exactly as they were given:
// the table never converts character sets. A column's size counts bytes.
//
// Typical use:
//
//   MemTable t;
//   t.addFieldDef("Theme", FieldType::String, 20, true);
//   t.createFields();
//   t.open();
//   t.append();
//   t.fieldByName("theme").setAsText("Modem");   // names ignore letter case
//   t.post();
//   for (t.first(); !t.eof(); t.next())
//       use(t.fieldByName("Theme").asText());

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qv {

// Errors raised by the table; what() is the user-facing message.
class EMemTableError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Column data types, in the order of their names in data-packet files.
enum class FieldType {
    Unknown, String, SmallInt, Integer, Word, Boolean, Float, Currency, BCD, Date, Time,
    DateTime, Bytes, VarBytes, AutoInc, Blob, Memo, Graphic, FmtMemo, ParadoxOle, DBaseOle,
    TypedBinary, Cursor, FixedChar, WideString, LargeInt, ADT, Array, Reference, DataSet,
    OraBlob, OraClob, Variant, Interface, IDispatch, Guid
};

enum class FieldKind { Data, Calculated, Lookup, InternalCalc, Aggregate };
enum class FieldAlignment { LeftJustify, RightJustify, Center };

// How a column of a given type holds and converts its values.
enum class FieldStorage {
    Text,     // String, FixedChar, WideString, Guid: cut to size and at NUL
    Integer,  // SmallInt, Integer, Word, AutoInc, LargeInt
    Boolean,
    Float,    // Float, Currency, BCD
    DateTime, // Date, Time, DateTime: kept as the text given
    Blob,     // Bytes, VarBytes, Blob, Memo and the other large-object types
    Other     // Cursor, ADT, Array, Reference, DataSet, Variant, Interface, IDispatch
};

FieldStorage storageOf(FieldType type);
// Lower-case type name as used in data-packet files ("string", "integer", ...).
QByteArray fieldTypeName(FieldType type);
// The type for a name (exact, lower case); Unknown for any other text.
FieldType fieldTypeFromName(const QByteArray& name);
// Lower-case kind name as used in data-packet files ("data", "calculated", ...).
QByteArray fieldKindName(FieldKind kind);
// The kind for a name (exact, lower case); Data for any other text.
FieldKind fieldKindFromName(const QByteArray& name);
// Lower-case alignment name as used in data-packet files ("leftjustify", ...).
QByteArray fieldAlignmentName(FieldAlignment alignment);
// The alignment for a name (exact, lower case); LeftJustify for any other text.
FieldAlignment fieldAlignmentFromName(const QByteArray& name);

// A column definition: what the table needs to create a column.
struct FieldDef {
    QByteArray name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool required = false;
};

// A stored cell value. Text, date/time and large-object cells hold bytes.
using MemCell = std::variant<std::monostate, bool, qint64, double, QByteArray>;

class MemTable;

// One column of a MemTable. Its value accessors act on the table's current
// row (or on the row being edited, or on the row a filter is examining).
class MemField
{
public:
    // --- definition ---
    const QByteArray& fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldStorage storage() const { return storageOf(m_type); }
    int size() const { return m_size; }
    int index() const { return m_index; } // position in the table, from 0

    FieldKind kind = FieldKind::Data;
    QByteArray displayLabel;   // empty: none of its own
    QByteArray editMask;
    int displayWidth = 10;     // characters
    bool visible = true;
    bool required = false;
    bool readOnly = false;
    FieldAlignment alignment = FieldAlignment::LeftJustify;
    QByteArray importedConstraint;
    QByteArray defaultExpression;
    QByteArray customConstraint;
    QByteArray constraintErrorMessage;
    QByteArray displayFormat;  // numbers, dates
    QByteArray editFormat;     // numbers
    double minValue = 0;       // floating-point and decimal numbers
    double maxValue = 0;
    int precision = 15;
    bool currency = false;

    // --- value of the current row ---
    bool isNull() const;
    // Text form: "True"/"False", decimal numbers, the text itself; null reads as "".
    QByteArray asText() const;
    // Sets the value from text with cellFromText().
    void setAsText(const QByteArray& text);
    // The cell the column's conversion rules make of `text`; an empty text
    // makes non-text cells null. Throws EMemTableError with the conversion
    // message ("'%s' is not a valid ... value for field '%s'").
    MemCell cellFromText(const QByteArray& text) const;
    void clear(); // set null

    qint64 asInteger() const;  // null and non-numbers read as 0
    void setAsInteger(qint64 value);
    bool asBoolean() const;    // null reads as false
    void setAsBoolean(bool value);
    double asFloat() const;
    void setAsFloat(double value);
    // Raw bytes of text, date/time and large-object cells.
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& bytes);

private:
    friend class MemTable;
    MemField(MemTable& table, int index, const FieldDef& def);

    MemTable& m_table;
    int m_index;
    QByteArray m_name;
    FieldType m_type;
    int m_size;
};

class MemTable : public QObject
{
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // ----- columns (only while the table is closed) -----
    // Removes all definitions and all columns.
    void clearFields();
    // Adds a definition; returns its position in fieldDefs().
    int addFieldDef(const QByteArray& name, FieldType type, int size = 0, bool required = false);
    const std::vector<FieldDef>& fieldDefs() const { return m_defs; }
    // Creates the column for definition `defIndex`, with the default
    // alignment and width of its type. Unknown types get no column.
    MemField* createField(int defIndex);
    // Creates the columns of every definition that has none yet.
    void createFields();
    int fieldCount() const { return int(m_fields.size()); }
    MemField& field(int index) const;
    // Case-insensitive; nullptr when there is none.
    MemField* findField(const QByteArray& name) const;
    // Case-insensitive; throws "Field '%s' not found".
    MemField& fieldByName(const QByteArray& name) const;

    // ----- rows -----
    void open();
    void close(); // discards every row
    bool isOpen() const { return m_open; }

    void first();
    void next();
    bool eof() const { return m_eof; }
    bool isEmpty() const { return recordCount() == 0; }
    // Rows the filter lets through (all rows while the filter is off).
    int recordCount() const;

    enum class State { Inactive, Browse, Edit, Insert };
    State state() const;
    // Starts a new, all-null row to be added at the end by post(), then
    // lets the new-row handler fill in its defaults (cells set afterwards,
    // such as those read from a file, overwrite them).
    void append();
    using NewRecordHandler = std::function<void(MemTable&)>;
    void setNewRecordHandler(NewRecordHandler handler) { m_newRecord = std::move(handler); }
    // Starts editing the current row.
    void edit();
    // Stores the row being edited; throws "Field '%s' must have a value"
    // when a required column is null.
    void post();
    void cancel();
    // Deletes the current row; the cursor moves to the following row.
    void deleteRecord();

    // Moves to the first row whose `keyFields` hold `values` (given as text,
    // converted with each column's rules; an empty text matches null).
    bool locate(const std::vector<QByteArray>& keyFields, const std::vector<QByteArray>& values);

    // Bookmarks are plain values; 0 means "no row". Nothing to release.
    using Bookmark = quint64;
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark mark) const;
    void gotoBookmark(Bookmark mark);

    // The stored rows the filter lets through, in table order.
    std::vector<Bookmark> rowBookmarks() const;
    // Runs `read` with the columns' value accessors showing the stored row
    // `mark`, without moving the cursor (views read any row this way).
    // Throws "Record not found" for a bookmark of no row.
    void peek(Bookmark mark, const std::function<void()>& read) const;

    // The row filter decides, with the table positioned on the row being
    // examined, whether a row is seen while the filter switch is on.
    using RowFilter = std::function<bool(const MemTable&)>;
    void setRowFilter(RowFilter filter);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool on);

    // Suspends the changed() notifications of attached views (nested calls
    // count); enableControls() of the outermost call sends one changed().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

signals:
    // The rows, the columns, the cursor or the filter changed.
    void changed();

private:
    friend class MemField;
    struct Row {
        quint64 id;
        std::vector<MemCell> cells;
    };

    const MemCell* currentCell(int field) const;
    MemCell& editCell(int field);
    bool accepts(int row) const;
    int firstVisibleFrom(int row) const;
    int rowOf(Bookmark mark) const;
    void requireOpen() const;
    void requireClosed() const;
    void requireBrowse() const;
    void notify();

    std::vector<FieldDef> m_defs;
    std::vector<int> m_defField; // per definition: its column, or -1
    std::vector<std::unique_ptr<MemField>> m_fields;
    std::vector<Row> m_rows;
    quint64 m_nextId = 1;
    bool m_open = false;
    int m_cur = -1;
    bool m_eof = true;
    State m_state = State::Inactive;
    Row m_edit;
    RowFilter m_filter;
    NewRecordHandler m_newRecord;
    bool m_filtered = false;
    mutable int m_filterRow = -1; // row being examined by the filter
    int m_disableCount = 0;
    bool m_pendingNotify = false;
};

// Holds a table's view notifications back for its lifetime (see
// MemTable::disableControls); nests with other holds on the same table.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(MemTable& table) : m_table(table) { m_table.disableControls(); }
    ~ControlsDisabled() { m_table.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    MemTable& m_table;
};

} // namespace qv
