#pragma once

#include "model/GroupCounts.h"
#include "model/MailRecords.h"
#include "model/Records.h"
#include "modules/RecordTableModel.h"

#include <QCollator>
#include <QColor>
#include <QHash>
#include <QString>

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

// Orders clients by name in the current locale, equal names in stored order (the order the list gives them
// in).
class NameOrder {
public:
    void sort(std::vector<const Contact*>& contacts) const;
    // Below zero when name `a` comes before `b`, zero when they sort alike.
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};

// Whether the client is of the stage ("all" for every one) and its name, company or address contains the
// query (case folded, not trimmed).
bool listed(const Contact& contact, const QString& stage, const QString& query);
// The clients `listed`, in `order`.
std::vector<const Contact*> list(const RecordList<Contact>& contacts, const QString& stage,
                                 const QString& query, const NameOrder& order);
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
    explicit FoldedTexts(const ListedRecords<Contact>& clients);

    // Whether folded texts can search for the query.
    static bool searches(const QString& query);
    static QString fold(QStringView text);

    const RecordList<Contact>& from() const { return m_from; }
    int size() const { return int(m_clients.size()); }
    const Contact* client(int entry) const { return m_clients[size_t(entry)]; }
    // Whether the folded texts of the client at `entry` hold `foldedQuery`.
    bool holds(int entry, QStringView foldedQuery) const;

private:
    RecordList<Contact> m_from;
    std::vector<const Contact*> m_clients;
    QString m_texts;
    // Where each client's texts begin in m_texts, and one past the last.
    std::vector<qsizetype> m_starts;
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
