/*
 * Keeps one child screen visible and sized to the whole slot by hand, remembering it through a
 * QPointer that turns null if the screen is deleted. The slot's minimum size is the largest
 * minimum of any direct child. It tells its layout to ask again only when that value actually
 * changes.
 */
#include "main/ScreenSlot.h"

#include <QEvent>

namespace nomira {

ScreenSlot::ScreenSlot(QWidget* parent) : QWidget(parent)
{}

void ScreenSlot::showScreen(QWidget* screen)
{
    // Asking for the shown screen again does nothing.
    if (m_shown == screen)
        return;
    if (m_shown)
        m_shown->hide();
    m_shown = screen;
    // Sized before showing, so the screen appears at its final size.
    screen->setGeometry(rect());
    screen->show();
    followLeastSize();
}

QWidget* ScreenSlot::shownScreen() const
{
    return m_shown;
}

QSize ScreenSlot::minimumSizeHint() const
{
    QSize least(0, 0);
    // All direct children count, hidden ones too, so switching screens never changes the result.
    for (const QWidget* screen : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        least = least.expandedTo(screen->minimumSizeHint().expandedTo(screen->minimumSize()));
    return least;
}

bool ScreenSlot::event(QEvent* event)
{
    // A layout request is posted when the shown screen's size hints changed.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ChildRemoved)
        followLeastSize();
    return QWidget::event(event);
}

void ScreenSlot::followLeastSize()
{
    const QSize least = minimumSizeHint();
    // An unchanged size skips updateGeometry(), which would lay the window out again.
    if (least == m_least)
        return;
    m_least = least;
    updateGeometry();
}

void ScreenSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_shown)
        m_shown->setGeometry(rect());
}

} // namespace nomira
