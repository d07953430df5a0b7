#pragma once

#include "model/Records.h"

// What an invoice's stored status and dates mean at a given moment, for every screen that shows it.
namespace nomira::InvoiceRules {

// Sent and due strictly before `now`; "overdue" is never stored.
bool isOverdue(const Invoice& invoice, Date now);

// The sum of the totals of every sent invoice, overdue ones included.
double outstanding(const RecordList<Invoice>& invoices, QStringView currencyCode);

} // namespace nomira::InvoiceRules
