#include "modules/CellTable.h"

#include "modules/FlatHeader.h"
#include "modules/TableRowDelegate.h"

#include <QHeaderView>
#include <QTableView>

namespace nomira {

CellTableModel::CellTableModel(std::vector<Column> columns, QObject* parent)
    : RecordTableModel(int(columns.size()), parent), m_columns(std::move(columns))
{}

void CellTableModel::setRows(std::vector<QUuid> ids, CellMaker cell)
{
    replaceRows(std::move(ids), [this, &cell] {
        m_cell = std::move(cell);
        m_last.reset();
    });
}

void CellTableModel::changeRows(CellMaker cell, int first, int last)
{
    m_cell = std::move(cell);
    m_last.reset();
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

QVariant CellTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == IdRole)
        return idAt(index.row());
    if (role == Qt::FontRole)
        return m_columns[index.column()].font;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ForegroundRole &&
        role != TagColorRole)
        return {};
    // The painter asks one cell for several roles in a row: it is made once for them.
    if (!m_last || m_last->row != index.row() || m_last->column != index.column())
        m_last = LastCell{index.row(), index.column(), m_cell(index.row(), index.column())};
    const Cell& cell = m_last->cell;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cell.text;
    case Qt::ForegroundRole:
        return cell.color;
    case TagColorRole:
        return cell.tag ? QVariant(cell.color) : QVariant();
    default:
        return {};
    }
}

QVariant CellTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= int(m_columns.size()))
        return {};
    return m_columns[section].title;
}

QTableView* recordTable(QAbstractItemModel* model, int tagColorRole, const QString& accessibleName,
                        bool selectable, QWidget* parent)
{
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setItemDelegate(new TableRowDelegate(tagColorRole, table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(selectable ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    // Tab moves on to the next control; the arrows move inside the table.
    table->setTabKeyNavigation(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(32);
    table->viewport()->setAutoFillBackground(false);
    table->setAccessibleName(accessibleName);
    // The delegate draws the selected row; the style's own highlight would cover it.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Highlight, Qt::transparent);
    table->setPalette(palette);
    table->setHorizontalHeader(new FlatHeader(table));
    return table;
}

QTableView* cellTable(CellTableModel* model, const QString& accessibleName, bool selectable, QWidget* parent)
{
    QTableView* table = recordTable(model, CellTableModel::TagColorRole, accessibleName, selectable, parent);
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < int(model->columns().size()); ++column) {
        const int width = model->columns()[column].width;
        header->setSectionResizeMode(column, width == CellTableModel::fitsTexts
                                                 ? QHeaderView::ResizeToContents
                                             : width > 0 ? QHeaderView::Fixed
                                                         : QHeaderView::Stretch);
        if (width > 0)
            header->resizeSection(column, width);
    }
    return table;
}

} // namespace nomira
