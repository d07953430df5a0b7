#include "modules/CellTable.h"

#include "modules/FlatHeader.h"
#include "modules/ListFocus.h"
#include "modules/TableRowDelegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace nomira {

namespace {

// Fits columns to their texts and shares the table's width. What a header's "resize to contents" does for
// the fitted columns, but only when the rows changed since the last fit (that mode measures every fitted
// column again each time the table is shown). The rows on screen are measured at once; the thousand around
// them, which cost a frame to measure, a slice at a time while the window is idle, so that columns settle
// before the user scrolls there; rows scrolled into view beyond them widen a column that is too narrow for
// them. Then, when the table is too narrow for its columns' usual widths, the naming column keeps
// twelve characters and the others give way (see ColumnRoles).
class ColumnFit : public QObject {
    // As many rows as a header's own fit measures, and how many of them one slice measures (about a
    // millisecond).
    static constexpr int nearbyRows = 1000;
    static constexpr int settleSliceRows = 64;

public:
    ColumnFit(QTableView* table, ColumnRoles roles)
        : QObject(table), m_table(table), m_roles(std::move(roles))
    {
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnFit::changed);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFit::rowsChanged);
        connect(model, &QAbstractItemModel::rowsMoved, this, &ColumnFit::rowsMoved);
        QHeaderView* header = table->horizontalHeader();
        for (int column : m_roles.fitted)
            header->setSectionResizeMode(column, QHeaderView::Fixed);
        // The usual widths of the other fixed columns, which they narrow from when the room runs short.
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->sectionResizeMode(column) == QHeaderView::Fixed && !isFitted(column))
                m_usual[column] = header->sectionSize(column);
        }
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
        connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &ColumnFit::shownRowsChanged);
        m_settle.setInterval(0);
        connect(&m_settle, &QTimer::timeout, this, &ColumnFit::settleSlice);
        changed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_table->viewport()) {
            if (event->type() == QEvent::Resize) {
                // A taller table shows rows not measured yet.
                if (!m_stale && m_table->isVisible())
                    widenTo(shownRows());
                share();
            }
            return false;
        }
        if (watched != m_table)
            return false;
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            changed();
        else if (event->type() == QEvent::Show) {
            fitWhenShown();
            // Rows scrolled into view while hidden.
            if (!m_stale && widenTo(shownRows()))
                share();
            if (m_nearby)
                m_settle.start();
        }
        return false;
    }

