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

FoldedTexts::FoldedTexts(const ListedRecords<Contact>& clients) : m_from(clients.from())
{
    m_clients.reserve(size_t(clients.size()));
    m_starts.reserve(size_t(clients.size()) + 1);
    qsizetype length = 0;
    for (int row = 0; row < clients.size(); ++row) {
        const Contact& client = clients[row];
        length += client.name.size() + client.company.size() + client.email.size() + 3;
    }
    m_texts.reserve(length);
    const auto append = [this](const QString& text) {
        m_texts += fold(text);
        m_texts += QChar(0);
    };
    for (int row = 0; row < clients.size(); ++row) {
        const Contact& client = clients[row];
        m_clients.push_back(&client);
        m_starts.push_back(m_texts.size());
        append(client.name);
        append(client.company);
        append(client.email);
    }
    m_starts.push_back(m_texts.size());
}

bool FoldedTexts::searches(const QString& query)
{
    return !query.contains(QChar(0));
}

QString FoldedTexts::fold(QStringView text)
{
    // Each character as a case-insensitive comparison folds it.
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.unicode() < 0x80) {
            folded += unit.toLower();
        } else if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t folded32 = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text[i + 1]));
            folded += QChar::fromUcs4(folded32);
            ++i;
        } else {
            folded += unit.toCaseFolded();
        }
    }
    return folded;
}

bool FoldedTexts::holds(int entry, QStringView foldedQuery) const
{
    const qsizetype start = m_starts[size_t(entry)];
    // A query without the mark between texts is found within one text or not at all.
    return QStringView(m_texts).sliced(start, m_starts[size_t(entry) + 1] - start).contains(foldedQuery);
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
