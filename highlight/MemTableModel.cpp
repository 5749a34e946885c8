/*
 * Keeps m_rows, a cached list of the bookmarks of the rows the table shows, with 0 standing for
 * the row being inserted, and maps view rows to table records through it. Every change the model
 * makes runs inside attempt: the step's exception becomes error(), then resync diffs m_rows
 * against the table to emit the smallest fitting Qt change signal, and stateChanged follows.
 * Reading a cell goes through readCell, which uses peek for any row the cursor is not on. Moving
 * the cursor always runs BeforeScroll and posts a pending edit before gotoBookmark, so an edit
 * never follows the cursor to another record.
 */
#include "highlight/MemTableModel.h"

#include <array>

namespace qv {
namespace {

QString FromBytes(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// Sets a cell from an edit value: a bool, a number for integer columns,
// text for the rest; an invalid value or an empty text makes the cell null
// (so that a required column left empty is refused at posting).
void WriteCell(MemField& field, const QVariant& value)
{
    // Emptiness is tested first, so an empty text clears even an integer field; Bool comes before
    // Integer, so a bool into an integer column uses setAsBoolean; a QString for an integer column
    // goes through setAsText, leaving the conversion of the text to the field.
    if (!value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        field.clear();
    else if (value.typeId() == QMetaType::Bool)
        field.setAsBoolean(value.toBool());
    else if (field.storage() == FieldStorage::Integer && value.typeId() != QMetaType::QString)
        field.setAsInteger(value.toLongLong());
    else
        field.setAsText(value.toString().toLocal8Bit());
}

// Index at which `longer` holds one element more than `shorter`, else -1.
int OneExtraAt(const std::vector<MemTable::Bookmark>& shorter, const std::vector<MemTable::Bookmark>& longer)
{
    // Example: shorter {5,7,9} and longer {5,8,7,9}: the loop stops at i = 1, the rest {7,9}
    // equals longer from index 2, so 1 is returned. For an empty shorter and a one-element longer,
    // i stays 0, the empty range compares equal and 0 is returned.
    if (longer.size() != shorter.size() + 1)
        return -1;
    size_t i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    return std::equal(shorter.begin() + qsizetype(i), shorter.end(), longer.begin() + qsizetype(i) + 1) ? int(i) : -1;
}

} // namespace

QString MemTableModel::CommandCaption(Command command)
{
    static const std::array<const char*, 10> captions = {"First", "Prior",  "Next",   "Last",   "Insert",
                                                         "Delete", "Edit", "Post", "Cancel", "Refresh"};
    // The array holds one caption per enumerator, in declaration order, so the enumerator's value
    // is its index.
    return QString::fromLatin1(captions[size_t(command)]);
}

MemTableModel::MemTableModel(MemTable& table, std::vector<MemTableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    // The connection comes first so that later table changes resync; the first resync fills m_rows
    // from empty, which is an insertion for a single row and a reset otherwise.
    connect(&m_table, &MemTable::changed, this, &MemTableModel::resync);
    resync();
}

int MemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

MemField* MemTableModel::fieldOf(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return nullptr;
    // Null for a column index out of range or a column name the table does not find; data and
    // flags then treat the cell as having no value and not editable.
    return m_table.findField(m_columns[size_t(column)].field);
}

QVariant MemTableModel::cellValue(const MemField& field, int role) const
{
    // A null field gives an invalid QVariant, which WriteCell also turns back into null, so a null
    // survives a round trip through an editor.
    if (field.isNull())
        return {};
    // Only the edit role gets typed values; the display role always shows the field's text form.
    if (role == Qt::EditRole) {
        if (field.storage() == FieldStorage::Boolean)
            return field.asBoolean();
        if (field.storage() == FieldStorage::Integer)
            return field.asInteger();
    }
    return FromBytes(field.asText());
}

QVariant MemTableModel::readCell(int row, const std::function<QVariant()>& read) const
{
    // The insert row (bookmark 0) exists only where the cursor stands, and the edited current row
    // is read there too; every other row is read through peek, whose callback assigns value.
    try {
        // The row being edited shows its edit buffer.
        if (m_rows[size_t(row)] == 0 || (row == currentRow() && isEditing()))
            return read();
        QVariant value;
        m_table.peek(m_rows[size_t(row)], [&] { value = read(); });
        return value;
    } catch (const EMemTableError&) {
        return {}; // a row that went away since the last resync
    }
}

QVariant MemTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::ToolTipRole)
        return index.row() == currentRow() && !m_error.isEmpty() ? QVariant(m_error) : QVariant();
    const MemField* field = fieldOf(index.column());
    if (!field)
        return {};
    if (m_columns[size_t(index.column())].checkBox) {
        // Check-box columns answer nothing but the check state, so no text is drawn beside the
        // box.
        if (role != Qt::CheckStateRole)
            return {};
        return readCell(index.row(), [field] { return field->asBoolean() ? Qt::Checked : Qt::Unchecked; });
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return readCell(index.row(), [this, field, role] { return cellValue(*field, role); });
}

QVariant MemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles come from the columns; other sections and roles fall back to
    // the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(m_columns.size()))
        return m_columns[size_t(section)].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags MemTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const MemField* field = fieldOf(index.column());
    const MemTableColumn& column = m_columns[size_t(index.column())];
    // Both the field's and the column's read-only flags must be off; a check box gets
    // ItemIsUserCheckable, matching the role setData accepts for it.
    if (field && !field->readOnly && !column.readOnly)
        flags |= column.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

bool MemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    MemField* field = fieldOf(index.column());
    const bool checkBox = m_columns[size_t(index.column())].checkBox;
    if (!field || m_columns[size_t(index.column())].readOnly || (checkBox ? role != Qt::CheckStateRole : role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // The check state becomes a bool, so WriteCell takes its Bool branch.
    const QVariant cell = checkBox ? QVariant(value.toInt() == Qt::Checked) : value;
    // Leaving a cell as it was does not start an edit.
    const QVariant old = data(index, checkBox ? Qt::CheckStateRole : Qt::EditRole);
    // Text compares by string and nullness. Example: a null old value and "" are equal and start
    // no edit, while a non-null "" and an incoming "" differ in validity, so the edit proceeds and
    // WriteCell clears the field.
    if (checkBox ? old.toInt() == value.toInt() : old.toString() == value.toString() && old.isValid() == !value.toString().isEmpty())
        return true;
    return attempt([&] {
        // moveTo posts any other row being edited first; edit is started only once, so further
        // cell edits share one buffer.
        moveTo(index.row());
        if (!isEditing())
            m_table.edit();
        WriteCell(*field, cell);
    });
}

QVariant MemTableModel::currentValue(const QByteArray& fieldName) const
{
    // Any table column can be read, not only those in m_columns, straight from the current record.
    const MemField* field = m_table.findField(fieldName);
    if (!field || currentRow() < 0)
        return {};
    return cellValue(*field, Qt::EditRole);
}

bool MemTableModel::setCurrentValue(const QByteArray& fieldName, const QVariant& value)
{
    return attempt([&] {
        // Running inside attempt, anything fieldByName throws for an unknown name ends up in
        // error().
        MemField& field = m_table.fieldByName(fieldName);
        if (currentRow() < 0)
            throw EMemTableError("Cannot perform this operation on an empty dataset");
        if (!isEditing())
            m_table.edit();
        WriteCell(field, value);
    });
}

int MemTableModel::currentRow() const
{
    if (!m_table.isOpen())
        return -1;
    // While inserting, the new row is found as bookmark 0, the entry resync puts last; -1 when the
    // table is closed or the cursor's record is not in m_rows.
    const MemTable::Bookmark mark = m_table.state() == MemTable::State::Insert ? 0 : m_table.bookmark();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == mark)
            return int(i);
    return -1;
}

bool MemTableModel::setCurrentRow(int row)
{
    // Staying on the same row returns without posting, signals or clearing error().
    if (row == currentRow())
        return true;
    return attempt([&] { moveTo(row); });
}

bool MemTableModel::isEditing() const
{
    return m_table.state() == MemTable::State::Edit || m_table.state() == MemTable::State::Insert;
}

bool MemTableModel::isEnabled(Command command) const
{
    if (!m_table.isOpen())
        return false;
    const int row = currentRow();
    // On an empty table last is -1, so Next and Last stay disabled.
    const int last = int(m_rows.size()) - 1;
    switch (command) {
    case Command::First:
    case Command::Prior: return row > 0;
    case Command::Next:
    case Command::Last: return row >= 0 && row < last;
    // Insert stays enabled while editing because run posts the pending edit before appending.
    case Command::Insert: return true;
    case Command::Delete: return row >= 0;
    case Command::Edit: return row >= 0 && !isEditing();
    case Command::Post:
    case Command::Cancel: return isEditing();
    case Command::Refresh: return !isEditing();
    }
    return false;
}

bool MemTableModel::run(Command command)
{
    // A disabled command returns false without touching error() or emitting stateChanged.
    if (!isEnabled(command))
        return false;
    // Taken before the step runs, since the step moves the cursor.
    const int row = currentRow();
    return attempt([&] {
        switch (command) {
        case Command::First: moveTo(0); break;
        case Command::Prior: moveTo(row - 1); break;
        case Command::Next: moveTo(row + 1); break;
        case Command::Last: moveTo(int(m_rows.size()) - 1); break;
        case Command::Insert:
            if (BeforeScroll)
                BeforeScroll();
            postIfEditing();
            m_table.append();
            break;
        case Command::Delete:
            if (m_table.state() == MemTable::State::Insert) {
                m_table.cancel(); // a row never posted is only dropped
                break;
            }
            // Any pending edit is dropped before the hooks run; either hook may throw to stop the
            // deletion, and deleted is emitted only once deleteRecord returns.
            m_table.cancel();
            if (BeforeScroll)
                BeforeScroll();
            if (BeforeDelete)
                BeforeDelete();
            m_table.deleteRecord();
            emit deleted();
            break;
        case Command::Edit: m_table.edit(); break;
        case Command::Post: postIfEditing(); break;
        case Command::Cancel: m_table.cancel(); break;
        case Command::Refresh:
            // The reset makes the views reread every cell; attempt then resyncs m_rows.
            beginResetModel();
            endResetModel();
            break;
        }
    });
}

bool MemTableModel::attempt(const std::function<void()>& step)
{
    // resync and stateChanged run on failure too, so the views show whatever the table did before
    // the error.
    bool ok = true;
    try {
        step();
        m_error.clear();
    } catch (const std::exception& e) {
        m_error = FromBytes(e.what());
        ok = false;
    }
    resync();
    emit stateChanged();
    return ok;
}

void MemTableModel::moveTo(int row)
{
    // Thrown as EMemTableError; every caller runs this inside attempt.
    if (row < 0 || row >= int(m_rows.size()))
        throw EMemTableError("Record not found");
    // Moving to the current row runs no hook and keeps a pending edit.
    if (row == currentRow())
        return;
    // The target bookmark is read before posting, since a post that makes the table emit changed
    // resyncs m_rows.
    const MemTable::Bookmark mark = m_rows[size_t(row)];
    if (BeforeScroll)
        BeforeScroll();
    postIfEditing();
    // The insert row has no bookmark to go to.
    if (mark != 0)
        m_table.gotoBookmark(mark);
}

void MemTableModel::postIfEditing()
{
    if (!isEditing())
        return;
    // If post throws, the row stays in edit mode and posted is not emitted.
    m_table.post();
    emit posted();
}

void MemTableModel::resync()
{
    std::vector<MemTable::Bookmark> rows = m_table.rowBookmarks();
    // The row being inserted is appended last, as bookmark 0.
    if (m_table.state() == MemTable::State::Insert)
        rows.push_back(0);
    // Equal sizes are taken as changed values, and every cell is refreshed.
    if (rows.size() == m_rows.size()) {
        m_rows = std::move(rows);
        if (!m_rows.empty() && !m_columns.empty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
    } else if (const int added = OneExtraAt(m_rows, rows); added >= 0) {
        beginInsertRows({}, added, added);
        m_rows = std::move(rows);
        endInsertRows();
    } else if (const int removed = OneExtraAt(rows, m_rows); removed >= 0) {
        beginRemoveRows({}, removed, removed);
        m_rows = std::move(rows);
        endRemoveRows();
    } else {
        // Any other difference, such as a filter change or a load, resets the model.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const int row = currentRow();
    const MemTable::Bookmark mark = m_table.state() == MemTable::State::Insert ? 0 : m_table.bookmark();
    // The bookmark is tracked along with the index, so the signal also fires when another record
    // takes the same index, as when the cursor lands on the record that moved into a deleted row's
    // place.
    if (row != m_lastCurrentRow || mark != m_lastCurrentMark) {
        m_lastCurrentRow = row;
        m_lastCurrentMark = mark;
        emit currentRowChanged(row);
    }
}

} // namespace qv
