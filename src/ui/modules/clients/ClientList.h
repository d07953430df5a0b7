#pragma once

#include "model/MailRecords.h"
#include "model/Records.h"

#include <QCollator>
#include <QColor>
#include <QHash>
#include <QString>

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

// Orders clients by name in the current locale, equal names in stored order. Each name's collation key is
// kept between calls, so a keystroke in one name makes one key instead of comparing names pair by pair.
class NameOrder {
public:
    void sort(std::vector<const Contact*>& contacts);
    // Below zero when name `a` comes before `b`, zero when they sort alike.
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
    QHash<QString, QCollatorSortKey> m_keys;
};

// Whether the client is of the stage ("all" for every one) and its name, company or address contains the
// query (case folded, not trimmed).
bool listed(const Contact& contact, const QString& stage, const QString& query);
// The clients `listed`, in `order`.
std::vector<const Contact*> list(const RecordList<Contact>& contacts, const QString& stage,
                                 const QString& query, NameOrder& order);
int count(const RecordList<Contact>& contacts, const QString& stage);

// Each client's sum of the totals of its paid invoices (linked by id only), in one pass over the invoices.
QHash<QUuid, double> billedByContact(const RecordList<Invoice>& invoices);

// The colour of an invoice's status tag: paid is good, sent past its due date is bad, the rest warn.
QColor statusColor(const Invoice& invoice, Date now);
// The colour of a client's stage tag.
QColor stageColor(const Stored<ContactStage>& stage);

} // namespace nomira::ClientList
