/*
 * Draws a rounded notice box whose whole look fades in or out through an opacity effect driven by
 * a property animation. present() takes the new text, resizes the widget to sizeHint() and fades
 * to full opacity. When given no text, it fades to zero instead and hides the widget once that
 * fade ends. sizeHint() and paintEvent() apply the same rule: text no wider than the room left by
 * setWidthLimit() is one centred line, and wider text wraps with textOption(). This keeps the
 * measured box and the painted text in agreement.
 */
#include "main/NoticeOverlay.h"

#include "theme/Theme.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace nomira {

namespace {
constexpr int padX = 14;
constexpr int padY = 9;
constexpr int fadeMilliseconds = 200;
} // namespace

NoticeOverlay::NoticeOverlay(QWidget* parent)
    : QWidget(parent), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    // Clicks pass through to whatever lies under the notice, so it never blocks the window it
    // floats over.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Notice"));
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(fadeMilliseconds);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // Hides only when the finished fade ended at zero; a finished fade-in leaves the notice shown.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (m_opacity->opacity() == 0.0)
            hide();
    });
    hide();
}

void NoticeOverlay::present(const std::optional<QString>& text)
{
    // Stopping first, then starting from the current opacity, lets a new notice reverse a fade-out
    // midway without a jump. For example, it can rise from 0.4 back up to 1.0.
    m_fade->stop();
    if (text) {
        m_text = *text;
        setAccessibleDescription(m_text);
        // Resizes to sizeHint(), which is measured from the new text, before the notice is shown.
        adjustSize();
        update();
        QWidget::show();
        raise();
    }
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(text ? 1.0 : 0.0);
    m_fade->start();
}

void NoticeOverlay::setWidthLimit(int width)
{
    if (width == m_widthLimit)
        return;
    // A hidden notice is not measured now; present() measures it with adjustSize() when it next
    // shows text.
    m_widthLimit = width;
    if (isVisible())
        adjustSize();
}

QTextOption NoticeOverlay::textOption() const
{
    // Paths have no spaces to break at: a word wider than the line breaks anywhere.
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

QSize NoticeOverlay::sizeHint() const
{
    const QFont font = Theme::font(12, QFont::Medium);
    const QFontMetrics metrics(font);
    const int natural = metrics.horizontalAdvance(m_text);
    // The text's room is the limit less both side paddings, and never less than 1 pixel. With no
    // limit it is the text's own width, so the text always fits on one line. For example, a limit
    // of 300 gives a room of 272.
    const int room = m_widthLimit > 0 ? std::max(1, m_widthLimit - padX * 2) : natural;
    if (natural <= room)
        return {padX * 2 + natural, padY * 2 + metrics.height()};
    QTextLayout layout(m_text, font);
    layout.setTextOption(textOption());
    qreal height = 0;
    qreal widest = 0;
    layout.beginLayout();
    // Each line is placed below the last; the box takes their summed height and the widest line's
    // natural width, which can be narrower than the room.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        line.setPosition({0, height});
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Rounded up so a fractional line width or height never clips the last pixel of text.
    return {padX * 2 + static_cast<int>(std::ceil(widest)), padY * 2 + static_cast<int>(std::ceil(height))};
}

void NoticeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintSurface(painter, rect(), 9, Theme::raised(), true);
    const QFont font = Theme::font(12, QFont::Medium);
    painter.setFont(font);
    painter.setPen(Theme::text());
    const QRect room = rect().adjusted(padX, 0, -padX, 0);
    // This is the same test sizeHint() uses, so text measured as one line is painted as one,
    // centred in the full height. Otherwise it is painted inside the vertical padding with the
    // same wrap option.
    if (QFontMetrics(font).horizontalAdvance(m_text) <= room.width())
        painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
    else
        painter.drawText(QRectF(room.adjusted(0, padY, 0, -padY)), m_text, textOption());
}

} // namespace nomira
