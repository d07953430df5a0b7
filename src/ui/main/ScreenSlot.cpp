#include "main/ScreenSlot.h"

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
    updateGeometry();
}

QWidget* ScreenSlot::shownScreen() const
{
    return m_shown;
}

QSize ScreenSlot::minimumSizeHint() const
{
    return m_shown ? m_shown->minimumSizeHint().expandedTo(m_shown->minimumSize()) : QSize(0, 0);
}

void ScreenSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_shown)
        m_shown->setGeometry(rect());
}

} // namespace nomira
