#pragma once

#include "model/Records.h"

#include <QColor>
#include <QString>

#include <vector>

// What the invoices screen derives from the profile, afresh at every redraw.
namespace nomira::InvoiceList {

// The side filters, in order: stored value, title and symbol.
struct Filter {
    QString value;
    QString title;
    QString symbol;
};
const std::vector<Filter>& filters();

// Whether the filter ("all", "draft", "sent", "overdue", "paid") lets the invoice through.
bool passes(const Invoice& invoice, const QString& filter, Date now);
// The invoices the filter lets through, newest issue date first; equal dates keep stored order.
std::vector<const Invoice*> list(const RecordList<Invoice>& invoices, const QString& filter, Date now);
int count(const RecordList<Invoice>& invoices, const QString& filter, Date now);

// The status tag of a row: "paid", "overdue", "sent", or the stored status, with its colour.
struct StatusTag {
    QString text;
    QColor color;
};
StatusTag statusTag(const Invoice& invoice, Date now);

} // namespace nomira::InvoiceList
