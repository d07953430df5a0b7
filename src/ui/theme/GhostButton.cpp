/*
 * Draws a secondary button: an optional tinted symbol and the title, centred as one group on a
 * raised surface. Size hints come from the full title, and the minimum comes from its first word
 * plus an ellipsis. At paint time the title is fitted to the button's width, and that result is
 * kept until the text, font or width changes. A title that is cut short becomes the tooltip
 * whenever the button is resized.
 */
#include "theme/GhostButton.h"

#include "theme/ButtonAccessible.h"
#include "theme/Icons.h"
#include "theme/TextFit.h"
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
    makePressClickAtOnce(this);
    setText(title);
    setFont(Theme::font(fontSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setActsOncePerGesture();
}

void GhostButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    // The title's room changed with the symbol.
    m_fittedWidth = -1;
    // Both size hints depend on the symbol, so the layout is asked to measure again.
    updateGeometry();
    update();
}

int GhostButton::contentWidth(int textWidth) const
{
    return m_symbol.isEmpty() ? textWidth : Theme::symbolSize(fontSize) + spacing + textWidth;
}

QSize GhostButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int height = qMax(metrics.height(), m_symbol.isEmpty() ? 0 : Theme::symbolSize(fontSize));
    return {contentWidth(metrics.horizontalAdvance(text())) + 2 * paddingX, height + 2 * paddingY};
}

QSize GhostButton::minimumSizeHint() const
{
    // SectionSkipEmpty skips leading spaces, so the first word found is a real word.
    const QString firstWord = text().section(u' ', 0, 0, QString::SectionSkipEmpty);
    // "Save copy" gives "Save…", while a one-word title stays whole.
    const QString shortest = firstWord == text() ? text() : firstWord + u'…';
    const int width = contentWidth(QFontMetrics(font()).horizontalAdvance(shortest)) + 2 * paddingX;
    // The shortened form can be wider than a short full title ("A b" against "A…"), so the minimum
    // never exceeds sizeHint's width.
    return {qMin(width, sizeHint().width()), sizeHint().height()};
}

QString GhostButton::shownTitle() const
{
    // The title's room is the width minus both paddings and the symbol with its spacing
    // (contentWidth(0)).
    const int room = width() - 2 * paddingX - contentWidth(0);
    return fittedText(QFontMetrics(font()), text(), room);
}

void GhostButton::resizeEvent(QResizeEvent* event)
{
    PlainButton::resizeEvent(event);
    // The tooltip is set only when the shown title differs from the full one, and cleared
    // otherwise.
    setToolTip(shownTitle() == text() ? QString() : text());
}

void GhostButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), radius, Theme::raised(), true);
    painter.setOpacity(contentOpacity());

    if (m_fittedWidth != width() || m_fittedFor != text() || m_fittedFont != font()) {
        m_fittedFor = text();
        m_fittedFont = font();
        m_fittedWidth = width();
        m_fittedTitle = shownTitle();
        m_fittedAdvance = QFontMetrics(font()).horizontalAdvance(m_fittedTitle);
    }
    const int iconSize = Theme::symbolSize(fontSize);
    // The symbol and title start as one group centred across the button, measured with the fitted
    // title's width.
    int x = (width() - contentWidth(m_fittedAdvance)) / 2;
    if (!m_symbol.isEmpty()) {
        const QPixmap image = Icons::pixmap(m_symbol, iconSize, m_tint, devicePixelRatioF());
        painter.drawPixmap(x, (height() - iconSize) / 2, image);
        x += iconSize + spacing;
    }
    painter.setPen(m_tint);
    painter.setFont(font());
    m_shapedTitle.drawLine(&painter, this, m_fittedTitle, QRect(x, 0, width() - x, height()),
                           Qt::AlignLeft | Qt::AlignVCenter);
    // Opacity goes back to full so the focus ring is drawn at full strength, whatever the
    // content's opacity.
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

} // namespace nomira
