/*
 * Sorts and filters invoices for the invoice list. A filter key is either a stored status's raw
 * value or one of two extra keys, for every invoice and for overdue ones; passes decides whether
 * an invoice matches, list and count apply it, and statusTag picks the word and tone of an
 * invoice's tag.
 */
#include "modules/invoices/InvoiceList.h"

#include "model/InvoiceRules.h"
#include "theme/Theme.h"

#include <algorithm>

namespace nomira::InvoiceList {

namespace {

// The filters that are not a stored status.
const QString everyInvoice = QStringLiteral("all");
// Kept apart from the status values so a key can be told from a stored status.
const QString overdue = QStringLiteral("overdue");

} // namespace

// Built once, on the first call, and returned by reference; the order here is the order the
// filters are given in.
const std::vector<Filter>& filters()
{
    const auto status = [](InvoiceStatus status, const char* title, const char* symbol) {
        return Filter{States::rawValue(status), QString::fromUtf8(title), QString::fromUtf8(symbol)};
    };
    static const std::vector<Filter> all = {
        {everyInvoice, QStringLiteral("All"), QStringLiteral("doc.text")},
        status(InvoiceStatus::draft, "Drafts", "pencil"),
        status(InvoiceStatus::sent, "Sent", "paperplane"),
        {overdue, QStringLiteral("Overdue"), QStringLiteral("exclamationmark.circle")},
        status(InvoiceStatus::paid, "Paid", "checkmark.seal"),
    };
    return all;
}

// A key that is neither extra key nor a known status matches no invoice.
bool passes(const Invoice& invoice, const QString& filter, Date now)
{
    if (filter == everyInvoice)
        return true;
    if (filter == overdue)
        return InvoiceRules::isOverdue(invoice, now);
    const auto status = States::fromRawValue<InvoiceStatus>(filter);
    return status && invoice.status == *status;
}

std::vector<const Invoice*> list(const RecordList<Invoice>& invoices, const QString& filter, Date now)
{
    std::vector<const Invoice*> shown;
    for (const Invoice& invoice : invoices) {
        if (passes(invoice, filter, now))
            shown.push_back(&invoice);
    }
    // Newest issued first; a stable sort keeps invoices with the same issue date in their stored
    // order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Invoice* a, const Invoice* b) { return a->issued > b->issued; });
    return shown;
}

int count(const RecordList<Invoice>& invoices, const QString& filter, Date now)
{
    return int(std::count_if(invoices.begin(), invoices.end(),
                             [&](const Invoice& invoice) { return passes(invoice, filter, now); }));
}

// Paid comes first, so a paid invoice never shows as overdue; any other invoice that InvoiceRules
// finds overdue is tagged overdue even when sent, sent ones otherwise get the warning tone, and
// the rest are muted.
StatusTag statusTag(const Invoice& invoice, Date now)
{
    if (invoice.status == InvoiceStatus::paid)
        return {invoice.status.rawValue(), Theme::good()};
    if (InvoiceRules::isOverdue(invoice, now))
        return {overdue, Theme::bad()};
    if (invoice.status == InvoiceStatus::sent)
        return {invoice.status.rawValue(), Theme::warn()};
    return {invoice.status.rawValue(), Theme::muted()};
}

} // namespace nomira::InvoiceList
