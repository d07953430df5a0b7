#pragma once

#include "model/Profile.h"

#include <QUuid>

#include <functional>
#include <utility>
#include <vector>

namespace nomira {

// What puts the profile back as the last save left it, should the changes since then hold something that
// cannot be stored. A change of one record keeps that record only; any other change keeps the whole
// profile, once: steps after a whole copy need nothing, restoring the copy undoes them too.
class ChangeUndo {
public:
    bool holdsWholeProfile() const { return m_holdsWholeProfile; }

    void keepWholeProfile(Profile before)
    {
        if (m_holdsWholeProfile)
            return;
        m_holdsWholeProfile = true;
        m_steps.push_back(
            [before = std::move(before)](Profile& profile) mutable { profile = std::move(before); });
    }

    // The first record with `id` in `list` is about to be replaced by a change that touches nothing else.
    template <class T> void keepRecord(RecordList<T> Profile::*list, const QUuid& id, const T& before)
    {
        if (m_holdsWholeProfile)
            return;
        m_steps.push_back([list, id, before](Profile& profile) {
            for (T& record : profile.*list) {
                if (record.id == id) {
                    record = before;
                    return;
                }
            }
        });
    }

    // `list` is about to be replaced whole; `before` is its old content.
    template <class T> void keepList(RecordList<T> Profile::*list, RecordList<T> before)
    {
        if (m_holdsWholeProfile)
            return;
        m_steps.push_back([list, before = std::move(before)](Profile& profile) mutable {
            profile.*list = std::move(before);
        });
    }

    void undo(Profile& profile) &&
    {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            (*step)(profile);
        m_steps.clear();
        m_holdsWholeProfile = false;
    }

private:
    std::vector<std::function<void(Profile&)>> m_steps;
    bool m_holdsWholeProfile = false;
};

} // namespace nomira
