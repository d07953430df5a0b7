#include "modules/invoices/InvoiceList.h"

#include "model/InvoiceTotals.h"
#include "theme/Theme.h"

#include <algorithm>

namespace nomira::InvoiceList {

const std::vector<Filter>& filters()
{
    static const std::vector<Filter> all = {
        {QStringLiteral("all"), QStringLiteral("All"), QStringLiteral("doc.text")},
        {QStringLiteral("draft"), QStringLiteral("Drafts"), QStringLiteral("pencil")},
        {QStringLiteral("sent"), QStringLiteral("Sent"), QStringLiteral("paperplane")},
        {QStringLiteral("overdue"), QStringLiteral("Overdue"), QStringLiteral("exclamationmark.circle")},
        {QStringLiteral("paid"), QStringLiteral("Paid"), QStringLiteral("checkmark.seal")},
    };
    return all;
}

bool isOverdue(const Invoice& invoice, Date now)
{
    return invoice.status == u"sent" && invoice.due < now;
}

bool passes(const Invoice& invoice, const QString& filter, Date now)
{
    if (filter == u"all")
        return true;
    if (filter == u"overdue")
        return isOverdue(invoice, now);
    return invoice.status == filter;
}

std::vector<const Invoice*> list(const std::vector<Invoice>& invoices, const QString& filter, Date now)
{
    std::vector<const Invoice*> shown;
    for (const Invoice& invoice : invoices) {
        if (passes(invoice, filter, now))
            shown.push_back(&invoice);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Invoice* a, const Invoice* b) { return a->issued > b->issued; });
    return shown;
}

int count(const std::vector<Invoice>& invoices, const QString& filter, Date now)
{
    return int(std::count_if(invoices.begin(), invoices.end(),
                             [&](const Invoice& invoice) { return passes(invoice, filter, now); }));
}

double outstanding(const std::vector<Invoice>& invoices)
{
    double sum = 0;
    for (const Invoice& invoice : invoices) {
        if (invoice.status == u"sent")
            sum += invoiceTotals(invoice).total;
    }
    return sum;
}

StatusTag statusTag(const Invoice& invoice, Date now)
{
    if (invoice.status == u"paid")
        return {QStringLiteral("paid"), Theme::good()};
    if (isOverdue(invoice, now))
        return {QStringLiteral("overdue"), Theme::bad()};
    if (invoice.status == u"sent")
        return {QStringLiteral("sent"), Theme::warn()};
    return {invoice.status, Theme::muted()};
}

} // namespace nomira::InvoiceList
