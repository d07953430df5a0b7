/*
 * Paints two borderless icon buttons on top of PlainButton. ToolButton draws the soft accent fill
 * when it is active, then its symbol in the accent or muted colour. SymbolButton draws one symbol
 * at a fixed size and colour. Both centre a device-pixel-ratio pixmap from Icons, draw the content
 * at contentOpacity(), then reset the opacity and draw the focus ring.
 */
#include "theme/ToolButton.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
// The same radius is used for the active fill and the focus ring, so the two outlines match.
constexpr qreal radius = 6;

// Centres the pixmap by its device-independent size, so HiDPI pixmaps land right. For example, a
// 13×13 symbol in a 30×26 area is drawn at (8.5, 6.5).
void drawCentred(QPainter& painter, const QRect& area, const QPixmap& image)
{
    const QSizeF size = image.deviceIndependentSize();
    painter.drawPixmap(
        QPointF(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2),
        image);
}
} // namespace

ToolButton::ToolButton(const QString& symbol, const QString& help, bool active, QWidget* parent)
    : PlainButton(parent), m_symbol(symbol), m_active(active)
{
    setFixedSize(30, 26);
    setHelp(help);
}

void ToolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    // A help text takes precedence as the accessible name, so the symbol's description is used
    // only when there is no tooltip.
    if (toolTip().isEmpty())
        setAccessibleName(Icons::description(symbol));
    update();
}

void ToolButton::setHelp(const QString& help)
{
    setToolTip(help);
    setAccessibleName(help.isEmpty() ? Icons::description(m_symbol) : help);
}

void ToolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_active)
        Theme::paintSurface(painter, rect(), radius, Theme::accentSoft(), false);
    painter.setOpacity(contentOpacity());
    const QColor& color = m_active ? Theme::accent() : Theme::muted();
    drawCentred(painter, rect(), Icons::pixmap(m_symbol, Theme::symbolSize(13), color, devicePixelRatioF()));
    // Opacity goes back to 1 so the focus ring is drawn at full strength.
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

SymbolButton::SymbolButton(const QString& symbol, qreal fontPixelSize, const QColor& color,
                           const QString& accessibleName, QWidget* parent)
    : PlainButton(parent), m_symbol(symbol), m_size(Theme::symbolSize(fontPixelSize)), m_color(color)
{
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize SymbolButton::sizeHint() const
{
    // Leaves 2 pixels around the symbol on each side. For example, m_size 14 gives an 18×18 hint.
    return {m_size + 4, m_size + 4};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(contentOpacity());
    drawCentred(painter, rect(), Icons::pixmap(m_symbol, m_size, m_color, devicePixelRatioF()));
    painter.setOpacity(1.0);
    paintFocusRing(painter, 4);
}

} // namespace nomira
