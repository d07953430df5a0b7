#include "modules/KeptDrawing.h"

#include <QEvent>
#include <QImage>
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
        QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        {
            QPainter picture(&drawn);
            draw(picture);
        }
        // Pixels a painter drew on keep its paint engine for as long as they live: the kept copy has none.
        m_picture = QPixmap::fromImage(drawn.copy());
        m_opacity = opacity;
    }
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace nomira
