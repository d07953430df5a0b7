/*
 * Draws a chip that is either on or off, as a rounded fill with a centred title whose colours
 * follow the on state. Tile chips stretch across their row, while capsule chips keep the width of
 * their text. The painted chip is kept in m_drawn and reused across paints; setOn() and look
 * changes clear it, and the focus ring is drawn over it on every paint.
 */
#include "modules/booking/ChoiceChip.h"

#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
QFont chipFont()
{
    return Theme::font(11, QFont::DemiBold);
}
} // namespace

ChoiceChip::ChoiceChip(const QString& title, Shape shape, QWidget* parent)
    : PlainButton(parent), m_shape(shape)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(false);
    setSizePolicy(shape == Shape::tile ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceChip::setOn(bool on)
{
    // Setting the same state returns early, so the kept drawing stays and no repaint is queued.
    if (m_on == on)
        return;
    m_on = on;
    m_drawn.clear();
    update();
}

QSize ChoiceChip::sizeHint() const
{
    const QFontMetrics metrics(chipFont());
    if (m_shape == Shape::tile)
        return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 12};
    return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_drawn.paint(painter, *this, contentOpacity(), [this](QPainter& chip) { drawChip(chip); });
    painter.setRenderHint(QPainter::Antialiasing);
    // Uses the same radius as drawChip, so the ring follows the chip's outline: 6 for tiles, half
    // the height for capsules.
    paintFocusRing(painter, m_shape == Shape::tile ? 6 : height() / 2.0);
}

void ChoiceChip::changeEvent(QEvent* event)
{
    m_drawn.clearOnLookChange(event);
    PlainButton::changeEvent(event);
}

void ChoiceChip::drawChip(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_shape == Shape::tile ? 6 : height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? Theme::accentSoft() : Theme::bg());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setOpacity(contentOpacity());
    painter.setFont(chipFont());
    painter.setPen(m_on ? Theme::accent() : Theme::faintText());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace nomira
