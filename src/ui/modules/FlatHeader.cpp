/*
 * Draws a flat, fixed-height horizontal header: left-aligned caps titles, not clickable and never
 * highlighted. A section's width is its title's advance plus padding on both sides. Each section's
 * fitted title is cached in m_titles by logical index and fitted again only when its text, room or
 * font changes. viewportEvent keeps QHeaderView from handling a repeated show or a hide, so the
 * sections keep their sizes across switches of screen.
 */
#include "modules/FlatHeader.h"

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QEvent>
#include <QPainter>

#include <utility>

namespace nomira {

namespace {
constexpr int paddingX = 8;
constexpr int headerHeight = 28;
} // namespace

FlatHeader::FlatHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFont(Theme::capsFont(11, QFont::DemiBold, 0.6));
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHighlightSections(false);
    setSectionsClickable(false);
}

QSize FlatHeader::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), headerHeight};
}

QSize FlatHeader::sectionSizeFromContents(int logicalIndex) const
{
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // For example, a title 60 pixels wide asks for a section 76 wide, always 28 high.
    return {QFontMetrics(font()).horizontalAdvance(title) + 2 * paddingX, headerHeight};
}

bool FlatHeader::viewportEvent(QEvent* event)
{
    // Hidden and shown again with its screen, the header keeps its sections: QHeaderView would size them
    // all again and have the table redo its geometry at every switch. Changes of size or rows resize them.
    const bool shownAgain = event->type() == QEvent::Show && std::exchange(m_shownOnce, true);
    // std::exchange returns false on the first Show, so QHeaderView still sizes the sections then.
    // Later shows, and every hide, go to QAbstractItemView's handling, which skips QHeaderView's.
    if (shownAgain || event->type() == QEvent::Hide)
        return QAbstractItemView::viewportEvent(event);
    return QHeaderView::viewportEvent(event);
}

void FlatHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, Theme::bg());
    // A 1-pixel line along the section's bottom row serves as its border.
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::line());
    painter->setFont(font());
    painter->setPen(Theme::faintText());
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QRect titleRect = rect.adjusted(paddingX, 0, -paddingX, 0);
    Title& kept = m_titles[logicalIndex];
    // fittedText is run only when the cached title's text, room or font differs, so repaints of an
    // unchanged header measure nothing.
    if (kept.text != title || kept.room != titleRect.width() || kept.font != font()) {
        kept.text = title;
        kept.room = titleRect.width();
        kept.font = font();
        kept.shown = fittedText(QFontMetrics(font()), title, titleRect.width());
    }
    const Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Text for which ShapedText::keepsLines holds is laid out by the kept ShapedText in the
    // title's rect and drawn from it; any other text goes through plain drawText.
    if (ShapedText::keepsLines(kept.shown, font())) {
        kept.shaped.fit(kept.shown, font(), painter->device(), titleRect.size(), false);
        kept.shaped.draw(painter, titleRect, alignment);
    } else {
        painter->drawText(titleRect, alignment, kept.shown);
    }
    painter->restore();
}

} // namespace nomira
