#include "modules/clients/ClientList.h"

#include "model/InvoiceTotals.h"
#include "theme/Theme.h"

#include <QCollator>

#include <algorithm>

namespace nomira::ClientList {

const std::vector<Stage>& stages()
{
    const auto row = [](ContactStage stage, const char* label) {
        return Stage{stage, States::rawValue(stage), QString::fromUtf8(label)};
    };
    static const std::vector<Stage> table = {row(ContactStage::lead, "Lead"),
                                             row(ContactStage::active, "Active client"),
                                             row(ContactStage::past, "Past client")};
    return table;
}

std::vector<const Contact*> list(const std::vector<Contact>& contacts, const QString& stage,
                                 const QString& query)
{
    std::vector<const Contact*> kept;
    for (const Contact& contact : contacts) {
        if (stage != everyone && contact.stage.rawValue() != stage)
            continue;
        if (!query.isEmpty() && !contact.name.contains(query, Qt::CaseInsensitive) &&
            !contact.company.contains(query, Qt::CaseInsensitive) &&
            !contact.email.contains(query, Qt::CaseInsensitive))
            continue;
        kept.push_back(&contact);
    }
    const QCollator collator;
    std::stable_sort(kept.begin(), kept.end(), [&collator](const Contact* a, const Contact* b) {
        return collator.compare(a->name, b->name) < 0;
    });
    return kept;
}

int count(const std::vector<Contact>& contacts, const QString& stage)
{
    if (stage == everyone)
        return int(contacts.size());
    return int(std::count_if(contacts.begin(), contacts.end(),
                             [&](const Contact& contact) { return contact.stage.rawValue() == stage; }));
}

QHash<QUuid, double> billedByContact(const std::vector<Invoice>& invoices)
{
    QHash<QUuid, double> sums;
    for (const Invoice& invoice : invoices) {
        if (invoice.contactID && invoice.status == InvoiceStatus::paid)
            sums[*invoice.contactID] += invoiceTotals(invoice).total;
    }
    return sums;
}

QColor statusColor(const Invoice& invoice, Date now)
{
    if (invoice.status == InvoiceStatus::paid)
        return Theme::good();
    if (invoice.status == InvoiceStatus::sent && invoice.due < now)
        return Theme::bad();
    return Theme::warn();
}

QColor stageColor(const Stored<ContactStage>& stage)
{
    if (stage == ContactStage::active)
        return Theme::good();
    if (stage == ContactStage::lead)
        return Theme::accent();
    return Theme::muted();
}

} // namespace nomira::ClientList
