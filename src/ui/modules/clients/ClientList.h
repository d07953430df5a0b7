#pragma once

#include "model/GroupCounts.h"
#include "model/MailRecords.h"
#include "model/Records.h"
#include "modules/RecordTableModel.h"

#include <QCollator>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringMatcher>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

// What the client pipeline and the contact inspector derive from the profile, afresh at every redraw.
namespace nomira::ClientList {

inline const QString everyone = QStringLiteral("all");

// The pipeline stages with their labels, in order; `value` is the stored text, which is also the filter key.
struct Stage {
    ContactStage stage;
    QString value;
    QString label;
};
const std::vector<Stage>& stages();

// The records of one list in chunks another does not share, as runs of addresses: the records of a chunk lie
// side by side. Held while both lists are, a record's address says whether it is one of them.
class Unshared {
public:
    Unshared(const RecordList<Contact>& list, const RecordList<Contact>& other)
    {
        list.forEachUnshared(other, [this](const Contact& record) {
            if (!m_runs.empty() && m_runs.back().second == &record)
                ++m_runs.back().second;
            else
                m_runs.emplace_back(&record, &record + 1);
        });
        std::sort(m_runs.begin(), m_runs.end(),
                  [](const Run& a, const Run& b) { return earlier(a.first, b.first); });
    }

    bool holds(const Contact* record) const
    {
        const auto after =
            std::upper_bound(m_runs.begin(), m_runs.end(), record,
                             [](const Contact* at, const Run& run) { return earlier(at, run.first); });
        return after != m_runs.begin() && earlier(record, std::prev(after)->second);
    }

private:
    using Run = std::pair<const Contact*, const Contact*>;
    static bool earlier(const Contact* a, const Contact* b) { return std::less<const Contact*>()(a, b); }

    std::vector<Run> m_runs;
};

// The figures of the rows of `before` (one each, in its order) for the rows of `now`, a listing of a later
// copy of its list that keeps the order of the records both share: a figure goes with its record while the
// record is shared, `figureOf` works out those of the others.
template <class Figure, class FigureOf>
std::vector<Figure> carried(const ListedRecords<Contact>& before, const std::vector<Figure>& figures,
                            const ListedRecords<Contact>& now, FigureOf figureOf)
{
    const Unshared gone(before.from(), now.from());
    std::vector<Figure> carried;
    carried.reserve(size_t(now.size()));
    int old = 0;
    for (int row = 0; row < now.size(); ++row) {
        const Contact* client = &now[row];
        if (old < before.size() && &before[old] != client) {
            while (old < before.size() && gone.holds(&before[old]))
                ++old;
        }
        if (old < before.size() && &before[old] == client)
            carried.push_back(figures[size_t(old++)]);
        else
            carried.push_back(figureOf(*client));
    }
    return carried;
}

// Orders clients by name in the current locale, equal names in stored order (the order the list gives them
// in).
class NameOrder {
public:
    void sort(std::vector<const Contact*>& contacts) const;
    // Below zero when name `a` comes before `b`, zero when they sort alike.
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }
    // The rows from the first to one past the last of `count` clients in this order (`at(row)` giving each)
    // whose names sort alike with `name`; both are where the name goes when none does.
    template <class At> std::pair<int, int> alikeRows(const QString& name, int count, At at) const
    {
        // The first row whose name sorts after `name` (or alike, with `alike`), by binary search.
        const auto firstAfter = [&](bool alike) {
            int low = 0;
            int high = count;
            while (low < high) {
                const int middle = low + (high - low) / 2;
                const int order = compare(at(middle).name, name);
                if (order > 0 || (alike && order == 0))
                    high = middle;
                else
                    low = middle + 1;
            }
            return low;
        };
        return {firstAfter(true), firstAfter(false)};
    }
    // Every client of `now` in this order, from `before`, every client of an earlier copy of `now` in this
    // order: the clients of the records both lists share keep their order and only the others are sorted in
    // among them, so an edit, a new client or one removed costs little however many clients there are.
    ListedRecords<Contact> follow(const ListedRecords<Contact>& before, const RecordList<Contact>& now) const;

private:
    QCollator m_collator;
};

// Whether the client is of the stage ("all" for every one) and its name, company or address contains the
// query (case folded, not trimmed).
bool listed(const Contact& contact, const QString& stage, const QString& query);
struct StageOf {
    QString operator()(const Contact& contact) const { return contact.stage.rawValue(); }
    static const QString& every() { return everyone; }
};
using StageCounts = GroupCounts<Contact, StageOf>;

// The name, company and address of clients in one listing's order, case folded once and kept side by side
// in one block: a search folds its query and finds it in them at each key, without folding every client
// again. What `listed` finds for a query, for any query without U+0000 (the mark between texts).
class FoldedTexts {
public:
    FoldedTexts() = default;

    // Whether folded texts can search for the query.
    static bool searches(const QString& query);
    static QString fold(QStringView text);

    // Takes `clients`, a listing of a later copy of the list (or the first): the texts of records both lists
    // share are kept, only the others are folded.
    void follow(const ListedRecords<Contact>& clients);

    const RecordList<Contact>& from() const { return m_from; }
    int size() const { return int(m_entries.size()); }
    const Contact* client(int entry) const { return m_entries[size_t(entry)].client; }
    // Whether the folded texts of the client at `entry` hold the folded query `foldedQuery` finds: one
    // matcher made per key skips along each client's texts rather than trying every position.
    bool holds(int entry, const QStringMatcher& foldedQuery) const;

private:
    // A client and where its texts lie in m_texts.
    struct Entry {
        const Contact* client;
        qsizetype start;
        qsizetype end;
    };

    void append(Entry& entry);
    // Adds `text` folded to the end of `texts`.
    static void foldInto(QString& texts, QStringView text);

    RecordList<Contact> m_from;
    std::vector<Entry> m_entries;
    // Texts of clients no longer listed stay until the block has no room for new ones.
    QString m_texts;
};

// Each client's sum of the totals of its paid invoices (linked by id only), worked out in one pass over the
// invoices; only clients with a paid invoice take room.
class BilledSums {
public:
    BilledSums() = default;
    BilledSums(const RecordList<Invoice>& invoices, QStringView currencyCode);
    double of(const QUuid& contact) const;

private:
    // By client id.
    std::vector<std::pair<QUuid, double>> m_sums;
};

// The colour of an invoice's status tag: paid is good, sent past its due date is bad, the rest warn.
QColor statusColor(const Invoice& invoice, Date now);
// The colour of a client's stage tag.
QColor stageColor(const Stored<ContactStage>& stage);

} // namespace nomira::ClientList
