/*
 * An in-memory table and its typed columns. MemTable keeps definitions, columns, stored rows, a
 * cursor and one edit buffer; MemField reads and writes the cell of its column in whatever row
 * MemTable::currentCell picks: the row a filter or peek is examining, else the edit buffer, else
 * the cursor row. Columns can change only while the table is closed, and rows exist only while it
 * is open. Edits go through edit() or append(), the setAs* accessors and post(). Every change to
 * rows, cursor, columns or filter goes through notify(), which holds changed() back while controls
 * are disabled.
 */
#include "highlight/MemTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// The names follow the order of FieldType, so a name's position in the array is the enum value;
// fieldTypeName and fieldTypeFromName depend on that.
constexpr std::array<const char*, 36> kTypeNames = {
    "unknown", "string", "smallint", "integer", "word", "boolean", "float", "currency", "bcd",
    "date", "time", "datetime", "bytes", "varbytes", "autoinc", "blob", "memo", "graphic",
    "fmtmemo", "paradoxole", "dbaseole", "typedbinary", "cursor", "fixedchar", "widestring",
    "largeint", "adt", "array", "reference", "dataset", "orablob", "oraclob", "variant",
    "interface", "idispatch", "guid"};

constexpr std::array<const char*, 5> kKindNames = {"data", "calculated", "lookup", "internalcalc",
                                                   "aggregate"};

constexpr std::array<const char*, 3> kAlignmentNames = {"leftjustify", "rightjustify", "center"};

// Replaces the first '%s' with a and the second with b; any further '%s' is copied as written.
// Example: "Field '%s' not found" with "Theme" gives "Field 'Theme' not found".
std::string fmt2(const char* pattern, const QByteArray& a, const QByteArray& b)
{
    // The messages carry exactly one or two '%s'.
    std::string out;
    const QByteArray* args[2] = {&a, &b};
    int next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 2) {
            out.append(args[next]->constData(), size_t(args[next]->size()));
            ++next;
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

bool sameNameIgnoringCase(const QByteArray& a, const QByteArray& b)
{
    // The size test settles unequal lengths before the case-insensitive comparison runs.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Strict decimal integer: optional sign, then digits only.
bool parseInteger(const QByteArray& text, qint64 lo, qint64 hi, qint64& out)
{
    // An empty text, or a sign with no digits, returns false; no whitespace is skipped.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return false;
    // Accumulate negatively so that the smallest value fits.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Rejects the digit when value * 10 - digit would fall below the 64-bit minimum; integer
        // division rounds toward zero, which makes this comparison exact.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "9223372036854775808" accumulates to the minimum, whose negation does not fit, so
        // without a minus sign it is rejected.
        if (value == std::numeric_limits<qint64>::min())
            return false;
        value = -value;
    }
    if (value < lo || value > hi)
        return false;
    out = value;
    return true;
}

void integerRange(FieldType type, qint64& lo, qint64& hi)
{
    switch (type) {
    case FieldType::SmallInt: lo = -32768; hi = 32767; break;
    case FieldType::Word: lo = 0; hi = 65535; break;
    case FieldType::LargeInt:
        lo = std::numeric_limits<qint64>::min();
        hi = std::numeric_limits<qint64>::max();
        break;
    // Integer and AutoInc land here and get the 32-bit range.
    default:
        lo = std::numeric_limits<qint32>::min();
        hi = std::numeric_limits<qint32>::max();
        break;
    }
}

// Compares `text` with the leading part of `word` of the same length, ignoring case.
bool isLeadingPartOf(const QByteArray& text, const char* word)
{
    const QByteArray w(word);
    // An empty text matches every word, so callers handle empty text before calling. Example: "tR"
    // matches "True", while "Truth" does not.
    return text.size() <= w.size() && w.left(text.size()).compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

FieldStorage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Guid:
        return FieldStorage::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return FieldStorage::Integer;
    case FieldType::Boolean:
        return FieldStorage::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return FieldStorage::Float;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return FieldStorage::DateTime;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::Graphic:
    case FieldType::FmtMemo:
    case FieldType::ParadoxOle:
    case FieldType::DBaseOle:
    case FieldType::TypedBinary:
    case FieldType::OraBlob:
    case FieldType::OraClob:
        return FieldStorage::Blob;
    // Unknown, Cursor, ADT, Array, Reference, DataSet, Variant, Interface and IDispatch.
    default:
        return FieldStorage::Other;
    }
}

