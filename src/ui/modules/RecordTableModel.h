#pragma once

#include <QAbstractTableModel>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <vector>

namespace nomira {

// A row's record id: a row struct keeps it in `id`; a bare id is its own.
template <class Row> QUuid recordId(const Row& row)
{
    return row.id;
}
inline QUuid recordId(const QUuid& id)
{
    return id;
}

// Moves `values[from]` to `to`, those between shifting by one toward `from`.
template <class T> void moveElement(std::vector<T>& values, int from, int to)
{
    const auto begin = values.begin();
    if (to > from)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
}

// Where `now` differs from `before`, which lists the same records in the same order: the first and last
// changed row, or none when nothing changed. No value when the records or their order differ.
struct ChangedRows {
    int first = -1;
    int last = -1;
};
template <class Record>
std::optional<ChangedRows> changedRows(const std::vector<Record>& before, const std::vector<Record>& now)
{
    if (before.size() != now.size())
        return std::nullopt;
    ChangedRows changed;
    for (int row = 0; row < int(now.size()); ++row) {
        if (recordId(before[row]) != recordId(now[row]))
            return std::nullopt;
        if (!(before[row] == now[row])) {
            changed.first = changed.first < 0 ? row : changed.first;
            changed.last = row;
        }
    }
    return changed;
}

// The part every record table shares: the rows the screen hands it at each redraw, a fixed number of columns,
// and the way from a record id to its row and back. Subclasses say how the rows look.
template <class Row> class RecordTableModel : public QAbstractTableModel {
public:
    explicit RecordTableModel(int columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_columns(columns)
    {}

    // The row of the record with the id; -1 when it is not listed.
    int rowOf(const QUuid& id) const
    {
        for (int row = 0; row < int(m_rows.size()); ++row) {
            if (recordId(m_rows[row]) == id)
                return row;
        }
        return -1;
    }
    QUuid idAt(int row) const { return recordId(m_rows[row]); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }

protected:
    // Replaces the rows in one model reset; `alsoReplace` changes, inside the same reset, what a subclass
    // keeps beside them.
    template <class AlsoReplace> void replaceRows(std::vector<Row> rows, AlsoReplace alsoReplace)
    {
        beginResetModel();
        m_rows = std::move(rows);
        alsoReplace();
        endResetModel();
    }
    // Moves row `from` to row `to`, the rows between shifting by one, in one move the views follow
    // (selection and scroll state kept); `alsoMove` changes what a subclass keeps beside the rows.
    template <class AlsoMove> void moveRecord(int from, int to, AlsoMove alsoMove)
    {
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        moveElement(m_rows, from, to);
        alsoMove();
        endMoveRows();
    }

private:
    int m_columns;
    std::vector<Row> m_rows;
};

} // namespace nomira
