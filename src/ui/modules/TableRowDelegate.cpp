#include "modules/TableRowDelegate.h"

#include "modules/ListFocus.h"
#include "theme/Tag.h"
#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int cellPaddingX = TableRowDelegate::cellPadding;
constexpr int rowHeight = 32;
// A table shows a few hundred cells at most; past this many the kept ones are dropped and made anew.
constexpr qsizetype keptCells = 1024;
// Widths are kept for more texts than a table shows: the rows around the screen, up to a thousand, are
// measured while the window is idle.
constexpr qsizetype keptWidths = 4096;

template <class Cache> void keepBounded(Cache& cache)
{
    if (cache.size() >= keptCells)
        cache.clear();
}
} // namespace

TableRowDelegate::TableRowDelegate(int tagColorRole, QObject* parent)
    : QStyledItemDelegate(parent), m_tagColorRole(tagColorRole), m_tag(new Tag(QString(), QColor()))
{
    m_tag->setAttribute(Qt::WA_DontShowOnScreen);
}

TableRowDelegate::~TableRowDelegate()
{
    delete m_tag;
}

void TableRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    painter->save();
    // Tables lie on the main pane; a selected row's text is lightened where the soft accent under it
    // would leave it under 4.5:1.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor backdrop = selected ? Theme::selectedFill(Theme::bg()) : Theme::bg();
    if (selected)
        painter->fillRect(option.rect, Theme::accentSoft());
    const QRect area = option.rect.adjusted(cellPaddingX, 0, -cellPaddingX, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (const QVariant tag = index.data(m_tagColorRole); tag.isValid()) {
        paintTag(painter, area, text, tag.value<QColor>(), backdrop);
    } else {
        const QColor color = index.data(Qt::ForegroundRole).value<QColor>();
        painter->setPen(selected ? Theme::readableOver(color, backdrop) : color);
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        if (index.data(FigureRole).toBool())
            paintFigure(painter, area, text, font);
        else
            paintText(painter, area, text, font);
    }
    painter->restore();
    paintCurrentRowMarker(painter, option, index);
}

// The text on one line, ended by "…" where it is wider than the cell, centred vertically.
void TableRowDelegate::paintText(QPainter* painter, const QRect& area, const QString& text,
                                 const QFont& font) const
{
    TextKey key{text, font, area.width()};
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
        keepBounded(m_texts);
        QString line = text;
        line.replace(u'\n', u' ');
        QStaticText shaped(fittedText(QFontMetrics(font), line, area.width()));
        shaped.setTextFormat(Qt::PlainText);
        shaped.prepare(painter->transform(), font);
        it = m_texts.insert(std::move(key), ShapedCell{shaped, QFontMetricsF(font).height()});
    }
    painter->setFont(font);
    painter->drawStaticText(QPointF(area.left(), area.top() + (area.height() - it->height) / 2), it->text);
}

// The figure whole: in its font where it fits, else in smaller type, else on two lines, centred vertically.
void TableRowDelegate::paintFigure(QPainter* painter, const QRect& area, const QString& text,
                                   const QFont& font) const
{
    TextKey key{text, font, area.width()};
    auto it = m_figures.find(key);
    if (it == m_figures.end()) {
        keepBounded(m_figures);
        it = m_figures.insert(std::move(key), fittedFigure(text, font, smallestFigurePixels, area.width()));
    }
    if (it->lines.size() == 1 && it->font == font) {
        paintText(painter, area, text, font);
        return;
    }
    const QFontMetricsF metrics(it->font);
    painter->setFont(it->font);
    qreal top = area.top() + (area.height() - it->lines.size() * metrics.height()) / 2;
    for (const QString& line : it->lines) {
        painter->drawText(QPointF(area.left(), top + metrics.ascent()), line);
        top += metrics.height();
    }
}

void TableRowDelegate::paintTag(QPainter* painter, const QRect& area, const QString& text,
                                const QColor& color, const QColor& backdrop) const
{
    const qreal ratio = painter->device()->devicePixelRatioF();
    TagKey key{text, color.rgba(), backdrop.rgba(), area.size(), ratio};
    auto it = m_tags.find(key);
    if (it == m_tags.end()) {
        keepBounded(m_tags);
        m_tag->setText(text);
        m_tag->setColor(color);
        m_tag->setBackdrop(backdrop);
        const QSize size = m_tag->sizeHint().boundedTo(area.size());
        m_tag->resize(size);
        QPixmap picture(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        m_tag->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        it = m_tags.insert(std::move(key), picture);
    }
    const int height = int(it->deviceIndependentSize().height());
    painter->drawPixmap(area.left(), area.top() + (area.height() - height) / 2, *it);
}

QSize TableRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(m_tagColorRole).isValid()) {
        m_tag->setText(index.data(Qt::DisplayRole).toString());
        return {m_tag->sizeHint().width() + 2 * cellPaddingX, rowHeight};
    }
    // Fitting a column measures its cells on screen again after every change of a long list's rows and at
    // every scroll, mostly texts measured before: each is laid out once. Widths are kept by a 64-bit hash of
    // what the cell is measured with (its text, its font over the table's, the width it wraps at), not by
    // copies of those: a thousand rows' texts would otherwise stay held by every table.
    const QVariant font = index.data(Qt::FontRole);
    const size_t key =
        qHashMulti(0, index.data(Qt::DisplayRole).toString(),
                   font.isValid() ? font.value<QFont>().resolve(option.font) : option.font,
                   option.features.testFlag(QStyleOptionViewItem::WrapText) ? option.rect.width() : -1);
    auto it = m_widths.constFind(key);
    if (it == m_widths.cend()) {
        if (m_widths.size() >= keptWidths)
            m_widths.clear();
        it = m_widths.insert(key, QStyledItemDelegate::sizeHint(option, index).width());
    }
    return {*it + 2 * cellPaddingX, rowHeight};
}

} // namespace nomira
