#include "modules/KeptDrawing.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace nomira {

void KeptDrawing::clearOnLookChange(const QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::PaletteChange || type == QEvent::StyleChange)
        clear();
}

void KeptDrawing::paint(QPainter& painter, const QWidget& widget, qreal opacity,
                        const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = widget.devicePixelRatioF();
    const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio || m_opacity != opacity) {
        m_picture = QPixmap(pixels);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        draw(picture);
        m_opacity = opacity;
    }
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace nomira
