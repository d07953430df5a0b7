#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QUuid>

#include <vector>

namespace nomira {

struct Contact;

// The pipeline table: Name, Company, Email, Stage and Billed for each listed client. Rows are filled by
// the screen at every redraw; the model only presents them.
class ClientTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, company, email, stage, billed, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    struct Row {
        QUuid id;
        QString name;
        QString company;
        QString email;
        QString stage;
        QString billed;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<Row> rows);
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const { return m_rows[row].id; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace nomira
