/*
 * Draws a text on a capsule. The colour, at 16% of its own alpha, fills a rectangle rounded by
 * half its height, and the text is drawn in the colour, made readable over the capsule as composed
 * on the backdrop. Each setter stores its value and repaints; setText also updates the geometry
 * and the accessible name.
 */
#include "theme/Tag.h"

#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int paddingX = 7;
constexpr int paddingY = 3;
} // namespace

Tag::Tag(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_backdrop(Theme::panelAlt())
{
    setFont(Theme::capsFont(10.5, QFont::DemiBold, 0.4));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void Tag::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Tag::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Tag::setBackdrop(const QColor& backdrop)
{
    m_backdrop = backdrop;
    update();
}

QSize Tag::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 2 * paddingX, metrics.height() + 2 * paddingY};
}

void Tag::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = m_color;
    // An opaque colour gives an alpha of 0.16, and a colour already at half alpha gives 0.08.
    fill.setAlphaF(m_color.alphaF() * 0.16f);
    Theme::paintSurface(painter, rect(), height() / 2.0, fill, false);
    // The contrast is judged against the capsule as it appears over the backdrop, not against the
    // translucent fill alone.
    painter.setPen(Theme::readableOver(m_color, Theme::composed(fill, m_backdrop)));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}

} // namespace nomira