QByteArray fieldTypeName(FieldType type)
{
    return QByteArray(kTypeNames[size_t(type)]);
}

FieldType fieldTypeFromName(const QByteArray& name)
{
    for (size_t i = 0; i < kTypeNames.size(); ++i)
        if (name == kTypeNames[i])
            return FieldType(i);
    return FieldType::Unknown;
}

QByteArray fieldKindName(FieldKind kind)
{
    const size_t i = size_t(kind);
    // A kind past the table reads as "unknown", which fieldKindFromName turns back into Data.
    return QByteArray(i < kKindNames.size() ? kKindNames[i] : "unknown");
}

FieldKind fieldKindFromName(const QByteArray& name)
{
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (name == kKindNames[i])
            return FieldKind(i);
    return FieldKind::Data;
}

QByteArray fieldAlignmentName(FieldAlignment alignment)
{
    const size_t i = size_t(alignment);
    // An alignment past the table is written as the first name, "leftjustify".
    return QByteArray(kAlignmentNames[i < kAlignmentNames.size() ? i : 0]);
}

FieldAlignment fieldAlignmentFromName(const QByteArray& name)
{
    for (size_t i = 0; i < kAlignmentNames.size(); ++i)
        if (name == kAlignmentNames[i])
            return FieldAlignment(i);
    return FieldAlignment::LeftJustify;
}

// ---------------------------------------------------------------- MemField

MemField::MemField(MemTable& table, int index, const FieldDef& def)
    : required(def.required), m_table(table), m_index(index), m_name(def.name), m_type(def.type),
      m_size(storageOf(def.type) == FieldStorage::Text ? def.size : 0)
{
    // Text columns show as wide as their byte size; numeric columns are right-justified and 10
    // characters wide.
    switch (storage()) {
    case FieldStorage::Text: displayWidth = m_size; break;
    case FieldStorage::Boolean: displayWidth = 5; break;
    case FieldStorage::Integer:
    case FieldStorage::Float:
        alignment = FieldAlignment::RightJustify;
        displayWidth = 10;
        break;
    default: displayWidth = 10; break;
    }
}

bool MemField::isNull() const
{
    const MemCell* cell = m_table.currentCell(index());
    // Null also when no row is available: the table is closed, the cursor is on no row, or the
    // column lies beyond the row's cells.
    return !cell || std::holds_alternative<std::monostate>(*cell);
}

QByteArray MemField::asText() const
{
    const MemCell* cell = m_table.currentCell(index());
    if (!cell)
        return {};
    if (auto b = std::get_if<bool>(cell))
        return *b ? "True" : "False";
    if (auto i = std::get_if<qint64>(cell))
        return QByteArray::number(*i);
    // Fifteen significant digits, so 0.1 reads as "0.1"; setAsFloat writes 17 digits so that the
    // stored double survives the text step unchanged.
    if (auto d = std::get_if<double>(cell))
        return QByteArray::number(*d, 'g', 15);
    if (auto s = std::get_if<QByteArray>(cell))
        return *s;
    return {};
}

void MemField::setAsText(const QByteArray& text)
{
    // A table not being edited is reported before a text that does not convert.
    MemCell& cell = m_table.editCell(index());
    // editCell runs first, so that the conversion cannot change the cell when the table is not
    // editing.
    cell = cellFromText(text);
}

