/*
 * Answers the table view's questions about prepared ClientTableRow values, role by role: display
 * and accessible text per column, a figure flag and monospace font for Billed, fonts built once in
 * the constructor, muted colour for company and email, the stage tag colour and the client id.
 * headerData gives the horizontal titles.
 */
#include "modules/clients/ClientTableModel.h"

#include "modules/TableRowDelegate.h"
#include "modules/clients/ClientList.h"
#include "theme/Theme.h"

namespace nomira {

ClientTableModel::ClientTableModel(QObject* parent)
    : RecordTableModel(Column::columns, parent), m_nameFont(Theme::font(12.5, QFont::Medium)),
      m_companyFont(Theme::font(12.5)), m_billedFont(Theme::monoFont(12)), m_otherFont(Theme::font(12))
{}

QVariant ClientTableModel::data(const QModelIndex& index, int role) const
{
    // Indexes at or past rowCount get an empty value instead of reaching rowAt.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Column::name:
            // An empty name reads "Unnamed" for both display and accessibility.
            return row.name.isEmpty() ? QStringLiteral("Unnamed") : row.name;
        case Column::company:
            return row.company;
        case Column::email:
            return row.email;
        case Column::stage:
            return row.stage.rawValue();
        case Column::billed:
            return row.billed;
        }
        // A column outside the Column enum falls through to an empty value.
        return {};
    case TableRowDelegate::FigureRole:
        return column == Column::billed;
    case Qt::FontRole:
        switch (column) {
        case Column::name:
            return m_nameFont;
        case Column::company:
            return m_companyFont;
        case Column::billed:
            return m_billedFont;
        default:
            return m_otherFont;
        }
    case Qt::ForegroundRole:
        return (column == Column::company || column == Column::email) ? Theme::muted() : Theme::text();
    case TagColorRole:
        // Only the stage column carries a tag colour.
        return column == Column::stage ? QVariant(ClientList::stageColor(row.stage)) : QVariant();
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QVariant ClientTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Name", "Company", "Email", "Stage", "Billed"};
    // Titles follow Column order; a negative section or one at `columns` (5) gets an empty value.
    return section >= 0 && section < Column::columns ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace nomira
