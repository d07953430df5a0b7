#pragma once

#include <QAbstractTableModel>
#include <QUuid>

#include <vector>

namespace nomira {

struct Prospect;

// The prospect table: Name, Title, Company, Email ("not revealed" when none) and Status as a tag. The
// screen hands it the listed prospects at every redraw; the model only presents them.
class ProspectTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, title, company, email, status, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    using QAbstractTableModel::QAbstractTableModel;

    void setProspects(const std::vector<const Prospect*>& prospects);
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const { return m_rows[row].id; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        QUuid id;
        QString name;
        QString title;
        QString company;
        QString email;
        QString status;
    };
    std::vector<Row> m_rows;
};

} // namespace nomira
