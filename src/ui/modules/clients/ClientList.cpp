#include "modules/clients/ClientList.h"

#include "model/InvoiceRules.h"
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

void NameOrder::sort(std::vector<const Contact*>& contacts) const
{
    // Each name's collation key is made once for this sort and let go after it: comparing keys is cheaper
    // than comparing names pair by pair, and kept keys would cost more memory than the list itself.
    std::vector<std::pair<QCollatorSortKey, const Contact*>> keyed;
    keyed.reserve(contacts.size());
    for (const Contact* contact : contacts)
        keyed.emplace_back(m_collator.sortKey(contact->name), contact);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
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
                                 const QString& query, const NameOrder& order)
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

BilledSums::BilledSums(const RecordList<Invoice>& invoices, QStringView currencyCode)
{
    for (const Invoice& invoice : invoices) {
        if (invoice.contactID && invoice.status == InvoiceStatus::paid)
            m_sums.emplace_back(*invoice.contactID, invoiceTotals(invoice, currencyCode).total);
    }
    // Each client's invoices together, in stored order, then added up in that order.
    std::stable_sort(m_sums.begin(), m_sums.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t kept = 0;
    for (size_t i = 0; i < m_sums.size(); ++i) {
        if (kept > 0 && m_sums[kept - 1].first == m_sums[i].first)
            m_sums[kept - 1].second += m_sums[i].second;
        else
            m_sums[kept++] = m_sums[i];
    }
    m_sums.resize(kept);
    m_sums.shrink_to_fit();
}

double BilledSums::of(const QUuid& contact) const
{
    const auto at = std::lower_bound(m_sums.begin(), m_sums.end(), contact,
                                     [](const auto& sum, const QUuid& id) { return sum.first < id; });
    return at != m_sums.end() && at->first == contact ? at->second : 0.0;
}

QColor statusColor(const Invoice& invoice, Date now)
{
    if (invoice.status == InvoiceStatus::paid)
        return Theme::good();
    if (InvoiceRules::isOverdue(invoice, now))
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
