/*
 * A clickable row that paints a record's title over a muted detail line, on a soft accent fill
 * while selected. setRecord stores what is shown and asks for a new size only when the title
 * changed. With wrapping, the row's height comes from heightForWidth, which measures the wrapped
 * title at the row's width less the padding. resizeEvent asks the layout again when the width
 * changed. paintEvent lays the title out with the same titleHeight, so the drawn lines and the
 * requested height agree.
 */
#include "modules/RecordRow.h"

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>
#include <QResizeEvent>

namespace nomira {

namespace {
// Corner radius shared by the selection fill and the focus ring.
constexpr qreal radius = 7;
const QMargins padding(10, 6, 10, 6);
constexpr int lineSpacing = 2;

QFont titleFont()
{
    return Theme::font(12.5, QFont::Medium);
}
} // namespace

RecordRow::RecordRow(const QFont& detailFont, bool wrapTitle, QWidget* parent)
    : PlainButton(parent), m_detailFont(detailFont), m_wrapTitle(wrapTitle)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(wrapTitle);
    setSizePolicy(policy);
}

void RecordRow::setRecord(const QUuid& id, const QString& title, const QString& detail, bool selected)
{
    // A row given the record it already shows is neither repainted nor measured again.
    if (m_id == id && m_title == title && m_detail == detail && m_selected == selected)
        return;
    // Only the title can change the height: the detail line is always one line of the detail font.
    const bool resized = m_title != title;
    m_id = id;
    m_title = title;
    m_detail = detail;
    m_selected = selected;
    setText(title);
    // Read as one name, e.g. "Launch, Tomorrow".
    setAccessibleName(title + QStringLiteral(", ") + detail);
    if (resized)
        updateGeometry();
    update();
}

int RecordRow::titleHeight(int width) const
{
    const QFontMetrics metrics(titleFont());
    // An unwrapped or empty title takes one line of the title font.
    if (!m_wrapTitle || m_title.isEmpty())
        return metrics.height();
    // At width 240 the title wraps in 220 pixels, and it is never measured in less than 1; the
    // very tall rect lets the wrap take as many lines as it needs.
    const int textWidth = qMax(1, width - padding.left() - padding.right());
    return metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, m_title).height();
}

int RecordRow::heightForWidth(int width) const
{
    // Padding, title, gap, detail line, padding: a 16-pixel title and a 14-pixel detail line give
    // 6 + 16 + 2 + 14 + 6 = 44.
    return padding.top() + titleHeight(width) + lineSpacing + QFontMetrics(m_detailFont).height() +
           padding.bottom();
}

QSize RecordRow::minimumSizeHint() const
{
    // The width can shrink down to the padding alone, 20 pixels; the height is measured at width
    // 240.
    return {padding.left() + padding.right(), heightForWidth(240)};
}

QSize RecordRow::sizeHint() const
{
    // Before its first layout the row has no width, so the title is measured at 220.
    return {200, heightForWidth(width() > 0 ? width() : 220)};
}

// The height the row asks for follows its width (see sizeHint): a layout that placed it at another width
// is told to ask again, or a wrapped title would run over the detail line.
void RecordRow::resizeEvent(QResizeEvent* event)
{
    PlainButton::resizeEvent(event);
    // Only a wrapping row whose width changed and whose height no longer fits asks again, so a row
    // placed at its own height does not loop.
    if (m_wrapTitle && event->size().width() != event->oldSize().width() &&
        heightForWidth(event->size().width()) != event->size().height())
        updateGeometry();
}

void RecordRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_selected)
        Theme::paintSurface(painter, rect(), radius, Theme::accentSoft(), false);
    // Content opacity dims the text only; the selection fill and the focus ring stay opaque.
    painter.setOpacity(contentOpacity());
    const QRect area = rect().marginsRemoved(padding);
    const QFontMetrics titleMetrics(titleFont());
    const int titleBottom = area.top() + titleHeight(width());
    painter.setFont(titleFont());
    painter.setPen(Theme::text());
    const QRect titleRect(area.left(), area.top(), area.width(), titleBottom - area.top());
    if (m_wrapTitle)
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_title);
    else
        // Cut in the middle: titles of one series ("… spring landing page", "… summer landing page")
        // differ at their end, which an end cut would hide.
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         titleMetrics.horizontalAdvance(m_title) <= area.width()
                             ? m_title
                             : titleMetrics.elidedText(m_title, Qt::ElideMiddle, area.width()));
    const QFontMetrics detailMetrics(m_detailFont);
    painter.setFont(m_detailFont);
    painter.setPen(Theme::muted());
    // The detail line starts 2 pixels below the title and is one line high, cut to the area's
    // width.
    painter.drawText(QRect(area.left(), titleBottom + lineSpacing, area.width(), detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fittedText(detailMetrics, m_detail, area.width()));
    painter.setOpacity(1.0);
    paintFocusRing(painter, radius);
}

} // namespace nomira
