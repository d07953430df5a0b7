/*
 * Draws a rounded pill with a coloured status dot and a one-line label; setOnline swaps the label
 * and the dot colour, and sizeHint uses the same padding constants as paintEvent so the measured
 * and painted layouts agree.
 */
#include "main/StatusPill.h"

#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace nomira {

namespace {
constexpr int dot = 7;
constexpr int gap = 6;
constexpr int padX = 10;
constexpr int padY = 5;

QString label(bool online)
{
    return online ? QStringLiteral("On-device AI ready") : QStringLiteral("AI offline");
}
} // namespace

StatusPill::StatusPill(QWidget* parent) : PlainButton(parent)
{
    // Starts offline so the text and accessible name exist before the first size hint.
    setOnline(false);
    setToolTip(QStringLiteral("Check the local model again"));
    setCursor(Qt::PointingHandCursor);
}

void StatusPill::setOnline(bool online)
{
    m_online = online;
    setText(label(online));
    setAccessibleName(label(online));
    // The two labels differ in width, so the layout must ask for a new size hint.
    updateGeometry();
    update();
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics metrics(Theme::font(11.5));
    // Example: a 100 px label at font height 14 gives 10*2+7+6+100 = 133 wide by 5*2+14 = 24 high.
    return {padX * 2 + dot + gap + metrics.horizontalAdvance(text()), padY * 2 + metrics.height()};
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(contentOpacity());
    // A radius of half the height rounds both ends into full semicircles.
    Theme::paintSurface(painter, rect(), height() / 2.0, Theme::panel(), false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_online ? Theme::good() : Theme::bad());
    painter.drawEllipse(QRectF(padX, (height() - dot) / 2.0, dot, dot));
    painter.setFont(Theme::font(11.5));
    painter.setPen(Theme::muted());
    painter.drawText(rect().adjusted(padX + dot + gap, 0, -padX, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    if (hasFocus())
        paintFocusRing(painter, height() / 2.0);
}

} // namespace nomira
