/*
 * Coalesces profile changes into one deferred refresh per event-loop turn. schedule marks a
 * refresh as pending and queues a single run. run flushes unless the view is hidden in its window;
 * the Show event filter flushes later.
 */
#include "theme/ViewRefresh.h"

#include "model/AppState.h"

#include <QEvent>
#include <QWidget>

namespace nomira {

ViewRefresh::ViewRefresh(AppState* state, QWidget* view, std::function<void()> refresh)
    : QObject(view), m_view(view), m_refresh(std::move(refresh))
{
    connect(state, &AppState::profileChanged, this, &ViewRefresh::schedule);
    view->installEventFilter(this);
}

void ViewRefresh::flush()
{
    if (!m_pending)
        return;
    m_pending = false;
    m_refresh();
}

bool ViewRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        flush();
    return QObject::eventFilter(watched, event);
}

void ViewRefresh::schedule()
{
    // The pending flag is set even when a run is already queued, so that run covers this change
    // too.
    m_pending = true;
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &ViewRefresh::run, Qt::QueuedConnection);
}

void ViewRefresh::run()
{
    m_queued = false;
    // A view on a hidden page catches up when it is shown (see eventFilter).
    if (!hiddenInWindow())
        flush();
}

bool ViewRefresh::hiddenInWindow() const
{
    // The walk stops at the window, so a hidden top-level window does not count as a hidden page.
    for (const QWidget* widget = m_view; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->isHidden())
            return true;
    }
    return false;
}

} // namespace nomira
