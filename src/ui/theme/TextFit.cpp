#include "theme/TextFit.h"

#include <QFontMetrics>

namespace nomira {

QString fittedText(const QFontMetrics& metrics, const QString& text, int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, qMax(room, 0));
}

} // namespace nomira
