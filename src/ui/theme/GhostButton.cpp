#include "theme/GhostButton.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr qreal fontSize = 12;
constexpr int paddingX = 10;
constexpr int paddingY = 6;
constexpr int spacing = 6;
constexpr qreal radius = 7;
} // namespace

GhostButton::GhostButton(const QString& title, const QString& symbol, const QColor& tint, QWidget* parent)
    : PlainButton(parent), m_symbol(symbol), m_tint(tint)
{
    setText(title);
    setFont(Theme::font(fontSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GhostButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void GhostButton::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

QSize GhostButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconSize = Theme::symbolSize(fontSize);
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!m_symbol.isEmpty()) {
        width += iconSize + spacing;
        height = qMax(height, iconSize);
    }
    return {width + 2 * paddingX, height + 2 * paddingY};
}

void GhostButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), radius, Theme::raised(), true);
    painter.setOpacity(contentOpacity());

    const QFontMetrics metrics(font());
    const int iconSize = Theme::symbolSize(fontSize);
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = m_symbol.isEmpty() ? textWidth : iconSize + spacing + textWidth;
    int x = (width() - contentWidth) / 2;
    if (!m_symbol.isEmpty()) {
        const QPixmap image = Icons::pixmap(m_symbol, iconSize, m_tint, devicePixelRatioF());
        painter.drawPixmap(x, (height() - iconSize) / 2, image);
        x += iconSize + spacing;
    }
    painter.setPen(m_tint);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

} // namespace nomira
