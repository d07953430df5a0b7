#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QUuid>

#include <vector>

namespace nomira {

// The invoices table: Number, Client, Issued, Due, Status and Total of each listed invoice. Rows are
// filled by the screen at every redraw; the model only presents them.
class InvoiceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { number, client, issued, due, status, total, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    struct Row {
        QUuid id;
        QString number;
        QString client;
        QString issued;
        QString due;
        bool overdue = false;
        QString status;
        QColor statusColor;
        QString total;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<Row> rows);
    int rowOf(const QUuid& id) const;
    QUuid idAt(int row) const { return m_rows[row].id; }
    const Row& rowAt(int row) const { return m_rows[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace nomira
