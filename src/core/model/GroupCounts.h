#pragma once

#include "model/RecordList.h"

#include <QHash>
#include <QString>

namespace nomira {

// The records of each group of a list (a category, a stage), counted once and then kept up to date from the
// records that edits in place changed: a keystroke in a record costs what it changed, not a count of the
// whole list. `GroupOf` gives a record's group when called and names the group of every record in `every()`.
template <class Record, class GroupOf> class GroupCounts {
public:
    GroupCounts() = default;
    explicit GroupCounts(const RecordList<Record>& records) : m_from(records)
    {
        const GroupOf groupOf;
        for (const Record& record : records)
            ++m_counts[groupOf(record)];
    }

    // Counts `now`: a record whose group an edit changed moves between two counts; records that came, went
    // or moved are all counted again.
    void follow(const RecordList<Record>& now)
    {
        if (now.sharesAll(m_from))
            return;
        const GroupOf groupOf;
        const bool inPlace = now.forEachChangedSince(m_from, [&](const Record& old, const Record& record) {
            const QString was = groupOf(old);
            const QString is = groupOf(record);
            if (was != is) {
                --m_counts[was];
                ++m_counts[is];
            }
        });
        if (inPlace)
            m_from = now;
        else
            *this = GroupCounts(now);
    }

    int of(const QString& group) const
    {
        return group == GroupOf::every() ? int(m_from.size()) : m_counts.value(group);
    }

private:
    RecordList<Record> m_from;
    QHash<QString, int> m_counts;
};

} // namespace nomira
