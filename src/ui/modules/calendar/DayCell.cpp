/*
 * Draws one day of the month grid as a clickable cell: the day number, the event titles that
 * chips() gives as chips, and "+N" for titles beyond two. setDay fills the cell and returns early
 * when nothing differs; setBlank empties and disables it. Painting goes through m_drawn, which is
 * cleared whenever the content changes or, through changeEvent, the look changes. The focus ring
 * is painted on top at every paint. sizeHint grows with the chip count, so busy days make taller
 * cells.
 */
#include "modules/calendar/DayCell.h"

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QLocale>
#include <QPainter>

namespace nomira {

namespace {
constexpr int padding = 6;
constexpr int spacing = 3;
constexpr int cellMinimumHeight = 64;
constexpr int chipPaddingX = 5;
constexpr int chipPaddingY = 1;
constexpr qreal radius = 7;

QFont numberFont(bool today)
{
    return Theme::font(12, today ? QFont::Bold : QFont::Normal);
}

QFont chipFont()
{
    return Theme::font(10.5);
}

QFont moreFont()
{
    return Theme::font(10);
}
} // namespace

DayCell::DayCell(QWidget* parent) : PlainButton(parent)
{
    // Cells share the row's width; a Minimum height policy keeps them from shrinking below
    // sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void DayCell::setDay(QDate date, const QStringList& titles, bool today, bool selected)
{
    // The grid is shown again at every change of any event: a day that looks the same is not redrawn.
    if (!isBlank() && date == m_date && titles == m_titles && today == m_today && selected == m_selected)
        return;
    // This is worked out before m_titles is replaced. A different title count, up or down, changes
    // sizeHint(), so only then is the layout told.
    const bool grows = titles.size() != m_titles.size();
    // This undoes the disabling done by setBlank().
    setEnabled(true);
    m_date = date;
    m_titles = titles;
    m_today = today;
    m_selected = selected;
    // The accessible name is the long date followed by ", " and the titles joined with ", ", so a
    // screen reader hears the day's events.
    QString name = QLocale().toString(date, QLocale::LongFormat);
    if (!titles.isEmpty())
        name += QStringLiteral(", %1").arg(titles.join(QStringLiteral(", ")));
    setAccessibleName(name);
    setText(QString::number(date.day()));
    // Clearing m_drawn makes the next paint draw the cell afresh.
    m_drawn.clear();
    if (grows)
        updateGeometry();
    update();
}

void DayCell::setBlank()
{
    m_date = QDate();
    m_titles.clear();
    m_today = m_selected = false;
    m_drawn.clear();
    setText(QString());
    setAccessibleName(QString());
    setEnabled(false);
    // A blank cell has no titles, so its sizeHint() can shrink.
    updateGeometry();
    update();
}

QString DayCell::moreText() const
{
    // Example: five titles give "+3"; two or fewer give an empty string, and drawCell() then draws
    // no extra line.
    return m_titles.size() > 2 ? QStringLiteral("+%1").arg(m_titles.size() - 2) : QString();
}

QSize DayCell::minimumSizeHint() const
{
    return {10, cellMinimumHeight};
}

QSize DayCell::sizeHint() const
{
    // Height is padding above and below, plus the bold number line (so today's number always
    // fits), plus spacing and a chip line per chip, plus a "+N" line, and never less than 64.
    // Example: two chips and five titles add two chip lines and one more line.
    int height = 2 * padding + QFontMetrics(numberFont(true)).height();
    const int chipCount = int(chips().size());
    height += chipCount * (spacing + QFontMetrics(chipFont()).height() + 2 * chipPaddingY);
    if (m_titles.size() > 2)
        height += spacing + QFontMetrics(moreFont()).height();
    return {10, qMax(cellMinimumHeight, height)};
}

void DayCell::paintEvent(QPaintEvent*)
{
    // A blank cell paints nothing, not even a focus ring.
    if (isBlank())
        return;
    QPainter painter(this);
    // The focus ring is drawn after the stored cell content, so it shows the current focus at
    // every paint.
    m_drawn.paint(painter, *this, contentOpacity(), [this](QPainter& cell) { drawCell(cell); });
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(painter, radius);
}

void DayCell::changeEvent(QEvent* event)
{
    m_drawn.clearOnLookChange(event);
    PlainButton::changeEvent(event);
}

void DayCell::drawCell(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    const QColor& fill = m_selected ? Theme::raised() : Theme::panel();
    Theme::paintSurface(painter, frame, radius, fill, !m_selected);
    if (m_selected) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.6f);
        Theme::paintEdge(painter, frame, radius, ring);
    }
    painter.setOpacity(contentOpacity());

    // Text is drawn at baselines rather than laid out in rectangles: a month of cells is redrawn at once.
    const int width = this->width() - 2 * padding;
    int y = padding;
    painter.setFont(numberFont(m_today));
    painter.setPen(m_today ? Theme::accent() : Theme::text());
    const QFontMetrics numberMetrics(painter.font());
    painter.drawText(QPointF(padding, y + numberMetrics.ascent()), text());
    y += numberMetrics.height();

    // The raised fill of the selected cell is lighter than a pane: its small texts are lightened to read.
    const QColor chipText = Theme::readableOver(Theme::accent(), Theme::composed(Theme::accentSoft(), fill));
    const QFontMetrics chipMetrics(chipFont());
    painter.setFont(chipFont());
    for (const QString& title : chips()) {
        y += spacing;
        const int chipHeight = chipMetrics.height() + 2 * chipPaddingY;
        const int room = width - 2 * chipPaddingX;
        int textWidth = chipMetrics.horizontalAdvance(title);
        QString shown = title;
        // A title wider than the chip's inner room is cut with fittedText(), and the chip is sized
        // to the cut text; qMin keeps the chip within the cell.
        if (textWidth > room) {
            shown = fittedText(chipMetrics, title, room);
            textWidth = chipMetrics.horizontalAdvance(shown);
        }
        const QRectF chip(padding, y, qMin(width, textWidth + 2 * chipPaddingX), chipHeight);
        Theme::paintSurface(painter, chip, 4, Theme::accentSoft(), false);
        painter.setPen(chipText);
        painter.drawText(QPointF(padding + chipPaddingX, y + chipPaddingY + chipMetrics.ascent()), shown);
        y += chipHeight;
    }
    if (const QString more = moreText(); !more.isEmpty()) {
        y += spacing;
        painter.setFont(moreFont());
        // The "+N" colour is adjusted to stay readable over this cell's fill, whether plain or
        // selected.
        painter.setPen(Theme::readableOver(Theme::faintText(), fill));
        painter.drawText(QPointF(padding, y + QFontMetrics(moreFont()).ascent()), more);
    }
}

} // namespace nomira
