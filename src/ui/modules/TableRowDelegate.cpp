#include "modules/TableRowDelegate.h"

#include "theme/Tag.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int cellPaddingX = 8;
constexpr int rowHeight = 32;
// A table shows a few hundred cells at most; past this many the kept ones are dropped and made anew.
constexpr qsizetype keptCells = 1024;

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
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, Theme::accentSoft());
    const QRect area = option.rect.adjusted(cellPaddingX, 0, -cellPaddingX, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (const QVariant color = index.data(m_tagColorRole); color.isValid()) {
        paintTag(painter, area, text, color.value<QColor>());
    } else {
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        paintText(painter, area, text, index.data(Qt::FontRole).value<QFont>());
    }
    painter->restore();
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
        QStaticText shaped(QFontMetrics(font).elidedText(line, Qt::ElideRight, area.width()));
        shaped.setTextFormat(Qt::PlainText);
        shaped.prepare(painter->transform(), font);
        it = m_texts.insert(std::move(key), ShapedCell{shaped, QFontMetricsF(font).height()});
    }
    painter->setFont(font);
    painter->drawStaticText(QPointF(area.left(), area.top() + (area.height() - it->height) / 2), it->text);
}

void TableRowDelegate::paintTag(QPainter* painter, const QRect& area, const QString& text,
                                const QColor& color) const
{
    const qreal ratio = painter->device()->devicePixelRatioF();
    TagKey key{text, color.rgba(), area.size(), ratio};
    auto it = m_tags.find(key);
    if (it == m_tags.end()) {
        keepBounded(m_tags);
        m_tag->setText(text);
        m_tag->setColor(color);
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
    return {QStyledItemDelegate::sizeHint(option, index).width() + 2 * cellPaddingX, rowHeight};
}

} // namespace nomira