MemCell MemField::cellFromText(const QByteArray& text) const
{
    switch (storage()) {
    case FieldStorage::Text: {
        QByteArray value = text;
        // The text is cut at the first NUL, then to the column's byte size. Example: "abcdef" in a
        // column of size 4 becomes "abcd".
        const qsizetype nul = value.indexOf('\0');
        if (nul >= 0)
            value.truncate(nul);
        if (value.size() > m_size)
            value.truncate(qMax(m_size, 0));
        return value;
    }
    case FieldStorage::Boolean:
        if (text.isEmpty())
            return std::monostate{};
        // "False" is tried first, so "F" or "f" gives false, "t" gives true, and "yes" throws.
        if (isLeadingPartOf(text, "False"))
            return false;
        if (isLeadingPartOf(text, "True"))
            return true;
        throw EMemTableError(fmt2("'%s' is not a valid boolean value for field '%s'", text, m_name));
    case FieldStorage::Integer: {
        if (text.isEmpty())
            return std::monostate{};
        qint64 lo, hi, value;
        integerRange(m_type, lo, hi);
        // Digits only, within the range of the column's type: "70000" fails for SmallInt and for
        // Word, "-1" fails for Word.
        if (!parseInteger(text, lo, hi, value))
            throw EMemTableError(fmt2("'%s' is not a valid integer value for field '%s'", text, m_name));
        return value;
    }
    case FieldStorage::Float: {
        if (text.isEmpty())
            return std::monostate{};
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            throw EMemTableError(
                fmt2("'%s' is not a valid floating point value for field '%s'", text, m_name));
        return value;
    }
    case FieldStorage::DateTime:
        if (text.isEmpty())
            return std::monostate{};
        // Date and time text is stored as given, without checking it.
        return text;
    case FieldStorage::Blob:
    case FieldStorage::Other:
        break;
    }
    // Blob and Other columns keep the text exactly, including any NUL bytes.
    return text;
}

void MemField::clear()
{
    m_table.editCell(index()) = std::monostate{};
}

qint64 MemField::asInteger() const
{
    const MemCell* cell = m_table.currentCell(index());
    if (!cell)
        return 0;
    if (auto i = std::get_if<qint64>(cell))
        return *i;
    if (auto b = std::get_if<bool>(cell))
        return *b ? 1 : 0;
    if (auto d = std::get_if<double>(cell))
        return qint64(*d);
    // Stored text converts with toLongLong, which gives 0 for text that is not a number.
    if (auto s = std::get_if<QByteArray>(cell))
        return s->toLongLong();
    return 0;
}

void MemField::setAsInteger(qint64 value)
{
    setAsText(QByteArray::number(value));
}

bool MemField::asBoolean() const
{
    const MemCell* cell = m_table.currentCell(index());
    if (!cell)
        return false;
    if (auto b = std::get_if<bool>(cell))
        return *b;
    if (auto i = std::get_if<qint64>(cell))
        return *i != 0;
    // Floating-point and text cells read as false.
    return false;
}

void MemField::setAsBoolean(bool value)
{
    setAsText(value ? "True" : "False");
}

double MemField::asFloat() const
{
    const MemCell* cell = m_table.currentCell(index());
    if (!cell)
        return 0;
    if (auto d = std::get_if<double>(cell))
        return *d;
    if (auto i = std::get_if<qint64>(cell))
        return double(*i);
    return 0;
}

void MemField::setAsFloat(double value)
{
    setAsText(QByteArray::number(value, 'g', 17));
}

QByteArray MemField::asBytes() const
{
    return asText();
}

void MemField::setAsBytes(const QByteArray& bytes)
{
    // Large-object columns take the bytes as they are; other columns convert them like text, so a
    // text column cuts them at NUL and at its size.
    if (storage() == FieldStorage::Blob)
        m_table.editCell(index()) = bytes;
    else
        setAsText(bytes);
}

// ---------------------------------------------------------------- MemTable

MemTable::MemTable(QObject* parent) : QObject(parent) {}

MemTable::~MemTable() = default;

void MemTable::requireOpen() const
{
    if (!m_open)
        throw EMemTableError("Cannot perform this operation on a closed dataset");
}

void MemTable::requireClosed() const
{
    if (m_open)
        throw EMemTableError("Cannot perform this operation on an open dataset");
}

void MemTable::requireBrowse() const
{
    requireOpen();
    if (m_state != State::Browse)
        throw EMemTableError("Dataset is being edited; post or cancel the row first");
}

