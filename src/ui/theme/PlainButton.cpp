#include "theme/PlainButton.h"

#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent)
{
    // Clicking does not take the focus from a field being edited; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
}

qreal PlainButton::contentOpacity() const
{
    qreal opacity = isEnabled() ? 1.0 : 0.45;
    if (isDown())
        opacity *= 0.7;
    return opacity;
}

void PlainButton::paintFocusRing(QPainter& painter, qreal radius) const
{
    if (!hasFocus())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent(), 1.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

} // namespace nomira
