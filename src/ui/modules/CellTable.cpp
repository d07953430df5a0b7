#include "modules/CellTable.h"

#include "modules/FlatHeader.h"
#include "modules/TableRowDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <optional>
#include <utility>

namespace nomira {

namespace {

// What a header's "resize to contents" does, but only when the rows changed since the last fit: that mode
// measures every fitted column again each time the table is shown.
class ColumnFit : public QObject {
public:
    ColumnFit(QTableView* table, std::vector<int> columns)
        : QObject(table), m_table(table), m_columns(std::move(columns))
    {
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFit::rowsChanged);
        for (int column : m_columns)
            table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->installEventFilter(this);
        changed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_table)
            return false;
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            changed();
        else if (event->type() == QEvent::Show)
            fitWhenShown();
        return false;
    }

private:
    void changed()
    {
        m_stale = true;
        queueFit();
    }

    // Rows edited in place can only widen a column: they alone are measured, so a keystroke in one record
    // does not measure the whole list again. A column an edit narrowed keeps its width until the rows are
    // set again.
    void rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        const bool fitted = std::any_of(m_columns.begin(), m_columns.end(), [&](int column) {
            return column >= topLeft.column() && column <= bottomRight.column();
        });
        if (!fitted)
            return;
        m_edited = m_edited ? std::pair(std::min(m_edited->first, topLeft.row()),
                                        std::max(m_edited->second, bottomRight.row()))
                            : std::pair(topLeft.row(), bottomRight.row());
        queueFit();
    }

    void queueFit()
    {
        if (m_queued)
            return;
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_queued = false;
                fitWhenShown();
            },
            Qt::QueuedConnection);
    }

    void fitWhenShown()
    {
        // A hidden table is measured when it is next shown (see eventFilter).
        if ((!m_stale && !m_edited) || !m_table->isVisible())
            return;
        QHeaderView* header = m_table->horizontalHeader();
        const QAbstractItemView* view = m_table;
        for (int column : m_columns) {
            int width = 0;
            if (m_stale) {
                width = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
            } else {
                width = header->sectionSize(column);
                for (int row = m_edited->first; row <= m_edited->second; ++row)
                    width =
                        std::max(width, view->sizeHintForIndex(m_table->model()->index(row, column)).width());
            }
            header->resizeSection(
                column, std::clamp(width, header->minimumSectionSize(), header->maximumSectionSize()));
        }
        m_stale = false;
        m_edited.reset();
    }

    QTableView* m_table;
    std::vector<int> m_columns;
    bool m_stale = false;
    // The first and last row edited in place since the last fit.
    std::optional<std::pair<int, int>> m_edited;
    bool m_queued = false;
};

} // namespace

CellTableModel::CellTableModel(std::vector<Column> columns, QObject* parent)
    : RecordTableModel(int(columns.size()), parent), m_columns(std::move(columns))
{}

void CellTableModel::setRows(std::vector<QUuid> ids, CellMaker cell)
{
    replaceRows(std::move(ids), [this, &cell] {
        m_cell = std::move(cell);
        m_made.clear();
    });
}

void CellTableModel::changeRows(CellMaker cell, int first, int last)
{
    m_cell = std::move(cell);
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columnCount(); ++column)
            m_made.remove(std::pair(row, column));
    }
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

const CellTableModel::Cell& CellTableModel::cellAt(int row, int column) const
{
    const std::pair key(row, column);
    if (const auto it = m_made.constFind(key); it != m_made.cend())
        return *it;
    // A table shows a few hundred cells at most; scrolled through a long list, the kept ones start over.
    if (m_made.size() >= 1024)
        m_made.clear();
    return *m_made.insert(key, m_cell(row, column));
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
    const Cell& cell = cellAt(index.row(), index.column());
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

void fitColumnsToTexts(QTableView* table, std::vector<int> columns)
{
    new ColumnFit(table, std::move(columns));
}

QTableView* cellTable(CellTableModel* model, const QString& accessibleName, bool selectable, QWidget* parent)
{
    QTableView* table = recordTable(model, CellTableModel::TagColorRole, accessibleName, selectable, parent);
    QHeaderView* header = table->horizontalHeader();
    std::vector<int> fitted;
    for (int column = 0; column < int(model->columns().size()); ++column) {
        const int width = model->columns()[column].width;
        if (width == CellTableModel::fitsTexts) {
            fitted.push_back(column);
            continue;
        }
        header->setSectionResizeMode(column, width > 0 ? QHeaderView::Fixed : QHeaderView::Stretch);
        if (width > 0)
            header->resizeSection(column, width);
    }
    if (!fitted.empty())
        fitColumnsToTexts(table, std::move(fitted));
    return table;
}

} // namespace nomira
