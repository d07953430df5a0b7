#pragma once

#include "modules/ModuleWidgets.h"
#include "theme/EmptyState.h"
#include "theme/ThreePane.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>

#include <algorithm>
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
        // Content that can show another record is refilled, at the top, rather than made again; one holding
        // the keyboard is made again, so the focus leaves it (and what is typed is kept) as it always did,
        // and so is one with a button held down, whose click would otherwise fall on the next record.
        if constexpr (requires(Content & content, Binding other) { content.showRecord(std::move(other)); }) {
            if (binding && m_content && !holdsFocus(m_content) && !holdsButtonDown(m_content)) {
                closeWindows(m_content);
                endPresses(m_content);
                m_shownId = binding->id();
                m_content->showRecord(std::move(*binding));
                if (m_scroll) {
                    m_scroll->verticalScrollBar()->setValue(0);
                    // The area grows its content but never shrinks it: fitted again once the content is laid
                    // out (its new rows are shown on the way), as a new one would be.
                    QMetaObject::invokeMethod(
                        m_scroll, [scroll = m_scroll] { scroll->setWidgetResizable(true); },
                        Qt::QueuedConnection);
                }
                return;
            }
        }
        if (!binding && m_placeholder)
            return;
        // The pane changes what it shows: the old content may be the sender of the click that led here.
        m_content = nullptr;
        m_placeholder = nullptr;
        m_scroll = nullptr;
        if (binding) {
            m_shownId = binding->id();
            m_content = make(std::move(*binding));
            if (m_frame == PaneFrame::bare) {
                place(panes, m_content);
            } else {
                m_scroll = paneScrollArea(m_content, m_frame == PaneFrame::scrollBarShown);
                place(panes, m_scroll);
            }
        } else {
            m_placeholder = new EmptyState(m_symbol, m_title, m_detail);
            m_placeholder->setObjectName(
                QLatin1String(m_slot == PaneSlot::main ? "mainPlaceholder" : "inspectorPlaceholder"));
            place(panes, m_placeholder);
        }
    }

private:
    // A window opened for the last record (a menu's list, a date's calendar, a confirmation) would act on the
    // next one: it closes while the content still shows the record it was opened for, as it went with the
    // content made again.
    static void closeWindows(QWidget* content)
    {
        // Closing one window moves the focus, which may delete widgets (a focus ring) inside another.
        QList<QPointer<QWidget>> open;
        for (QWidget* child : content->findChildren<QWidget*>()) {
            if (child->isWindow() && child->isVisible())
                open.append(child);
        }
        for (const QPointer<QWidget>& window : open) {
            if (!window || !window->isVisible())
                continue;
            // A dialog is answered "no"; any window that refuses to close is hidden all the same.
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
            if (window)
                window->hide();
        }
    }

    static bool holdsButtonDown(const QWidget* content)
    {
        const QList<QAbstractButton*> buttons = content->findChildren<QAbstractButton*>();
        return std::any_of(buttons.begin(), buttons.end(),
                           [](const QAbstractButton* b) { return b->isDown(); });
    }

    // A press on a button of the last record, dragged off it, would click on the next one if dragged back and
    // let go: it ends here, away from the button, which clicks nothing, as it did when the content went away.
    static void endPresses(QWidget* content)
    {
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>()) {
            QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1), Qt::LeftButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &away);
        }
    }

    static bool holdsFocus(const QWidget* content)
    {
        const QWidget* focused = content->window()->focusWidget();
        return focused && (focused == content || content->isAncestorOf(focused));
    }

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
    QScrollArea* m_scroll = nullptr;
    EmptyState* m_placeholder = nullptr;
};

} // namespace nomira
