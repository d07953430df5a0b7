#include "modules/FlatHeader.h"

#include "theme/TextFit.h"
#include "theme/Theme.h"

#include <QPainter>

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

void FlatHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, Theme::bg());
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::line());
    painter->setFont(font());
    painter->setPen(Theme::faint());
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const QRect titleRect = rect.adjusted(paddingX, 0, -paddingX, 0);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fittedText(QFontMetrics(font()), title, titleRect.width()));
    painter->restore();
}

} // namespace nomira