private:
    bool isFitted(int column) const
    {
        return std::find(m_roles.fitted.begin(), m_roles.fitted.end(), column) != m_roles.fitted.end();
    }

    bool givesWay(int column) const
    {
        const auto in = [column](const std::vector<int>& columns) {
            return std::find(columns.begin(), columns.end(), column) != columns.end();
        };
        return in(m_roles.giveWay) || in(m_roles.lastToGo);
    }

    void changed()
    {
        m_stale = true;
        m_nearby.reset();
        m_settle.stop();
        queueFit();
    }

    // Rows edited in place can only widen a column: they alone are measured, so a keystroke in one record
    // does not measure the whole list again. A column an edit narrowed keeps its width until the rows are
    // set again.
    void rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
    {
        const bool fitted = std::any_of(m_roles.fitted.begin(), m_roles.fitted.end(), [&](int column) {
            return column >= topLeft.column() && column <= bottomRight.column();
        });
        if (!fitted)
            return;
        m_edited = m_edited ? std::pair(std::min(m_edited->first, topLeft.row()),
                                        std::max(m_edited->second, bottomRight.row()))
                            : std::pair(topLeft.row(), bottomRight.row());
        queueFit();
    }

    // Rows scrolled into view are measured before they are drawn: a column too narrow for them widens.
    void shownRowsChanged()
    {
        if (!m_stale && m_table->isVisible() && widenTo(shownRows()))
            share();
    }

    // The first and last row on screen; none (first after last) without rows.
    std::pair<int, int> shownRows() const
    {
        const QHeaderView* rows = m_table->verticalHeader();
        const int top = std::max(0, rows->visualIndexAt(0));
        const int bottom = rows->visualIndexAt(m_table->viewport()->height() - 1);
        return {top, bottom >= 0 ? bottom : m_table->model()->rowCount() - 1};
    }

    // A moved row changes no width, but rows edited before it and not yet measured may have shifted by one
    // within the rows it passed.
    void rowsMoved(const QModelIndex& /*parent*/, int start, int end, const QModelIndex& /*destination*/,
                   int row)
    {
        if (m_edited)
            m_edited =
                std::pair(std::min({m_edited->first, start, row}),
                          std::min(std::max({m_edited->second, end, row}), m_table->model()->rowCount() - 1));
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

    // The width a cell's text takes whole: a figure's widest word in the smallest figure type, any other
    // text all of it.
    int leastWidth(int row, int column) const
    {
        const QModelIndex index = m_table->model()->index(row, column);
        if (!index.data(TableRowDelegate::FigureRole).toBool())
            return static_cast<const QAbstractItemView*>(m_table)->sizeHintForIndex(index).width();
        return int(std::ceil(leastFigureWidth(index.data().toString(),
                                              index.data(Qt::FontRole).value<QFont>(),
                                              TableRowDelegate::smallestFigurePixels))) +
               2 * TableRowDelegate::cellPadding;
    }

    void fitWhenShown()
    {
        // A hidden table is measured when it is next shown (see eventFilter).
        if ((!m_stale && !m_edited) || !m_table->isVisible())
            return;
        bool widened = m_stale;
        if (m_stale) {
            const QHeaderView* header = m_table->horizontalHeader();
            // Until the rows around the screen are measured, the columns only widen: a column the new rows
            // leave narrower narrows once, when they are.
            for (int column : m_roles.fitted) {
                int& floor = m_settlingFloor[column];
                floor = std::max(floor, m_natural.value(column, 0));
                if (m_leastKnown) {
                    int& leastFloor = m_settlingLeastFloor[column];
                    leastFloor = std::max(leastFloor, m_least.value(column, 0));
                }
                m_natural[column] = header->sectionSizeHint(column);
            }
            // The least widths are measured only when the room runs short (see share).
            m_leastKnown = false;
            const std::pair<int, int> shown = shownRows();
            widenTo(shown);
            m_nearby = std::pair(std::max(0, shown.first - nearbyRows / 2), shown.second + nearbyRows / 2);
            m_settle.start();
        } else {
            // Rows edited off screen are measured once they are scrolled into view.
            const auto [top, bottom] = shownRows();
            widened = widenTo({std::max(top, m_edited->first), std::min(bottom, m_edited->second)});
        }
        m_stale = false;
        m_edited.reset();
        // An edit that widened nothing leaves the widths as they are, unmeasured.
        if (widened)
            share();
    }

    // Measures the next slice of the rows around the screen; a hidden table goes on when next shown.
    void settleSlice()
    {
        if (!m_nearby || !m_table->isVisible()) {
            m_settle.stop();
            return;
        }
        auto& [next, last] = *m_nearby;
        last = std::min(last, m_table->model()->rowCount() - 1);
        const int sliceLast = std::min(last, next + settleSliceRows - 1);
        const bool widened = widenTo({next, sliceLast});
        next = sliceLast + 1;
        bool narrowed = false;
        if (next > last) {
            m_nearby.reset();
            m_settle.stop();
            narrowed = !m_settlingFloor.isEmpty() || !m_settlingLeastFloor.isEmpty();
            m_settlingFloor.clear();
            m_settlingLeastFloor.clear();
        }
        if (widened || narrowed)
            share();
    }

    // Widens the fitted columns to the texts of rows `first` to `last`; whether any widened.
    bool widenTo(std::pair<int, int> rows)
    {
        const QAbstractItemView* view = m_table;
        bool widened = false;
        for (int column : m_roles.fitted) {
            int& natural = m_natural[column];
            for (int row = rows.first; row <= rows.second; ++row) {
                const int rowNatural = view->sizeHintForIndex(m_table->model()->index(row, column)).width();
                widened = widened || rowNatural > natural;
                natural = std::max(natural, rowNatural);
                if (m_leastKnown) {
                    int& least = m_least[column];
                    const int rowLeast = leastWidth(row, column);
                    widened = widened || rowLeast > least;
                    least = std::max(least, rowLeast);
                }
            }
        }
        return widened;
    }

    void measureLeast()
    {
        const auto [first, last] = shownRows();
        for (int column : m_roles.fitted) {
            // Narrow figures (all zero) leave the title the widest text: it too shows whole.
            int least = m_table->horizontalHeader()->sectionSizeHint(column);
            for (int row = first; row <= last; ++row)
                least = std::max(least, leastWidth(row, column));
            m_least[column] = least;
        }
        m_leastKnown = true;
    }

    int stretchLeast(int column) const
    {
        QFont font = m_table->model()->index(0, column).data(Qt::FontRole).value<QFont>();
        if (m_table->model()->rowCount() == 0)
            font = m_table->font();
        // Characters of a lowercase letter's width each.
        return namingCharacters * QFontMetrics(font).horizontalAdvance(u'n') +
               2 * TableRowDelegate::cellPadding;
    }

    // Every column its usual width where the room allows; else the columns that give way are hidden in
    // turn, then the fixed and fitted ones narrow toward the least their texts need whole, so that each
    // stretching column, the naming one first, keeps its twelve characters as long as anything can give.
    void share()
    {
        if (m_sharing)
            return;
        m_sharing = true;
        QHeaderView* header = m_table->horizontalHeader();
        const int columns = m_table->model()->columnCount();
        const auto usual = [&](int column) {
            return isFitted(column) ? std::max(m_natural.value(column, header->sectionSize(column)),
                                               m_settlingFloor.value(column, 0))
                                    : m_usual.value(column, header->sectionSize(column));
        };
        // A column's texts are measured once per call: measuring one reads up to a thousand rows.
        std::vector<std::optional<int>> measured(static_cast<size_t>(columns));
        const auto least = [&](int column) {
            if (isFitted(column)) {
                if (!m_leastKnown)
                    measureLeast();
                return std::min(
                    std::max(m_least.value(column, usual(column)), m_settlingLeastFloor.value(column, 0)),
                    usual(column));
            }
            // The header's title ends in "…" where it must; the cells' texts set the least.
            std::optional<int>& width = measured[size_t(column)];
            if (!width) {
                const QAbstractItemView* view = m_table;
                width = view->sizeHintForColumn(column);
            }
            return std::min(*width, usual(column));
        };
        std::vector<bool> hidden(size_t(columns), false);
        for (int column = 0; column < columns; ++column)
            hidden[size_t(column)] = m_table->isColumnHidden(column) && !givesWay(column);
        const auto need = [&](bool narrowed) {
            int total = 0;
            for (int column = 0; column < columns; ++column) {
                if (hidden[size_t(column)])
                    continue;
                if (header->sectionResizeMode(column) == QHeaderView::Stretch)
                    total += stretchLeast(column);
                else
                    total += narrowed ? least(column) : usual(column);
            }
            return total;
        };
        const int room = m_table->viewport()->width();
        if (m_roles.naming >= 0) {
            for (int column : m_roles.giveWay) {
                if (need(false) <= room)
                    break;
                hidden[size_t(column)] = true;
            }
            // A table that has the room for every usual width needs no least one measured.
            for (int column : m_roles.lastToGo) {
                if (need(false) <= room || need(true) <= room)
                    break;
                hidden[size_t(column)] = true;
            }
        }
        // How far each narrowing column goes from its usual width toward its least: all the same share.
        const int deficit = m_roles.naming >= 0 ? need(false) - room : 0;
        const int slack = deficit > 0 ? need(false) - need(true) : 0;
        const double share = slack <= 0 ? 0.0 : std::min(1.0, double(deficit) / slack);
        for (int column = 0; column < columns; ++column) {
            if (givesWay(column))
                m_table->setColumnHidden(column, hidden[size_t(column)]);
            if (hidden[size_t(column)] || header->sectionResizeMode(column) == QHeaderView::Stretch)
                continue;
            const int width = share > 0
                                  ? usual(column) - int(std::ceil(share * (usual(column) - least(column))))
                                  : usual(column);
            if (header->sectionSize(column) != width)
                header->resizeSection(
                    column, std::clamp(width, header->minimumSectionSize(), header->maximumSectionSize()));
        }
        m_sharing = false;
    }

    static constexpr int namingCharacters = 12;

    QTableView* m_table;
    ColumnRoles m_roles;
    QHash<int, int> m_usual;
    QHash<int, int> m_natural;
    // The usual and least widths the fitted columns had before the rows changed, kept while the rows around
    // the screen are measured.
    QHash<int, int> m_settlingFloor;
    QHash<int, int> m_settlingLeastFloor;
    QHash<int, int> m_least;
    // Whether m_least holds the rows as they are.
    bool m_leastKnown = false;
    bool m_stale = false;
    // The first and last row edited in place since the last fit.
    std::optional<std::pair<int, int>> m_edited;
    // The next and last row around the screen still to be measured after the last fit.
    std::optional<std::pair<int, int>> m_nearby;
    QTimer m_settle;
    bool m_queued = false;
    bool m_sharing = false;
};

} // namespace

