#include "modules/TableRowDelegate.h"

#include "theme/Tag.h"
#include "theme/Theme.h"

#include <QPainter>

namespace nomira {

namespace {
constexpr int cellPaddingX = 8;
constexpr int rowHeight = 32;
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
        m_tag->setText(text);
        m_tag->setColor(color.value<QColor>());
        const QSize size = m_tag->sizeHint().boundedTo(area.size());
        m_tag->resize(size);
        painter->translate(area.left(), area.top() + (area.height() - size.height()) / 2);
        m_tag->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    } else {
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        painter->setFont(font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

QSize TableRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width() + 2 * cellPaddingX, rowHeight};
}

} // namespace nomira
