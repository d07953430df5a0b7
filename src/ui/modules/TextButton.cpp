/*
 * Draws a button that is only its title. sizeHint measures the text with the font's metrics and
 * adds room for the focus ring on every side. paintEvent draws the centred title at the content
 * opacity, then the ring on top.
 */
#include "modules/TextButton.h"

#include "theme/FocusRing.h"

#include <QPainter>

namespace nomira {

TextButton::TextButton(const QString& title, const QFont& font, const QColor& color, QWidget* parent)
    : PlainButton(parent), m_color(color)
{
    setText(title);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TextButton::sizeHint() const
{
    // The text keeps clear of the focus ring drawn inside the edge.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * (FocusRing::room + 2),
            metrics.height() + 2 * FocusRing::room};
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(contentOpacity());
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // Opacity goes back to full so the focus ring is never faded along with the title.
    painter.setOpacity(1.0);
    paintFocusRing(painter, 4);
}

} // namespace nomira
