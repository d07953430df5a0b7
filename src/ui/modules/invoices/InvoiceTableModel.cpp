/*
 * Turns the rows the screen fills into the invoice table's cell texts, fonts, colours and header
 * titles. setRows takes a new list of rows, and a change of currency goes through replaceRows with
 * the stored currency set inside its callback. data makes date and total texts through m_dates and
 * m_totals only for the cells the view asks for.
 */
#include "modules/invoices/InvoiceTableModel.h"

#include "modules/TableRowDelegate.h"
#include "theme/Theme.h"

namespace nomira {

void InvoiceTableModel::setRows(std::vector<Row> rows, const QString& currency)
{
    if (currency == m_currency) {
        RecordTableModel::setRows(std::move(rows));
        return;
    }
    replaceRows(std::move(rows), [&] { m_currency = currency; });
}

QVariant InvoiceTableModel::data(const QModelIndex& index, int role) const
{
    // Indexes past the last row, such as one left over from a longer list, get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Column::number:
            return row.number;
        case Column::client:
            return row.client;
        case Column::issued:
            return m_dates.text(row.issued);
        case Column::due:
            return m_dates.text(row.due);
        case Column::status:
            return row.status;
        case Column::total:
            // Totals are shown in the currency stored by the last setRows.
            return m_totals.text(row.total, m_currency);
        }
        return {};
    // Only the Total column reports itself as a figure to the row delegate.
    case TableRowDelegate::FigureRole:
        return column == Column::total;
    case Qt::FontRole:
        switch (column) {
        case Column::number:
        case Column::total:
            return Theme::monoFont(12);
        case Column::client:
            return Theme::font(12.5, QFont::Medium);
        default:
            return Theme::font(12);
        }
    case Qt::ForegroundRole:
        // Only the due date turns to the bad colour, and only for a row marked overdue.
        return column == Column::due && row.overdue ? Theme::bad() : Theme::text();
    case TagColorRole:
        return column == Column::status ? QVariant(row.statusColor) : QVariant();
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QVariant InvoiceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Number", "Client", "Issued", "Due", "Status", "Total"};
    // The titles follow the order of Column, so a section outside 0 to columns - 1 has no title.
    return section >= 0 && section < Column::columns ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace nomira
