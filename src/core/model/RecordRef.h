#pragma once

#include <QPointer>
#include <QUuid>

#include <optional>

namespace nomira {

class AppState;
struct Profile;
template <class T> class RecordList;

// A two-way binding to one record of a profile list. It holds the list and the record's id, never an
// index or a copy to write back: every read and write finds the record again by id, so records inserted
// or removed meanwhile never make it touch another one.
template <class T> class RecordRef {
public:
    using List = RecordList<T> Profile::*;

    RecordRef(AppState* state, List list, QUuid id, T current)
        : m_state(state), m_list(list), m_id(id), m_lastRead(std::move(current))
    {}

    QUuid id() const { return m_id; }

    // The record now; once it is gone, the value it had when last read.
    const T& get() const;
    bool exists() const;
    // Replaces the record and saves; changes and saves nothing when the record is gone.
    bool set(const T& value);
    // Reads, changes and writes back in one step.
    template <class Change> bool update(Change&& change)
    {
        if (!exists())
            return false;
        T value = get();
        change(value);
        return set(value);
    }

private:
    QPointer<AppState> m_state;
    List m_list;
    QUuid m_id;
    mutable T m_lastRead;
};

} // namespace nomira