CellTableModel::CellTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{}

void CellTableModel::setRows(int count, RowId id, CellMaker cell)
{
    beginResetModel();
    m_count = count;
    m_id = std::move(id);
    m_cell = std::move(cell);
    m_made.clear();
    m_missing.reset();
    endResetModel();
}

void CellTableModel::changeRows(RowId id, CellMaker cell, int first, int last)
{
    m_id = std::move(id);
    m_cell = std::move(cell);
    changeRows(first, last);
}

void CellTableModel::changeRows(int first, int last)
{
    if (first > last)
        return;
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < columnCount(); ++column)
            m_made.remove(std::pair(row, column));
    }
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

int CellTableModel::rowOf(const QUuid& id) const
{
    // The selected record is looked for at every redraw: its row is tried first, and a record found missing
    // is not looked for again among the same records.
    if (m_missing == id)
        return -1;
    if (m_found < m_count && m_id(m_found) == id)
        return m_found;
    for (int row = 0; row < m_count; ++row) {
        if (m_id(row) == id) {
            m_found = row;
            return row;
        }
    }
    m_missing = id;
    return -1;
}

const CellTableModel::Cell& CellTableModel::cellAt(int row, int column) const
{
    const std::pair key(row, column);
    if (const auto it = m_made.constFind(key); it != m_made.cend())
        return *it;
    // A table shows a few hundred cells at most; scrolled through or measured along a long list, the kept
    // ones start over.
    if (m_made.size() >= 512)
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
    if (role == TableRowDelegate::FigureRole)
        return m_columns[index.column()].figure;
    if (role == Qt::ToolTipRole && !m_columns[index.column()].toolTip)
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole &&
        role != Qt::ForegroundRole && role != TagColorRole)
        return {};
    const Cell& cell = cellAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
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
    trackCurrentRow(table);
    return table;
}

void fitColumns(QTableView* table, ColumnRoles roles)
{
    new ColumnFit(table, std::move(roles));
}

QTableView* cellTable(CellTableModel* model, const QString& accessibleName, bool selectable, int naming,
                      std::vector<int> giveWay, std::vector<int> lastToGo, QWidget* parent)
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
    fitColumns(table, {std::move(fitted), naming, std::move(giveWay), std::move(lastToGo)});
    return table;
}

} // namespace nomira