void MemTable::notify()
{
    // While controls are disabled only a flag is set; enableControls sends the single changed()
    // later.
    if (m_disableCount > 0)
        m_pendingNotify = true;
    else
        emit changed();
}

void MemTable::clearFields()
{
    requireClosed();
    m_fields.clear();
    m_defs.clear();
    m_defField.clear();
    notify();
}

int MemTable::addFieldDef(const QByteArray& name, FieldType type, int size, bool required)
{
    requireClosed();
    for (const FieldDef& def : m_defs)
        if (sameNameIgnoringCase(def.name, name))
            throw EMemTableError(fmt2("Duplicate field name '%s'", name, {}));
    // Text columns need a byte size of at least 1; other types ignore the size and store 0.
    if (storageOf(type) == FieldStorage::Text && size < 1)
        throw EMemTableError(fmt2("Invalid size for text field '%s'", name, {}));
    m_defs.push_back(FieldDef{name, type, size, required});
    // -1 marks a definition that has no column yet.
    m_defField.push_back(-1);
    return int(m_defs.size()) - 1;
}

MemField* MemTable::createField(int defIndex)
{
    requireClosed();
    if (defIndex < 0 || defIndex >= int(m_defs.size()))
        throw EMemTableError("Field definition index out of range");
    // A definition that already has a column returns that column, so createFields can be called
    // again safely.
    if (m_defField[size_t(defIndex)] >= 0)
        return m_fields[size_t(m_defField[size_t(defIndex)])].get();
    const FieldDef& def = m_defs[size_t(defIndex)];
    // No column is made and the definition stays at -1, so column indices can differ from
    // definition indices. Example: definitions String, Unknown, Integer give columns 0 and 1, with
    // definition 2 on column 1.
    if (def.type == FieldType::Unknown)
        return nullptr;
    m_fields.push_back(std::unique_ptr<MemField>(new MemField(*this, int(m_fields.size()), def)));
    m_defField[size_t(defIndex)] = int(m_fields.size()) - 1;
    notify();
    return m_fields.back().get();
}

void MemTable::createFields()
{
    for (int i = 0; i < int(m_defs.size()); ++i)
        createField(i);
}

MemField& MemTable::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EMemTableError("Field index out of range");
    return *m_fields[size_t(index)];
}

MemField* MemTable::findField(const QByteArray& name) const
{
    for (const auto& f : m_fields)
        if (sameNameIgnoringCase(f->fieldName(), name))
            return f.get();
    return nullptr;
}

MemField& MemTable::fieldByName(const QByteArray& name) const
{
    MemField* f = findField(name);
    if (!f)
        throw EMemTableError(fmt2("Field '%s' not found", name, {}));
    return *f;
}

void MemTable::open()
{
    if (m_open)
        return;
    m_open = true;
    m_state = State::Browse;
    m_cur = -1;
    m_eof = true;
    notify();
}

void MemTable::close()
{
    if (!m_open)
        return;
    // The id counter keeps running, so bookmarks from before close() never match a row added after
    // a later open().
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_open = false;
    m_state = State::Inactive;
    m_cur = -1;
    m_eof = true;
    notify();
}

bool MemTable::accepts(int row) const
{
    if (!m_filtered || !m_filter)
        return true;
    // The examined row is saved and restored, on a throw too, so a filter called while peek or
    // another check is running leaves that row in place.
    const int saved = m_filterRow;
    m_filterRow = row;
    bool ok = false;
    try {
        ok = m_filter(*this);
    } catch (...) {
        m_filterRow = saved;
        throw;
    }
    m_filterRow = saved;
    return ok;
}

int MemTable::firstVisibleFrom(int row) const
{
    for (int i = qMax(row, 0); i < int(m_rows.size()); ++i)
        if (accepts(i))
            return i;
    return -1;
}

void MemTable::first()
{
    requireBrowse();
    const int row = firstVisibleFrom(0);
    m_cur = row;
    m_eof = row < 0;
    notify();
}

void MemTable::next()
{
    requireBrowse();
    // At the end the cursor stays on the last visible row and only eof turns true.
    const int row = m_cur < 0 ? -1 : firstVisibleFrom(m_cur + 1);
    if (row < 0)
        m_eof = true; // stays on the last row
    else
        m_cur = row;
    notify();
}

