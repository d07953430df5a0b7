#include "modules/clients/ClientList.h"

#include "model/InvoiceTotals.h"
#include "theme/Theme.h"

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

void NameOrder::sort(std::vector<const Contact*>& contacts)
{
    // Keys of names no longer listed are let go once they outnumber the listed ones.
    if (m_keys.size() > 2 * qsizetype(contacts.size()) + 64)
        m_keys.clear();
    for (const Contact* contact : contacts) {
        if (!m_keys.contains(contact->name))
            m_keys.emplace(contact->name, m_collator.sortKey(contact->name));
    }
    // Taken once every key is in: adding one may move the others.
    std::vector<std::pair<const QCollatorSortKey*, const Contact*>> keyed;
    keyed.reserve(contacts.size());
    for (const Contact* contact : contacts)
        keyed.emplace_back(&*m_keys.constFind(contact->name), contact);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first->compare(*b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i)
        contacts[i] = keyed[i].second;
}

bool listed(const Contact& contact, const QString& stage, const QString& query)
{
    if (stage != everyone && contact.stage.rawValue() != stage)
        return false;
    return query.isEmpty() || contact.name.contains(query, Qt::CaseInsensitive) ||
           contact.company.contains(query, Qt::CaseInsensitive) ||
           contact.email.contains(query, Qt::CaseInsensitive);
}

std::vector<const Contact*> list(const RecordList<Contact>& contacts, const QString& stage,
                                 const QString& query, NameOrder& order)
{
    std::vector<const Contact*> kept;
    for (const Contact& contact : contacts) {
        if (listed(contact, stage, query))
            kept.push_back(&contact);
    }
    order.sort(kept);
    return kept;
}

int count(const RecordList<Contact>& contacts, const QString& stage)
{
    if (stage == everyone)
        return int(contacts.size());
    return int(std::count_if(contacts.begin(), contacts.end(),
                             [&](const Contact& contact) { return contact.stage.rawValue() == stage; }));
}

QHash<QUuid, double> billedByContact(const RecordList<Invoice>& invoices)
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
