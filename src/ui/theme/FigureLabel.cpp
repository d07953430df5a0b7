/*
 * Shows a text figure that shrinks its font, no lower than a smallest pixel size, and may break
 * into several lines to fit its width, with fittedFigure choosing the font and the lines. The size
 * hints ask for the full text on one line at most and for leastFigureWidth at least.
 * heightForWidth and paintEvent both call fit with the content width, so the height laid out
 * matches what is painted.
 */
#include "theme/FigureLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace nomira {

FigureLabel::FigureLabel(qreal pixelSize, QFont::Weight weight, Theme::Tone tone, qreal smallestPixels,
                         QWidget* parent)
    : QLabel(parent), m_smallestPixels(smallestPixels)
{
    setTextFormat(Qt::PlainText);
    // QLabel asks its layout for a height for its width only while it wraps; the lines are this class's.
    setWordWrap(true);
    setFont(Theme::font(pixelSize, weight));
    Theme::setTone(this, tone);
}

FittedFigure FigureLabel::fit(int width) const
{
    return fittedFigure(text(), font(), m_smallestPixels, width, this);
}

QSize FigureLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font(), this);
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + margins.left() + margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

QSize FigureLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {int(std::ceil(leastFigureWidth(text(), font(), m_smallestPixels, this))) + margins.left() +
                margins.right(),
            int(std::ceil(QFontMetricsF(font(), this).height())) + margins.top() + margins.bottom()};
}

int FigureLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const FittedFigure shown = fit(width - margins.left() - margins.right());
    const QFontMetricsF metrics(shown.font, this);
    // The box keeps the height of one line in the full size, so a row does not jump when its figure shrinks.
    const qreal lines = shown.lines.size() * metrics.lineSpacing() - metrics.leading();
    return int(std::ceil(std::max(lines, QFontMetricsF(font(), this).height()))) + margins.top() +
           margins.bottom();
}

void FigureLabel::paintEvent(QPaintEvent*)
{
    const QRect area = contentsRect();
    const FittedFigure shown = fit(area.width());
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(option.palette.color(foregroundRole()));
    painter.setFont(shown.font);
    const QFontMetricsF metrics(shown.font, this);
    // The block's height is n line spacings minus the last line's leading: for example, two lines
    // with spacing 20 and leading 2 give 38.
    const qreal height = shown.lines.size() * metrics.lineSpacing() - metrics.leading();
    qreal top = area.top();
    // Vertical centring splits the spare height evenly; without AlignVCenter or AlignBottom the
    // block starts at the top.
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    for (const QString& line : shown.lines) {
        const QRectF lineArea(area.left(), top, area.width(), metrics.height());
        // Each line is drawn in a box one line high and centred vertically in it, keeping only the
        // label's horizontal alignment.
        painter.drawText(lineArea, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        top += metrics.lineSpacing();
    }
}

} // namespace nomira