int MemTable::recordCount() const
{
    if (!m_open)
        return 0;
    if (!m_filtered || !m_filter)
        return int(m_rows.size());
    int n = 0;
    // Runs the filter on every stored row each time it is called.
    for (int i = 0; i < int(m_rows.size()); ++i)
        n += accepts(i) ? 1 : 0;
    return n;
}

MemTable::State MemTable::state() const
{
    return m_state;
}

void MemTable::append()
{
    requireBrowse();
    m_edit.id = 0;
    // The new row lives only in the edit buffer, id 0, until post() adds it.
    m_edit.cells.assign(m_fields.size(), MemCell{});
    m_state = State::Insert;
    if (m_newRecord) {
        try {
            // The handler runs in Insert state, so it can set cells with the setAs* accessors; if
            // it throws, the row is dropped and the table is back in Browse.
            m_newRecord(*this);
        } catch (...) {
            cancel();
            throw;
        }
    }
}

void MemTable::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    // With no current row, or a current row the filter hides, editing becomes an insert.
    if (m_cur < 0 || (m_filtered && !accepts(m_cur))) {
        append(); // editing an empty table starts a new row
        return;
    }
    m_edit = m_rows[size_t(m_cur)];
    m_state = State::Edit;
}

void MemTable::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    // A missing required value throws before anything is stored, and the table stays in Edit or
    // Insert with its buffer intact.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i]->required && std::holds_alternative<std::monostate>(m_edit.cells[i]))
            throw EMemTableError(fmt2("Field '%s' must have a value", m_fields[i]->fieldName(), {}));
    if (m_state == State::Insert) {
        // Ids grow with each insert and new rows go to the end, so row order stays sorted by id;
        // rowOf relies on this.
        m_edit.id = m_nextId++;
        m_rows.push_back(std::move(m_edit));
        m_cur = int(m_rows.size()) - 1;
    } else {
        // The edit buffer was copied from this row, its id included, so the row keeps its
        // bookmark.
        m_rows[size_t(m_cur)] = std::move(m_edit);
    }
    m_edit = Row{};
    m_eof = false;
    m_state = State::Browse;
    notify();
}

void MemTable::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        m_edit = Row{};
        m_state = State::Browse;
        notify();
    }
}

void MemTable::deleteRecord()
{
    requireBrowse();
    if (m_cur < 0 || m_rows.empty())
        throw EMemTableError("Cannot perform this operation on an empty dataset");
    m_rows.erase(m_rows.begin() + m_cur);
    // After the erase, index m_cur holds the row that followed the deleted one, so the search
    // starts there.
    int row = firstVisibleFrom(m_cur);
    if (row < 0) {
        // Deleted the last visible row: step back to the previous visible one.
        row = -1;
        // Example: five visible rows with the cursor on row 4; after the erase nothing lies at
        // index 4 or later, so the backward search starts at 3 and the cursor lands on the new
        // last row.
        for (int i = qMin(m_cur, int(m_rows.size())) - 1; i >= 0; --i)
            if (accepts(i)) {
                row = i;
                break;
            }
    }
    m_cur = row;
    m_eof = row < 0;
    notify();
}

bool MemTable::locate(const std::vector<QByteArray>& keyFields, const std::vector<QByteArray>& values)
{
    requireBrowse();
    if (keyFields.size() != values.size())
        throw EMemTableError("Key field and value counts differ");
    // Convert the wanted values with the columns' own rules, so that "007"
    // finds the integer 7.
    std::vector<int> columns;
    std::vector<MemCell> wanted;
    for (size_t k = 0; k < keyFields.size(); ++k) {
        const MemField& f = fieldByName(keyFields[k]);
        // A text the column cannot convert, such as "x" for an integer key, throws here before any
        // row is compared.
        wanted.push_back(f.cellFromText(values[k]));
        columns.push_back(f.index());
    }

    for (int row = 0; row < int(m_rows.size()); ++row) {
        bool match = true;
        for (size_t k = 0; k < columns.size() && match; ++k) {
            const MemCell& cell = m_rows[size_t(row)].cells[size_t(columns[k])];
            match = values[k].isEmpty()
                ? (std::holds_alternative<std::monostate>(cell) || cell == MemCell(QByteArray()))
                : cell == wanted[k];
        }
        // Rows are compared first and the filter is asked only about matches; when no row matches,
        // the cursor stays where it was and nothing is notified.
        if (match && accepts(row)) {
            m_cur = row;
            m_eof = false;
            notify();
            return true;
        }
    }
    return false;
}

