/*
 * Turns prospects into flat table rows and answers the view's role queries from those rows alone.
 * setProspects copies each prospect's id and status, and its text fields after passing them
 * through withControlsShown, into a Row. It then hands the whole vector to setRows of the base
 * model. data reads only these stored rows, so the prospect pointers are used just during that
 * call. Display and accessible text share one switch, tool tips reuse the display text, and the
 * status tag's colour travels through TagColorRole.
 */
#include "modules/acquisition/ProspectTableModel.h"

#include "model/Records.h"
#include "theme/Theme.h"
#include "util/Text.h"

namespace nomira {

namespace {

// Sent maps to the good colour, drafted to the warning colour, and every other status, found
// included, to muted.
QColor statusColor(const Stored<ProspectStatus>& status)
{
    if (status == ProspectStatus::sent)
        return Theme::good();
    if (status == ProspectStatus::drafted)
        return Theme::warn();
    return Theme::muted();
}

} // namespace

void ProspectTableModel::setProspects(const std::vector<const Prospect*>& prospects)
{
    std::vector<Row> rows;
    rows.reserve(prospects.size());
    for (const Prospect* p : prospects)
        rows.push_back({p->id, withControlsShown(p->name), withControlsShown(p->title),
                        withControlsShown(p->company), withControlsShown(p->email), p->status});
    setRows(std::move(rows));
}

QVariant ProspectTableModel::data(const QModelIndex& index, int role) const
{
    // Rows at or past rowCount are refused, so a stale index left over from a longer list gets an
    // empty value instead of reading past the rows.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case Column::name:
            return row.name;
        case Column::title:
            return row.title;
        case Column::company:
            return row.company;
        case Column::email:
            // An empty address shows the words "not revealed"; the same isEmpty check picks the
            // faint colour under ForegroundRole, so the words and the colour always go together.
            return row.email.isEmpty() ? QStringLiteral("not revealed") : row.email;
        case Column::status:
            return row.status.rawValue();
        }
        return {};
    case Qt::ToolTipRole:
        // The status column has no tool tip; every other column repeats its display text, the "not
        // revealed" words included.
        return column == Column::status ? QVariant() : data(index, Qt::DisplayRole);
    case Qt::FontRole:
        switch (column) {
        case Column::name:
            return Theme::font(12.5, QFont::Medium);
        case Column::email:
            return Theme::font(11.5);
        default:
            return Theme::font(12);
        }
    case Qt::ForegroundRole:
        if (column == Column::title)
            return Theme::muted();
        if (column == Column::email && row.email.isEmpty())
            return Theme::faintText();
        return Theme::text();
    case TagColorRole:
        return column == Column::status ? QVariant(statusColor(row.status)) : QVariant();
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

QVariant ProspectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Name", "Title", "Company", "Email", "Status"};
    // Sections outside 0 to columns minus one return an empty value, so the array is read only in
    // range; its five titles must stay in the Column enum's order.
    return section >= 0 && section < Column::columns ? QString::fromLatin1(titles[section]) : QVariant();
}

} // namespace nomira
