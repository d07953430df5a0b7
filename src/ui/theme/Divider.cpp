/*
 * Draws a one-pixel rule whose fixed thickness and stretching direction follow the orientation
 * given at construction; each paint fills the whole widget.
 */
#include "theme/Divider.h"

#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

Divider::Divider(Qt::Orientation orientation, QWidget* parent)
    : QFrame(parent), m_upright(orientation == Qt::Vertical)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A vertical divider gets the line colour composed onto the background, which makes it opaque.
    painter.fillRect(rect(), m_upright ? Theme::composed(Theme::line(), Theme::bg()) : Theme::line());
}

} // namespace nomira
