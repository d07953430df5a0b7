#include "main/ScreenSlot.h"

#include <QEvent>

namespace nomira {

ScreenSlot::ScreenSlot(QWidget* parent) : QWidget(parent)
{}

void ScreenSlot::showScreen(QWidget* screen)
{
    if (m_shown == screen)
        return;
    if (m_shown)
        m_shown->hide();
    m_shown = screen;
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
    return m_shown ? m_shown->minimumSizeHint().expandedTo(m_shown->minimumSize()) : QSize(0, 0);
}

bool ScreenSlot::event(QEvent* event)
{
    // Posted when the shown screen's size hints changed.
    if (event->type() == QEvent::LayoutRequest)
        followLeastSize();
    return QWidget::event(event);
}

void ScreenSlot::followLeastSize()
{
    const QSize least = minimumSizeHint();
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
