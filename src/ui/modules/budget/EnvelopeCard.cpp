#include "modules/budget/EnvelopeCard.h"

#include "model/MoneyFigures.h"
#include "theme/SelectableAccessible.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace nomira {

namespace {
constexpr int padding = 14;
constexpr int spacing = 8;
constexpr int barHeight = 8;
// The figure's smallest type, before the title gives way.
constexpr qreal smallestFigurePixels = 9;

QFont sizedToPixels(QFont font, qreal pixels)
{
    font.setPointSizeF(pixels * 72.0 / 96.0);
    return font;
}
} // namespace

EnvelopeCard::EnvelopeCard(QWidget* parent) : PlainButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    makeSelectable(this, QAccessible::ListItem);
}

void EnvelopeCard::setLook(const Look& look)
{
    m_look = look;
    setChecked(look.selected);
    setAccessibleName(look.category + QStringLiteral(", ") + look.figure);
    update();
}

QColor EnvelopeCard::barColor() const
{
    switch (BudgetMonth::level(m_look.ratio)) {
    case BudgetMonth::Level::over:
        return Theme::bad();
    case BudgetMonth::Level::close:
        return Theme::warn();
    default:
        return Theme::accent();
    }
}

QColor EnvelopeCard::figureColor() const
{
    return BudgetMonth::level(m_look.ratio) == BudgetMonth::Level::over ? Theme::bad() : Theme::muted();
}

QSize EnvelopeCard::sizeHint() const
{
    const int line = qMax(QFontMetrics(Theme::font(13, QFont::DemiBold)).height(),
                          QFontMetrics(Theme::monoFont(12)).height());
    return {320, padding + line + spacing + barHeight + padding};
}

QSize EnvelopeCard::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

void EnvelopeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(
        m_look.selected ? QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 128)
                        : Theme::line(),
        1));
    painter.setBrush(m_look.selected ? Theme::panelAlt() : Theme::panel());
    painter.drawRoundedRect(frame, 10, 10);

    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    const QFont titleFont = Theme::font(13, QFont::DemiBold);
    const QFont figureFont = Theme::monoFont(12);
    const int line = sizeHint().height() - 2 * padding - spacing - barHeight;
    const QRect lineRect(content.left(), content.top(), content.width(), line);
    // The figure keeps its full width unless the title would get less than half the card; then it takes
    // smaller type, and it is never cut: the title gives way.
    const QFontMetrics titleMetrics(titleFont);
    const int titleWanted = qMin(titleMetrics.horizontalAdvance(m_look.category), content.width() / 2);
    const int figureSpace = qMax(0, content.width() - titleWanted - 12);
    const FittedFigure figure = fittedFigure(m_look.figure, figureFont, smallestFigurePixels, figureSpace);
    const QFont shownFont =
        figure.lines.size() == 1 ? figure.font : sizedToPixels(figureFont, smallestFigurePixels);
    const int figureWidth = QFontMetrics(shownFont).horizontalAdvance(m_look.figure);
    painter.setFont(shownFont);
    painter.setPen(figureColor());
    painter.drawText(lineRect, Qt::AlignRight | Qt::AlignVCenter, m_look.figure);
    painter.setFont(titleFont);
    painter.setPen(Theme::text());
    painter.drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fittedText(titleMetrics, m_look.category, qMax(0, content.width() - figureWidth - 12)));

    const QRectF track(content.left(), lineRect.bottom() + 1 + spacing, content.width(), barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::raised());
    painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    const double filled = std::clamp(m_look.ratio, 0.0, 1.0) * track.width();
    if (filled > 0) {
        painter.setBrush(barColor());
        painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, barHeight), barHeight / 2.0,
                                barHeight / 2.0);
    }
    paintFocusRing(painter, 10);
}

} // namespace nomira
