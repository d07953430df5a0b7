/*
 * Paints an envelope card: the category title, the figure for spending against the limit, and a
 * progress bar, inside a rounded frame with its own colours when selected. arrangement() decides,
 * for a given width, the figure's type size, whether the figure sits beside or under the title,
 * how much room the title gets, and the card's height. heightForWidth() and paintEvent() both call
 * arrangement(), so the height the layout asks for and the drawing agree. setLook() replaces the
 * shown data and repaints.
 */
#include "modules/budget/EnvelopeCard.h"

#include "model/MoneyFigures.h"
#include "theme/ButtonAccessible.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace nomira {

namespace {
// The inset on all four sides of the card.
constexpr int padding = 14;
// The gap between the text and the bar.
constexpr int spacing = 8;
constexpr int barHeight = 8;
// Between the title and a figure beside it, and between the title and a figure under it.
constexpr int titleGap = 12;
constexpr int linesGap = 4;
// The figure's smallest type, before the title gives way.
constexpr qreal smallestFigurePixels = 9;

QFont titleFont()
{
    return Theme::font(13, QFont::DemiBold);
}

QFont figureFont()
{
    return Theme::monoFont(12);
}

} // namespace

// Where the title and the figure go in a card of a width. The figure keeps its full size unless the title
// would get less than half the card; then it takes smaller type, and the title gives way down to a few
// letters. A figure that does not fit beside those even at its smallest goes under the title, over as many
// lines as it needs at the card's whole width: it is never cut.
struct EnvelopeCard::Arrangement {
    FittedFigure figure;
    bool figureBelow = false;
    int titleRoom = 0;
    int height = 0;
};

EnvelopeCard::Arrangement EnvelopeCard::arrangement(int width) const
{
    // The inner width, never negative, even for widths below 28.
    const int room = std::max(0, width - 2 * padding);
    const QFontMetrics titleMetrics(titleFont(), this);
    const QFontMetricsF figureMetrics(figureFont(), this);
    // The beside layout's line is the taller of the title and the full-size figure.
    const int line = qMax(titleMetrics.height(), qCeil(figureMetrics.height()));
    // This is the card height when the figure fits beside the title.
    const int below = padding + line + spacing + barHeight + padding;
    const int titleWidth = titleMetrics.horizontalAdvance(m_look.category);
    Arrangement shown;
    // First try: the title keeps its width, up to half the room. At width 320 the room is 292, so
    // a title 180 wide keeps 146 and the figure gets 292 − 146 − 12 = 134.
    shown.figure = fittedFigure(m_look.figure, figureFont(), smallestFigurePixels,
                                room - std::min(titleWidth, room / 2) - titleGap, this);
    // More than one line means the figure did not fit even at its smallest type. The title then
    // shrinks to at most four average characters, for example 28 pixels when a character averages
    // 7, and the fit is tried again.
    if (shown.figure.lines.size() > 1) {
        const int titleLeast = std::min(titleWidth, 4 * titleMetrics.averageCharWidth());
        shown.figure = fittedFigure(m_look.figure, figureFont(), smallestFigurePixels,
                                    room - titleLeast - titleGap, this);
    }
    // When one line fits, the title gets whatever the figure's real width at the chosen type
    // leaves over.
    if (shown.figure.lines.size() == 1) {
        const qreal figureWidth = QFontMetricsF(shown.figure.font, this).horizontalAdvance(m_look.figure);
        shown.titleRoom = std::max(0, room - qCeil(figureWidth) - titleGap);
        shown.height = below;
        return shown;
    }
    // Otherwise the figure goes under the title and takes the full room, and the title may use the
    // whole width too.
    shown.figureBelow = true;
    shown.figure = fittedFigure(m_look.figure, figureFont(), smallestFigurePixels, room, this);
    shown.titleRoom = room;
    const QFontMetricsF metrics(shown.figure.font, this);
    // The block is n line spacings minus the last line's leading.
    const qreal lines = shown.figure.lines.size() * metrics.lineSpacing() - metrics.leading();
    shown.height = padding + titleMetrics.height() + linesGap + qCeil(lines) + spacing + barHeight + padding;
    return shown;
}

EnvelopeCard::EnvelopeCard(QWidget* parent) : PlainButton(parent)
{
    // Taller where the figure needs lines of its own.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets layouts ask arrangement() for the card's height at each width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
    // The thresholds for each level come from BudgetMonth.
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
    return {320, heightForWidth(320)};
}

QSize EnvelopeCard::minimumSizeHint() const
{
    // Down to 160 wide, but the height reported is the one for 320.
    return {160, heightForWidth(320)};
}

int EnvelopeCard::heightForWidth(int width) const
{
    return arrangement(width).height;
}

void EnvelopeCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel pen on pixel centres, so the border stays sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A selected card has an accent border at half opacity (128 of 255) and the alternate panel
    // fill.
    painter.setPen(QPen(
        m_look.selected ? QColor(Theme::accent().red(), Theme::accent().green(), Theme::accent().blue(), 128)
                        : Theme::line(),
        1));
    painter.setBrush(m_look.selected ? Theme::panelAlt() : Theme::panel());
    painter.drawRoundedRect(frame, 10, 10);

    const Arrangement shown = arrangement(width());
    const QRect content = rect().adjusted(padding, padding, -padding, -padding);
    const QFontMetrics titleMetrics(titleFont(), this);
    const QFontMetricsF figureMetrics(shown.figure.font, this);
    painter.setFont(titleFont());
    painter.setPen(Theme::text());
    // Beside the figure, the title row is as tall as arrangement()'s line, so both texts centre on
    // the same line.
    const int titleHeight =
        shown.figureBelow ? titleMetrics.height()
                          : qMax(titleMetrics.height(), qCeil(QFontMetricsF(figureFont(), this).height()));
    const QRect titleRect(content.left(), content.top(), content.width(), titleHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     fittedText(titleMetrics, m_look.category, shown.titleRoom));
    painter.setFont(shown.figure.font);
    painter.setPen(figureColor());
    if (shown.figureBelow) {
        // QRect::bottom() is top + height − 1, so the 1 added back starts the figure just past the
        // title.
        qreal top = titleRect.bottom() + 1 + linesGap;
        for (const QString& line : shown.figure.lines) {
            painter.drawText(QRectF(content.left(), top, content.width(), figureMetrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, line);
            top += figureMetrics.lineSpacing();
        }
    } else {
        // Beside the title, the figure is drawn whole and right-aligned in the same rect;
        // titleRoom keeps the title from running into it.
        painter.drawText(titleRect, Qt::AlignRight | Qt::AlignVCenter, m_look.figure);
    }

    // The track runs along the bottom of the content area.
    const QRectF track(content.left(), content.bottom() + 1 - barHeight, content.width(), barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::raised());
    painter.drawRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    // The ratio is clamped to [0, 1]. On a 292-wide track, 0.5 fills 146, 1.3 fills the whole
    // track, and 0 or less draws no fill.
    const double filled = std::clamp(m_look.ratio, 0.0, 1.0) * track.width();
    if (filled > 0) {
        painter.setBrush(barColor());
        painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, barHeight), barHeight / 2.0,
                                barHeight / 2.0);
    }
    // The ring uses the frame's radius of 10.
    paintFocusRing(painter, 10);
}

} // namespace nomira
