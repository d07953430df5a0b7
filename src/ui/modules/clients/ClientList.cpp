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

ListedRecords<Contact> NameOrder::follow(const ListedRecords<Contact>& before,
                                         const RecordList<Contact>& now) const
{
    const Unshared gone(before.from(), now);
    std::vector<const Contact*> kept;
    kept.reserve(size_t(before.size()));
    for (int row = 0; row < before.size(); ++row) {
        if (!gone.holds(&before[row]))
            kept.push_back(&before[row]);
    }
    // The records `now` does not share, in stored order, then in this order.
    std::vector<const Contact*> added;
    now.forEachUnshared(before.from(), [&](const Contact& record) { added.push_back(&record); });
    sort(added);
    // Where each added client goes among those kept; equal names wait for their stored order.
    const auto keptAt = [&](int row) -> const Contact& { return *kept[size_t(row)]; };
    std::vector<std::pair<int, int>> places;
    places.reserve(added.size());
    bool alike = false;
    for (const Contact* client : added) {
        places.push_back(alikeRows(client->name, int(kept.size()), keptAt));
        alike = alike || places.back().first != places.back().second;
    }
    if (alike) {
        // One walk over the stored records numbers those whose place hangs on it.
        std::vector<const Contact*> numbered;
        for (size_t k = 0; k < added.size(); ++k) {
            const auto [first, last] = places[k];
            if (first == last)
                continue;
            numbered.push_back(added[k]);
            numbered.insert(numbered.end(), kept.begin() + first, kept.begin() + last);
        }
        const std::less<const Contact*> earlier;
        std::sort(numbered.begin(), numbered.end(), earlier);
        numbered.erase(std::unique(numbered.begin(), numbered.end()), numbered.end());
        std::vector<size_t> storedAt(numbered.size());
        size_t index = 0;
        for (const Contact& record : now) {
            const auto at = std::lower_bound(numbered.begin(), numbered.end(), &record, earlier);
            if (at != numbered.end() && *at == &record)
                storedAt[size_t(at - numbered.begin())] = index;
            ++index;
        }
        const auto stored = [&](const Contact* record) {
            return storedAt[size_t(std::lower_bound(numbered.begin(), numbered.end(), record, earlier) -
                                   numbered.begin())];
        };
        for (size_t k = 0; k < added.size(); ++k) {
            auto& [first, last] = places[k];
            // Equal names kept are in stored order: the client follows those stored before it.
            const size_t at = stored(added[k]);
            while (first < last && stored(kept[size_t(first)]) < at)
                ++first;
            last = first;
        }
    }
    std::vector<const Contact*> merged;
    merged.reserve(kept.size() + added.size());
    size_t from = 0;
    for (size_t k = 0; k < added.size(); ++k) {
        const size_t place = std::max(from, size_t(places[k].first));
        merged.insert(merged.end(), kept.begin() + std::ptrdiff_t(from),
                      kept.begin() + std::ptrdiff_t(place));
        merged.push_back(added[k]);
        from = place;
    }
    merged.insert(merged.end(), kept.begin() + std::ptrdiff_t(from), kept.end());
    return ListedRecords<Contact>(now, merged);
}

bool listed(const Contact& contact, const QString& stage, const QString& query)
{
    if (stage != everyone && contact.stage.rawValue() != stage)
        return false;
    return query.isEmpty() || contact.name.contains(query, Qt::CaseInsensitive) ||
           contact.company.contains(query, Qt::CaseInsensitive) ||
           contact.email.contains(query, Qt::CaseInsensitive);
}

void FoldedTexts::follow(const ListedRecords<Contact>& clients)
{
    const Unshared gone(m_from, clients.from());
    std::vector<Entry> entries;
    entries.reserve(size_t(clients.size()));
    // The texts kept, and those to fold, with their marks.
    qsizetype kept = 0;
    qsizetype adding = 0;
    size_t old = 0;
    // A record of a chunk an edit copied is the same client at a new address: its texts are kept when they
    // did not change, so an edit folds only the clients it changed. These are the texts `listed` searches.
    const auto sameTexts = [](const Contact& before, const Contact& now) {
        return before.id == now.id && before.name == now.name && before.company == now.company &&
               before.email == now.email;
    };
    for (int row = 0; row < clients.size(); ++row) {
        const Contact& client = clients[row];
        // Records both lists share keep their order: the next entry not gone is this client's, or the client
        // is new.
        if (old < m_entries.size() && m_entries[old].client != &client) {
            while (old < m_entries.size() && gone.holds(m_entries[old].client) &&
                   !sameTexts(*m_entries[old].client, client))
                ++old;
        }
        if (old < m_entries.size() &&
            (m_entries[old].client == &client || sameTexts(*m_entries[old].client, client))) {
            entries.push_back({&client, m_entries[old].start, m_entries[old].end});
            ++old;
            kept += entries.back().end - entries.back().start;
        } else {
            entries.push_back({&client, -1, -1});
            adding += client.name.size() + client.company.size() + client.email.size() + 3;
        }
    }
    if (m_texts.size() + adding > m_texts.capacity()) {
        // The block is made again with only the texts still listed, and room for many edits' worth of new
        // ones (the first fold too, so that the first edits fold into it): the texts left behind never take
        // more than that room.
        QString texts;
        const qsizetype length = kept + adding;
        texts.reserve(length + length / 4);
        for (Entry& entry : entries) {
            if (entry.start < 0)
                continue;
            const qsizetype start = texts.size();
            texts += QStringView(m_texts).sliced(entry.start, entry.end - entry.start);
            entry = {entry.client, start, texts.size()};
        }
        m_texts = std::move(texts);
    }
    for (Entry& entry : entries) {
        if (entry.start < 0)
            append(entry);
    }
    m_entries = std::move(entries);
    m_from = clients.from();
}

void FoldedTexts::append(Entry& entry)
{
    entry.start = m_texts.size();
    for (const QString* text : {&entry.client->name, &entry.client->company, &entry.client->email}) {
        foldInto(m_texts, *text);
        m_texts += QChar(0);
    }
    entry.end = m_texts.size();
}

bool FoldedTexts::searches(const QString& query)
{
    return !query.contains(QChar(0));
}

QString FoldedTexts::fold(QStringView text)
{
    QString folded;
    foldInto(folded, text);
    return folded;
}

void FoldedTexts::foldInto(QString& texts, QStringView text)
{
    // Each character as a case-insensitive comparison folds it, written in place: no character folds to
    // more units than it has.
    const qsizetype from = texts.size();
    texts.resize(from + text.size());
    QChar* const begin = texts.data() + from;
    QChar* out = begin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.unicode() < 0x80) {
            *out++ = unit.unicode() >= 'A' && unit.unicode() <= 'Z' ? QChar(unit.unicode() + 0x20) : unit;
        } else if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t folded32 = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text[i + 1]));
            if (QChar::requiresSurrogates(folded32)) {
                *out++ = QChar(QChar::highSurrogate(folded32));
                *out++ = QChar(QChar::lowSurrogate(folded32));
            } else {
                *out++ = QChar(char16_t(folded32));
            }
            ++i;
        } else {
            *out++ = unit.toCaseFolded();
        }
    }
    texts.resize(from + (out - begin));
}

bool FoldedTexts::holds(int entry, const QStringMatcher& foldedQuery) const
{
    const Entry& at = m_entries[size_t(entry)];
    // A query without the mark between texts is found within one text or not at all.
    return foldedQuery.indexIn(QStringView(m_texts).sliced(at.start, at.end - at.start)) >= 0;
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
