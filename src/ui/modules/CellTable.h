#pragma once

#include "modules/RecordTableModel.h"
#include "modules/TableSelection.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QAbstractItemModel;
class QTableView;

namespace nomira {

// A read-only table of records: each row is one record (its id read for the selection), each cell a text
// in its column's font and its own colour, or a tag. Cells are made only when the table asks for them,
// so a long list costs only the rows on screen.
class CellTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    static constexpr int fitsTexts = -1;
    struct Column {
        QString title;
        int width = 0; // 0: shares the remaining width; fitsTexts: as wide as its widest text
        QFont font;
        // Its texts are figures: never cut (TableRowDelegate::FigureRole).
        bool figure = false;
        // Its texts are also tool tips, for a text cut short.
        bool toolTip = false;
    };
    struct Cell {
        QString text;
        QColor color;
        bool tag = false;
    };
    using CellMaker = std::function<Cell(int row, int column)>;
    using RowId = std::function<QUuid(int row)>;

    CellTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    void setRows(int count, RowId id, CellMaker cell);
    // The same records in the same order, rows `first` to `last` changed: only they are drawn again, and the
    // table keeps its selection and scroll state.
    void changeRows(RowId id, CellMaker cell, int first, int last);
    // The rows the functions read changed where they are: rows `first` to `last`.
    void changeRows(int first, int last);
    // The record of row `from`, changed, moves to row `to` as `move` moves it where the functions read it:
    // only it is drawn and measured again, and the table keeps its selection and scroll state.
    template <class Move> void moveChangedRow(int from, int to, Move move)
    {
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        move();
        // The rows between shifted: the few cells made are made again as they are drawn.
        m_made.clear();
        endMoveRows();
        Q_EMIT dataChanged(index(to, 0), index(to, columnCount() - 1));
    }
    const std::vector<Column>& columns() const { return m_columns; }

    // The row of the record with the id; -1 when it is not listed.
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const { return m_id(row); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const Cell& cellAt(int row, int column) const;

    std::vector<Column> m_columns;
    int m_count = 0;
    RowId m_id;
    CellMaker m_cell;
    // The row rowOf found last, and the record it last found missing: rows changed in place or moved are the
    // same records, so it stays missing until the rows are set again.
    mutable int m_found = 0;
    mutable std::optional<QUuid> m_missing;
    // Cells made since the rows were last set: a repaint of the same rows (each asking several roles of a
    // cell) formats nothing again.
    mutable QHash<std::pair<int, int>, Cell> m_made;
};

// The id of each row of `rows`, read from its record.
template <class T, class Figure>
CellTableModel::RowId recordIds(std::shared_ptr<const ListedRecords<T, Figure>> rows)
{
    return [rows = std::move(rows)](int row) { return (*rows)[row].id; };
}

// Shows the records `now` in the table of `model` in place of `shown` (which then holds `now`), their cells
// made by `cell`, and selects the row of `selectedId` again. The same records in the same order change in
// place: only the rows that differ are made and drawn again, and the table keeps its scroll state. Anything
// else is a reset, as is a change of how every row looks (`sameLook` false: another currency).
template <class T, class Figure>
void showRecords(QTableView* table, CellTableModel* model,
                 std::shared_ptr<const ListedRecords<T, Figure>>& shown,
                 std::type_identity_t<std::shared_ptr<const ListedRecords<T, Figure>>> now,
                 CellTableModel::CellMaker cell, const std::optional<QUuid>& selectedId, bool sameLook = true)
{
    const std::optional<ChangedRows> changed = sameLook ? shown->changedTo(*now) : std::nullopt;
    shown = now;
    // Unchanged rows still take a selection made elsewhere (a record opened from another screen).
    refillKeepingSelection(table, model, selectedId, [&] {
        if (!changed)
            model->setRows(now->size(), recordIds(now), std::move(cell));
        else if (changed->first >= 0)
            model->changeRows(recordIds(now), std::move(cell), changed->first, changed->last);
        else
            // Nothing shows differently, but the rows read the new copy from now on.
            model->changeRows(recordIds(now), std::move(cell), 0, -1);
    });
}

// The themed table over a model of records: flat header, rows 32 high, no grid and no editing, the tag in
// the cells that have a colour in `tagColorRole`; with `selectable` one row at a time can be selected.
// The caller sizes the columns.
QTableView* recordTable(QAbstractItemModel* model, int tagColorRole, const QString& accessibleName,
                        bool selectable, QWidget* parent = nullptr);

// How a table's columns share its width.
struct ColumnRoles {
    // As wide as their widest text on screen, header title included: measured after each change of the
    // rows when the table is next on screen (not at every show), widened by the rows around the screen as
    // they are measured while the window is idle, and by rows scrolled into view.
    std::vector<int> fitted;
    // The column that tells rows apart (a name, a vendor): it stretches and, with every other stretching
    // column, keeps twelve characters before the rest of the table does. None: the columns keep their
    // widths whatever the room.
    int naming = -1;
    // Hidden in this order while the naming column would get less.
    std::vector<int> giveWay;
    // Hidden after those, in this order, only while the naming column would get less even with every other
    // column at its least (a column that names the row too, as an invoice's number).
    std::vector<int> lastToGo;
};
// When the room runs short even so, fixed columns narrow toward their content and fitted ones toward their
// least (a figure's widest word in the smallest figure type, drawn by the delegate on two lines), never
// narrower than their header's title.
void fitColumns(QTableView* table, ColumnRoles roles);

// The themed table over a CellTableModel, its column widths as the model gives them, shared as
// fitColumns shares them with `naming`, `giveWay` and `lastToGo`.
QTableView* cellTable(CellTableModel* model, const QString& accessibleName, bool selectable, int naming,
                      std::vector<int> giveWay, std::vector<int> lastToGo = {}, QWidget* parent = nullptr);

} // namespace nomira
