/*
 * Reads meaning from stored status and dates at the moment asked: only sent invoices count as
 * overdue or outstanding, and outstanding adds their decimal totals through MoneySum in the given
 * currency.
 */
#include "model/InvoiceRules.h"

#include "model/InvoiceTotals.h"
#include "util/Money.h"

namespace nomira::InvoiceRules {

bool isOverdue(const Invoice& invoice, Date now)
{
    return invoice.status == InvoiceStatus::sent && invoice.due < now;
}

double outstanding(const RecordList<Invoice>& invoices, QStringView currencyCode)
{
    MoneySum sum(currencyCode);
    for (const Invoice& invoice : invoices) {
        if (invoice.status == InvoiceStatus::sent)
            sum.add(invoiceTotals(invoice, currencyCode).total);
    }
    return sum.value();
}

} // namespace nomira::InvoiceRules
