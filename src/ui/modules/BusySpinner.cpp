/*
 * Draws a faint full ring with a muted 100-degree arc on top. A 50 ms timer moves the arc's start
 * by 30 degrees and repaints. The timer runs only while the widget is shown: showEvent starts it
 * and hideEvent stops it.
 */
#include "modules/BusySpinner.h"

#include "theme/Theme.h"

#include <QPainter>
#include <QTimer>

namespace nomira {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Working"));
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 30 degrees per 50 ms tick makes one full turn every 12 ticks, which is 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the size, but never below 1.5 px; a 16 px spinner gets a 2 px
    // stroke.
    const qreal pen = qMax(1.5, m_size / 8.0);
    // Insetting the rectangle by the pen width keeps the stroke inside the widget's bounds.
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    painter.setPen(QPen(Theme::line(), pen));
    painter.drawEllipse(ring);
    // The start angle is negated, so a growing m_angle turns the arc clockwise.
    painter.setPen(QPen(Theme::muted(), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

} // namespace nomira
