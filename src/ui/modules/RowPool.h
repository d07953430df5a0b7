#pragma once

#include "modules/ModuleWidgets.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace nomira {

// Keeps the row widgets of a list that is redrawn often: rows are made once, refilled in place and
// hidden when the list gets shorter, so a redraw never rebuilds the widgets.
template <class Row> class RowPool {
public:
    // New rows are inserted into `layout` at `position` onward (before anything that follows them).
    RowPool(QBoxLayout* layout, int position, std::function<Row*()> make)
        : m_layout(layout), m_position(position), m_make(std::move(make))
    {}

    // The row at `index`, made when needed, shown.
    Row* at(int index)
    {
        while (int(m_rows.size()) <= index) {
            Row* row = m_make();
            m_layout->insertWidget(m_position + int(m_rows.size()), row);
            keepTabOrder(row, m_rows.empty() ? nullptr : m_rows.back());
            m_rows.push_back(row);
        }
        m_rows[index]->setVisible(true);
        return m_rows[index];
    }

    // Hides every row from `count` on.
    void trim(int count)
    {
        for (int index = count; index < int(m_rows.size()); ++index)
            m_rows[index]->setVisible(false);
    }

    int shown() const
    {
        int count = 0;
        for (Row* row : m_rows)
            count += row->isVisibleTo(row->parentWidget()) ? 1 : 0;
        return count;
    }
    Row* row(int index) const { return m_rows[index]; }

    // The index of the first shown row `matches` holds for, or -1.
    template <class Match> int indexWhere(Match matches) const
    {
        const int count = shown();
        for (int index = 0; index < count; ++index) {
            if (matches(m_rows[size_t(index)]))
                return index;
        }
        return -1;
    }

    // Where the keyboard goes once the record of row `index` was deleted and the rows shown again: to the
    // row that took its place (the last when it was last), which Space or Return opens; false when no row
    // is left.
    bool focusAfterRemoval(int index)
    {
        const int count = shown();
        if (count == 0 || index < 0)
            return false;
        m_rows[size_t(std::min(index, count - 1))]->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    QBoxLayout* m_layout;
    int m_position;
    std::function<Row*()> m_make;
    std::vector<Row*> m_rows;
};

} // namespace nomira
