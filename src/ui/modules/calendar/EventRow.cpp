/*
 * Paints one calendar event in either the upcoming look (title above "date · time") or the day
 * look (range, title and location in columns). setEvent builds the strings, the accessible name
 * and, for the day look only, the column widths. paintEvent turns those into rectangles, and
 * drawLine draws each text into one of three Line slots. A slot caches the cut and shaped text
 * until its text, font or width changes.
 */
#include "modules/calendar/EventRow.h"

#include "model/Records.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"
#include "util/Format.h"
#include "util/Text.h"

#include <QPainter>
#include <QtMath>

namespace nomira {

namespace {
// Corner radius shared by the row's surface and its focus ring, the minimum width of the day
// look's time column, and the gap between that look's columns.
constexpr qreal radius = 7;
constexpr int timeColumn = 120;
constexpr int daySpacing = 10;

// One width for the time column of every day row, so titles line up: 120 unless the locale's widest range
// (12-hour clocks) needs more.
int rangeColumnWidth(const QFont& font)
{
    const QDate day = QDate::currentDate();
    // Hours 22 and 23 at minute 58 give two-digit hour and minute fields both on 24-hour clocks
    // (22, 23) and on 12-hour clocks (10, 11), so the measured range is as wide as any real one.
    const auto at = [&](int hour) { return Date::fromDateTime(QDateTime(day, QTime(hour, 58))); };
    const QString widest = shortTime(at(22)) + QStringLiteral(" – ") + shortTime(at(23));
    return qMax(timeColumn, QFontMetrics(font).horizontalAdvance(widest));
}

QFont titleFont()
{
    return Theme::font(12.5, QFont::Medium);
}
QFont whenFont()
{
    return Theme::font(11);
}
QFont rangeFont()
{
    return Theme::monoFont(12);
}
QFont locationFont()
{
    return Theme::font(12);
}

// The day look gets 7 px above and below, the upcoming look 5 px. Left and right are 10 px in
// both.
QMargins paddingOf(EventRow::Look look)
{
    return look == EventRow::Look::day ? QMargins(10, 7, 10, 7) : QMargins(10, 5, 10, 5);
}
} // namespace

EventRow::EventRow(Look look, QWidget* parent) : PlainButton(parent), m_look(look)
{
    // The height is fixed to the size hints below, while the width follows whatever list holds the
    // row.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EventRow::setEvent(const CalEvent& event, bool selected)
{
    m_id = event.id;
    m_title = withControlsShown(event.title);
    m_selected = selected;
    if (m_look == Look::upcoming) {
        m_when = shortDate(event.start) + QStringLiteral(" · ") + shortTime(event.start);
        m_location.clear();
    } else {
        m_when = shortTime(event.start) + QStringLiteral(" – ") + shortTime(event.end);
        m_location = withControlsShown(event.location);
        // Widths are measured only for the day look, since only its paint path reads them. The
        // range column is measured again for each event, which keeps it in step with the font and
        // locale.
        m_rangeWidth = rangeColumnWidth(rangeFont());
        // Rounded up, so the last glyph's fraction of a pixel is not clipped.
        m_titleWidth = qCeil(QFontMetricsF(titleFont()).horizontalAdvance(m_title));
    }
    setText(m_title);
    // The accessible name joins the visible parts, e.g. "Review, 09:00 – 10:00, Office", leaving
    // out the location when it is empty.
    QString name = m_title + QStringLiteral(", ") + m_when;
    if (!m_location.isEmpty())
        name += QStringLiteral(", ") + m_location;
    setAccessibleName(name);
    update();
}

QStringList EventRow::texts() const
{
    if (m_look == Look::upcoming)
        return {m_title, m_when};
    return {m_when, m_title, m_location};
}

QSize EventRow::minimumSizeHint() const
{
    const QMargins padding = paddingOf(m_look);
    int height = 0;
    // The upcoming look stacks the title line, a 2 px gap and the date line. The day look is one
    // line, as tall as the taller of its two fonts.
    if (m_look == Look::upcoming)
        height = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(whenFont()).height();
    else
        height = qMax(QFontMetrics(titleFont()).height(), QFontMetrics(rangeFont()).height());
    // The minimum width is the padding alone (20 px), so the row can shrink as far as its list
    // allows. The text is cut to fit when painting.
    return {padding.left() + padding.right(), height + padding.top() + padding.bottom()};
}

QSize EventRow::sizeHint() const
{
    return {200, minimumSizeHint().height()};
}

void EventRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An unselected upcoming row gets an invalid QColor, and the check below then skips the
    // surface entirely.
    const QColor& fill = m_selected ? Theme::accentSoft() : (m_look == Look::day ? Theme::panel() : QColor());
    if (fill.isValid() && fill.alpha() > 0)
        Theme::paintSurface(painter, rect(), radius, fill, false);
    // Content opacity is applied only to the text, then reset to 1 so the focus ring is drawn at
    // full strength.
    painter.setOpacity(contentOpacity());
    const QRect area = rect().marginsRemoved(paddingOf(m_look));

    if (m_look == Look::upcoming) {
        const int titleHeight = QFontMetrics(titleFont()).height();
        const QRect titleRect(area.left(), area.top(), area.width(), titleHeight);
        painter.setPen(Theme::text());
        drawLine(painter, m_lines[0], m_title, titleFont(), titleRect);
        painter.setPen(Theme::muted());
        // QRect::bottom() is top + height − 1, so +1 is the first pixel below the title and +2 is
        // the gap also counted in minimumSizeHint.
        const QRect whenRect(area.left(), titleRect.bottom() + 1 + 2, area.width(),
                             QFontMetrics(whenFont()).height());
        drawLine(painter, m_lines[1], m_when, whenFont(), whenRect);
    } else {
        int x = area.left();
        painter.setPen(Theme::accent());
        drawLine(painter, m_lines[0], m_when, rangeFont(), QRect(x, area.top(), m_rangeWidth, area.height()));
        x += m_rangeWidth + daySpacing;

        // The title keeps its measured width unless the row is narrower. E.g. area.right() 300 and
        // x 140 cap a 200 px title at 160, and x then passes the right edge, so no location is
        // drawn.
        const int titleWidth = qMin(m_titleWidth, area.right() - x);
        painter.setPen(Theme::text());
        drawLine(painter, m_lines[1], m_title, titleFont(), QRect(x, area.top(), titleWidth, area.height()));
        x += titleWidth + daySpacing;
        if (!m_location.isEmpty() && x < area.right()) {
            painter.setPen(Theme::muted());
            drawLine(painter, m_lines[2], m_location, locationFont(),
                     QRect(x, area.top(), area.right() - x, area.height()));
        }
    }
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

// A fresh Line has room −1, so its first draw always fits the text. After that, repaints with the
// same text, font and width reuse both the fitted string and the shaped layout.
void EventRow::drawLine(QPainter& painter, Line& line, const QString& text, const QFont& font,
                        const QRect& area)
{
    if (line.text != text || line.font != font || line.room != area.width()) {
        line.text = text;
        line.font = font;
        line.room = area.width();
        line.fitted = fittedText(QFontMetrics(font), text, area.width());
    }
    painter.setFont(font);
    const Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Texts that ShapedText::keepsLines accepts are laid out and drawn through the cached shaping,
    // and all others are drawn directly as one line.
    if (ShapedText::keepsLines(line.fitted, font)) {
        line.shaped.fit(line.fitted, font, painter.device(), area.size(), false);
        line.shaped.draw(&painter, area, alignment);
    } else {
        painter.drawText(area, alignment | Qt::TextSingleLine, line.fitted);
    }
}

} // namespace nomira
