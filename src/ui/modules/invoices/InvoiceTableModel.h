#pragma once

#include "modules/RecordTableModel.h"

#include <QColor>

namespace nomira {

struct InvoiceTableRow {
    QUuid id;
    QString number;
    QString client;
    QString issued;
    QString due;
    bool overdue = false;
    QString status;
    QColor statusColor;
    QString total;

    bool operator==(const InvoiceTableRow&) const = default;
};

// The invoices table: Number, Client, Issued, Due, Status and Total of each listed invoice. Rows are
// filled by the screen at every redraw; the model only presents them.
class InvoiceTableModel : public RecordTableModel<InvoiceTableRow> {
    Q_OBJECT
public:
    enum Column { number, client, issued, due, status, total, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    using Row = InvoiceTableRow;

    explicit InvoiceTableModel(QObject* parent = nullptr) : RecordTableModel(Column::columns, parent) {}

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace nomira
