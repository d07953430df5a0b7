#pragma once

#include "model/RecordList.h"

#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace nomira {

// Moves `values[from]` to `to`, those between shifting by one toward `from`.
template <class T> void moveElement(std::vector<T>& values, int from, int to)
{
    const auto begin = values.begin();
    if (to > from)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
}

// The first and last changed row of a list of the same records in the same order; none when nothing changed.
struct ChangedRows {
    int first = -1;
    int last = -1;
};

// The records a table lists, in its order, each row pointing at its record and holding a figure worked out
// for it (none by default). The rows point into a copy of the list they were made from, which keeps those
// records as they were whatever the profile does meanwhile: a row can never outlive its record. A new
// listing replaces copy and rows together; an edit that keeps the records in place re-points the rows of the
// chunks it copied (`follow`).
template <class T, class Figure = std::monostate> class ListedRecords {
public:
    struct Row {
        const T* record = nullptr;
        [[no_unique_address]] Figure figure{};
    };
    // A changed record beside what it was.
    using Change = std::pair<const T*, const T*>;

    ListedRecords() = default;
    // `rows` point into `from`.
    ListedRecords(const RecordList<T>& from, std::vector<Row> rows) : m_from(from), m_rows(std::move(rows)) {}
    ListedRecords(const RecordList<T>& from, const std::vector<const T*>& records) : m_from(from)
    {
        m_rows.reserve(records.size());
        for (const T* record : records)
            m_rows.push_back({record, Figure{}});
    }

    int size() const { return int(m_rows.size()); }
    bool empty() const { return m_rows.empty(); }
    const T& operator[](int row) const { return *m_rows[size_t(row)].record; }
    const Figure& figure(int row) const { return m_rows[size_t(row)].figure; }
    Figure& figure(int row) { return m_rows[size_t(row)].figure; }
    const RecordList<T>& from() const { return m_from; }

    // The records of `now` in chunks the rows' copy does not share, each beside what it was: what an edit
    // in place changed (and the records around it). None when records came, went or moved since.
    std::optional<std::vector<Change>> changesIn(const RecordList<T>& now) const
    {
        std::vector<Change> changes;
        if (!now.forEachChangedSince(
                m_from, [&](const T& old, const T& record) { changes.emplace_back(&old, &record); }))
            return std::nullopt;
        return changes;
    }
    // Takes `now` as the rows' copy, `changes` being what changesIn gave for it: each row of a record of a
    // changed chunk points at that record in `now`. Rows are neither added nor moved.
    void follow(const RecordList<T>& now, const std::vector<Change>& changes)
    {
        // A chunk's records lie side by side, before and after: runs of them map by their offset.
        struct Run {
            const T* before;
            const T* now;
            std::ptrdiff_t count;
        };
        std::vector<Run> runs;
        for (const auto& [before, record] : changes) {
            if (!runs.empty() && runs.back().before + runs.back().count == before &&
                runs.back().now + runs.back().count == record)
                ++runs.back().count;
            else
                runs.push_back({before, record, 1});
        }
        const std::less<const T*> earlier;
        for (Row& row : m_rows) {
            for (const Run& run : runs) {
                if (!earlier(row.record, run.before) && earlier(row.record, run.before + run.count)) {
                    row.record = run.now + (row.record - run.before);
                    break;
                }
            }
        }
        m_from = now;
    }
    // The row pointing at `record`, -1 when none does.
    int rowOf(const T* record) const
    {
        const auto at =
            std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& row) { return row.record == record; });
        return at == m_rows.end() ? -1 : int(at - m_rows.begin());
    }
    void move(int from, int to) { moveElement(m_rows, from, to); }

    // Where `now` differs from these rows, when it lists the same records in the same order: rows whose
    // record or figure changed. None when the records or their order differ.
    std::optional<ChangedRows> changedTo(const ListedRecords& now) const
    {
        if (now.size() != size())
            return std::nullopt;
        ChangedRows changed;
        for (int row = 0; row < size(); ++row) {
            const Row& a = m_rows[size_t(row)];
            const Row& b = now.m_rows[size_t(row)];
            // Rows pointing at one record hold one id: a listing of the same records reads none of them.
            if (a.record != b.record && a.record->id != b.record->id)
                return std::nullopt;
            // Records of a chunk both copies share are one record.
            if ((a.record != b.record && !(*a.record == *b.record)) || !(a.figure == b.figure)) {
                changed.first = changed.first < 0 ? row : changed.first;
                changed.last = row;
            }
        }
        return changed;
    }

private:
    RecordList<T> m_from;
    std::vector<Row> m_rows;
};

} // namespace nomira
