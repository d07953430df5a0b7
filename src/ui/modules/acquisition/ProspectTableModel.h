#pragma once

#include "model/States.h"
#include "modules/RecordTableModel.h"

namespace nomira {

struct Prospect;

struct ProspectTableRow {
    QUuid id;
    QString name;
    QString title;
    QString company;
    QString email;
    Stored<ProspectStatus> status = ProspectStatus::found;

    bool operator==(const ProspectTableRow&) const = default;
};

// The prospect table: Name, Title, Company, Email ("not revealed" when none) and Status as a tag. The
// screen hands it the listed prospects at every redraw; the model only presents them.
class ProspectTableModel : public RecordTableModel<ProspectTableRow> {
    Q_OBJECT
public:
    enum Column { name, title, company, email, status, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    using Row = ProspectTableRow;

    explicit ProspectTableModel(QObject* parent = nullptr) : RecordTableModel(Column::columns, parent) {}

    void setProspects(const std::vector<const Prospect*>& prospects);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace nomira
