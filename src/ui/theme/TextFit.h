#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QPaintDevice;

namespace nomira {

// The text as it is drawn in `room` pixels: whole when its width, rounded the way size hints round it,
// fits; otherwise cut at its logical end with "…". elidedText alone measures the unrounded width and
// would cut a text laid out at exactly its hint. In text that mixes directions the "…" reads in the
// direction of the run it ends, so it stands at the cut (the left of a right-to-left run) and not beside
// the run's first word.
QString fittedText(const QFontMetrics& metrics, const QString& text, int room);

// A figure (an amount, a count) as it shows whole in `room` pixels: in `font` where it fits, else in the
// largest smaller size that fits down to `smallestPixels`, and past that over lines broken at its spaces
// (the currency code above the digits), at the largest size at which each line fits. Only a word wider
// than the room at the smallest size still reaches past it: figures are never cut.
struct FittedFigure {
    QFont font;
    QStringList lines;
};
FittedFigure fittedFigure(const QString& text, const QFont& font, qreal smallestPixels, qreal room,
                          const QPaintDevice* device = nullptr);
// The least width at which fittedFigure shows `text` whole: its widest word at the smallest size.
qreal leastFigureWidth(const QString& text, const QFont& font, qreal smallestPixels,
                       const QPaintDevice* device = nullptr);

} // namespace nomira