MemTable::Bookmark MemTable::bookmark() const
{
    if (!m_open || m_cur < 0)
        return 0;
    // Ids start at 1, so 0 is never the id of a stored row.
    return m_rows[size_t(m_cur)].id;
}

bool MemTable::bookmarkValid(Bookmark mark) const
{
    if (!m_open || mark == 0)
        return false;
    for (const Row& r : m_rows)
        if (r.id == mark)
            return true;
    return false;
}

void MemTable::gotoBookmark(Bookmark mark)
{
    requireBrowse();
    // Searches every stored row without asking the filter, so a bookmark can lead to a row the
    // filter hides.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].id == mark) {
            m_cur = i;
            m_eof = false;
            notify();
            return;
        }
    throw EMemTableError("Record not found");
}

int MemTable::rowOf(Bookmark mark) const
{
    // Rows keep the order of their ids, which only grow.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), mark,
                                     [](const Row& row, Bookmark id) { return row.id < id; });
    // -1 when no stored row carries that id.
    return it != m_rows.end() && it->id == mark ? int(it - m_rows.begin()) : -1;
}

std::vector<MemTable::Bookmark> MemTable::rowBookmarks() const
{
    std::vector<Bookmark> marks;
    if (!m_open)
        return marks;
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (accepts(i))
            marks.push_back(m_rows[size_t(i)].id);
    return marks;
}

void MemTable::peek(Bookmark mark, const std::function<void()>& read) const
{
    const int row = m_open ? rowOf(mark) : -1;
    if (row < 0)
        throw EMemTableError("Record not found");
    const int saved = m_filterRow;
    // Using the filter's row slot makes currentCell, and with it every MemField accessor, read
    // this row during `read`.
    m_filterRow = row;
    try {
        read();
    } catch (...) {
        m_filterRow = saved;
        throw;
    }
    m_filterRow = saved;
}

void MemTable::setRowFilter(RowFilter filter)
{
    m_filter = std::move(filter);
    // A changed filter only affects views while filtering is on.
    if (m_filtered)
        notify();
}

void MemTable::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    // While a row is being edited the cursor is left where it is.
    if (m_open && m_state == State::Browse) {
        // Keep the cursor on a row the new setting lets through.
        if (m_cur < 0 || !accepts(m_cur)) {
            m_cur = firstVisibleFrom(0);
            m_eof = m_cur < 0;
        }
    }
    notify();
}

void MemTable::disableControls()
{
    ++m_disableCount;
}

void MemTable::enableControls()
{
    // Extra calls past the outermost one are ignored, so the count never goes below zero.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit changed();
    }
}

const MemCell* MemTable::currentCell(int field) const
{
    if (field < 0 || !m_open)
        return nullptr;
    const Row* row = nullptr;
    // Precedence: a row under examination, then the edit buffer, then the cursor row.
    if (m_filterRow >= 0)
        row = &m_rows[size_t(m_filterRow)];
    else if (m_state == State::Edit || m_state == State::Insert)
        row = &m_edit;
    else if (m_cur >= 0 && m_cur < int(m_rows.size()))
        row = &m_rows[size_t(m_cur)];
    if (!row || size_t(field) >= row->cells.size())
        return nullptr;
    return &row->cells[size_t(field)];
}

MemCell& MemTable::editCell(int field)
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw EMemTableError("Dataset not in edit or insert mode");
    // The edit buffer is sized to the columns when editing starts, so this bound is the column
    // count.
    if (field < 0 || size_t(field) >= m_edit.cells.size())
        throw EMemTableError("Field index out of range");
    return m_edit.cells[size_t(field)];
}

} // namespace qv
