#pragma once

#include "model/Date.h"
#include "modules/RecordTableModel.h"
#include "modules/ShownTexts.h"

#include <QColor>

namespace nomira {

struct InvoiceTableRow {
    QUuid id;
    QString number;
    QString client;
    Date issued;
    Date due;
    bool overdue = false;
    QString status;
    QColor statusColor;
    double total = 0;

    bool operator==(const InvoiceTableRow&) const = default;
};

// The invoices table: Number, Client, Issued, Due, Status and Total of each listed invoice. Rows are
// filled by the screen at every redraw and keep dates and totals as values: their texts are made for the
// rows the table shows, not for every invoice listed.
class InvoiceTableModel : public RecordTableModel<InvoiceTableRow> {
    Q_OBJECT
public:
    enum Column { number, client, issued, due, status, total, columns };
    enum Role { IdRole = Qt::UserRole + 1, TagColorRole };

    using Row = InvoiceTableRow;

    explicit InvoiceTableModel(QObject* parent = nullptr) : RecordTableModel(Column::columns, parent) {}

    // Totals are shown in `currency`; another currency redraws every row.
    void setRows(std::vector<Row> rows, const QString& currency);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString m_currency;
    mutable ShownDates m_dates;
    mutable ShownAmounts m_totals;
};

} // namespace nomira
