/*
 * Sizes and paints the main action button. The size hint is the title's width, at least 120, plus
 * padding. Painting draws the fill, the centred shaped title and the focus ring.
 */
#include "theme/PrimaryButton.h"

#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int minimumTextWidth = 120;
constexpr int paddingX = 14;
constexpr int paddingY = 7;
constexpr qreal radius = 8;
} // namespace

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent) : PrimaryButton(title, false, parent)
{}

PrimaryButton::PrimaryButton(const QString& title, bool disabled, QWidget* parent) : PlainButton(parent)
{
    setText(title);
    setFont(Theme::font(13, QFont::DemiBold));
    setDisabled(disabled);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setActsOncePerGesture();
}

QSize PrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // With 14 of padding on each side, a short title gives 120 + 28 = 148 wide; a 200-wide title
    // gives 228.
    const int textWidth = qMax(minimumTextWidth, metrics.horizontalAdvance(text()));
    return {textWidth + 2 * paddingX, metrics.height() + 2 * paddingY};
}

void PrimaryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool enabled = isEnabled();
    // While pressed, the whole button, fill included, is drawn at 0.7 opacity.
    if (isDown())
        painter.setOpacity(0.7);
    Theme::paintSurface(painter, rect(), radius, enabled ? Theme::accent() : Theme::raised(), false);
    painter.setPen(enabled ? QColor::fromRgbF(0, 0, 0, 0.85f) : Theme::faint());
    painter.setFont(font());
    m_shapedTitle.drawLine(&painter, this, text(), rect().adjusted(paddingX, 0, -paddingX, 0),
                           Qt::AlignCenter);
    paintFocusRing(painter, radius);
}

} // namespace nomira
