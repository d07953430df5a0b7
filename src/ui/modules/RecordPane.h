#pragma once

#include "modules/ModuleWidgets.h"
#include "theme/EmptyState.h"
#include "theme/ThreePane.h"

#include <QUuid>

#include <optional>

namespace nomira {

// Which of the three panes shows it.
enum class PaneSlot { main, inspector };
// What the pane holds around the content: the content itself, or a scroll area (its bar always shown or
// only when needed).
enum class PaneFrame { bare, scrolling, scrollBarShown };

// A pane of a module that follows the selected record: a widget made for the record (an inspector, an
// editor) or, with none selected (or the record gone), a placeholder asking to pick one. A widget already
// showing the record only refreshes, so what is typed into it stays.
template <class Content> class RecordPane {
public:
    RecordPane(PaneSlot slot, PaneFrame frame, QString symbol, QString title, QString detail = {})
        : m_slot(slot), m_frame(frame), m_symbol(std::move(symbol)), m_title(std::move(title)),
          m_detail(std::move(detail))
    {}

    Content* content() const { return m_content; }

    // `binding` is the selected record's, if any; `make` turns it into new content.
    template <class Binding, class Make>
    void show(ThreePane* panes, std::optional<Binding> binding, Make make)
    {
        if (binding && m_content && m_shownId == binding->id()) {
            m_content->refresh();
            return;
        }
        if (!binding && m_placeholder)
            return;
        // The pane changes what it shows: the old content may be the sender of the click that led here.
        m_content = nullptr;
        m_placeholder = nullptr;
        if (binding) {
            m_shownId = binding->id();
            m_content = make(std::move(*binding));
            place(panes, m_frame == PaneFrame::bare
                             ? static_cast<QWidget*>(m_content)
                             : paneScrollArea(m_content, m_frame == PaneFrame::scrollBarShown));
        } else {
            m_placeholder = new EmptyState(m_symbol, m_title, m_detail);
            m_placeholder->setObjectName(
                QLatin1String(m_slot == PaneSlot::main ? "mainPlaceholder" : "inspectorPlaceholder"));
            place(panes, m_placeholder);
        }
    }

private:
    void place(ThreePane* panes, QWidget* widget) const
    {
        if (m_slot == PaneSlot::main)
            panes->setMain(widget);
        else
            panes->setInspector(widget);
    }

    PaneSlot m_slot;
    PaneFrame m_frame;
    QString m_symbol;
    QString m_title;
    QString m_detail;
    QUuid m_shownId;
    Content* m_content = nullptr;
    EmptyState* m_placeholder = nullptr;
};

} // namespace nomira
