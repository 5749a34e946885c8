#pragma once

// A Qt table model over a MemTable, for the grids and navigator bars of an
// editor dialog. The model shows chosen columns of the rows the table's
// filter lets through, plus the new row while one is being inserted (last).
//
// The table's cursor is the grid's current row. Reading cells never moves
// it (MemTable::peek). Editing follows the table's rules: a cell edit puts
// the current row in edit mode and the row stays there until it is posted
// (Post, or moving to another row) or cancelled. A command that fails (a
// required column left empty, a text a column cannot take) returns false,
// keeps the row as it was, and leaves the table's message in error(); the
// row shows it as its tool tip.
//
// The model follows the table: whatever changes the rows (a command here,
// a load, the filter) is turned into row insertions, removals or a reset.

#include "highlight/MemTable.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <vector>

namespace qv {

struct MemTableColumn {
    QByteArray field; // column name in the table
    QString title;
    bool checkBox = false; // a Boolean column shown as a check box
    bool readOnly = false;  // shown, never edited
};

class MemTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The navigator commands, in the order of the navigator bar.
    enum class Command { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static QString CommandCaption(Command command);

    MemTableModel(MemTable& table, std::vector<MemTableColumn> columns, QObject* parent = nullptr);

    MemTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Display and edit roles take text (or a bool for Boolean columns, a
    // number for integer ones); check-box columns take Qt::CheckStateRole.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The value of any table column in the current row (hidden ones too):
    // a bool, a number, text, or an invalid QVariant for null.
    QVariant currentValue(const QByteArray& field) const;
    bool setCurrentValue(const QByteArray& field, const QVariant& value);

    // The row of the table's cursor; -1 when there is none.
    int currentRow() const;
    // Makes `row` the current row, posting the row being edited first.
    bool setCurrentRow(int row);
    bool isEditing() const;

    bool isEnabled(Command command) const;
    // Runs a navigator command; Delete deletes without asking.
    bool run(Command command);

    // The message of the last command that failed; empty after a success.
    QString error() const { return m_error; }

    // Called before the cursor leaves its row or a new row starts, and
    // before the current row is deleted. An error thrown fails the command.
    std::function<void()> BeforeScroll;
    std::function<void()> BeforeDelete;

signals:
    void currentRowChanged(int row);
    // The table's state, the current row or the error changed: the
    // navigator re-reads isEnabled().
    void stateChanged();
    void posted();
    void deleted();

private:
    // Runs `step` as one command: the table's errors become error().
    bool attempt(const std::function<void()>& step);
    void moveTo(int row);
    void postIfEditing();
    // Brings the cached rows in line with the table.
    void resync();
    QVariant cellValue(const MemField& field, int role) const;
    MemField* fieldOf(int column) const;
    QVariant readCell(int row, const std::function<QVariant()>& read) const;

    MemTable& m_table;
    std::vector<MemTableColumn> m_columns;
    std::vector<MemTable::Bookmark> m_rows; // 0 marks the row being inserted
    int m_lastCurrentRow = -1;
    MemTable::Bookmark m_lastCurrentMark = 0;
    QString m_error;
};

} // namespace qv
