/*
 * Draws a QCheckBox as a sliding switch centred in its widget, keeping the check box's state,
 * keyboard handling and signals. hitButton makes the whole widget the click target. The
 * constructor registers the widget with FocusRing::paintedByWidget, and paintEvent draws the ring
 * itself while the widget has focus.
 */
#include "theme/Switch.h"

#include "theme/FocusRing.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace nomira {

namespace {
constexpr int trackWidth = 34;
constexpr int trackHeight = 20;
constexpr int knobInset = 3;
} // namespace

Switch::Switch(QWidget* parent) : QCheckBox(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FocusRing::paintedByWidget(this);
}

QSize Switch::sizeHint() const
{
    // Room around the track for the focus ring.
    return {trackWidth + 4, trackHeight + 4};
}

bool Switch::hitButton(const QPoint& position) const
{
    // Any point in the widget counts as a hit, the margin around the track included.
    return rect().contains(position);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QRectF track((width() - trackWidth) / 2.0, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    const qreal radius = trackHeight / 2.0;
    const bool on = isChecked();

    // Off, the track is outlined in the muted tone, which stands out from a card as much as text does.
    painter.setPen(on ? Qt::NoPen : QPen(Theme::muted(), 1));
    painter.setBrush(on ? Theme::accent() : Theme::bg());
    painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    // With a track 20 high and an inset of 3, the knob is 14 across and sits 3 pixels from the
    // track's left end when off and from its right end when on.
    const qreal knob = trackHeight - 2 * knobInset;
    const qreal left = on ? track.right() - knobInset - knob : track.left() + knobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? Theme::bg() : Theme::muted());
    painter.drawEllipse(QRectF(left, track.top() + knobInset, knob, knob));
    if (hasFocus()) {
        painter.setOpacity(1.0);
        FocusRing::paint(painter, rect(), height() / 2.0);
    }
}

} // namespace nomira
