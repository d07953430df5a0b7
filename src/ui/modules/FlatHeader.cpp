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

bool FlatHeader::viewportEvent(QEvent* event)
{
    // Hidden and shown again with its screen, the header keeps its sections: QHeaderView would size them
    // all again and have the table redo its geometry at every switch. Changes of size or rows resize them.
    const bool shownAgain = event->type() == QEvent::Show && std::exchange(m_shownOnce, true);
    if (shownAgain || event->type() == QEvent::Hide)
        return QAbstractItemView::viewportEvent(event);
    return QHeaderView::viewportEvent(event);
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
